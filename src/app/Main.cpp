/*
 * Hands the arguments to runProgram; its status becomes the exit code.
 */
#include "app/Program.h"

int main(int argc, char** argv) { return Tolm::runProgram(argc, argv); }
