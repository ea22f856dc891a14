/* A library named as ABC's plug-ins are. Loading it runs its constructor,
   which leaves the file "plugin-loaded" in the working directory. */
#include <stdio.h>

__attribute__((constructor)) static void markLoaded(void)
{
    FILE* mark = fopen("plugin-loaded", "w");
    if (mark)
        fclose(mark);
}

void abc_init(void* frame)
{
    (void)frame;
}

void abc_end(void* frame)
{
    (void)frame;
}
