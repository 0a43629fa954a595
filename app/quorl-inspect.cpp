#include "sweep/inspect.h"

int main(int argc, char** argv) { return quorl::inspectmain(argc, argv); }
