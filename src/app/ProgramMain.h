#pragma once
// The whole program behind the program file's main: the command line and batch work, and the
// interactive start-up with the interface module when it follows. Returns the exit code.
int RunProgram(int argc, char** argv);
