/*
 * Runs headlessmain on the unchanged command line and exits with its result.
 */
#include "program/headless/runner.h"

int main(int argc, char** argv) { return quorl::headlessmain(argc, argv); }
