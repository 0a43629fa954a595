/*
 * Gives sweepmain the whole argv, program name included, and exits with its result.
 */
#include "sweep/main.h"

int main(int argc, char** argv) { return quorl::sweep::sweepmain(argc, argv); }
