// The program file, for batch and interactive use: everything runs in the program's core
// library (which loads the interface module when the interactive start-up follows). This file
// defines nothing else, so that every object of the program has its one copy in that library.
#include "app/ProgramMain.h"

int main(int argc, char** argv) { return RunProgram(argc, argv); }
