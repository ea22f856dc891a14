// The program entry: parvel [options] problem.pv [output]

#include "ProgramEntry.h"
#include "createSolver.h"

int main(int argc, char** argv)
{
    return runParvel(argc, argv, createSolver);
}
