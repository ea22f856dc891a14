#include "AbcState.h"

#include "base/main/main.h"

namespace {

// ABC's own stop starts the state first when it is not running, so the
// state's life is tracked here.
bool gAbcStarted = false;

}  // namespace

void startAbc()
{
    if (gAbcStarted)
        return;
    Abc_Start();
    gAbcStarted = true;
}

void stopAbc()
{
    if (!gAbcStarted)
        return;
    Abc_Stop();
    gAbcStarted = false;
}

bool abcStarted()
{
    return gAbcStarted;
}
