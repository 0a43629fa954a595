// quorl-sweep inspect: the colonies of a world file, their genomes and one
// ant's state machine.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace quorl::sweep {

// What Graphviz is given to draw: diagrams with more edges are refused, as
// dot's time grows steeply with them, and a dot that takes longer is stopped.
struct DrawLimits {
    int edges = 256;
    int seconds = 30;
};

// The arguments after "inspect". Returns the exit status: 0, 1 when a file
// cannot be read or written or a picture cannot be drawn, 2 for bad options.
// A signal that comes while dot draws stops it, writes nothing, and is then
// raised again with its own action.
int inspectcommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err, const DrawLimits& limits = {});
int inspectcommand(const std::vector<std::string>& args);

// Writes a Graphviz diagram of so many edges between so many states under
// out: as DOT, or drawn by dot as SVG or PNG (by the name's ending) within
// the limits. The file is replaced only by a complete picture. False with
// error set; interrupted is then the signal that stopped the drawing, or 0.
bool writediagram(const std::string& dottext, int edges, int nodes, const std::string& out, const DrawLimits& limits,
                  int& interrupted, std::string& error);

}  // namespace quorl::sweep
