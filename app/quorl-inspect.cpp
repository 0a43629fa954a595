/*
 * Gives inspectcommand the arguments after the program name; its result is the exit status.
 */
#include "sweep/inspect.h"

int main(int argc, char** argv) { return quorl::sweep::inspectcommand({argv + 1, argv + argc}); }
