// quorl-sweep lineage: one ant's line of descent, read from a run's lineage,
// and the run's family tree.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "sweep/inspect.h"

namespace quorl::sweep {

// The arguments after "lineage". Returns the exit status: 0, 1 when an
// output cannot be written or drawn, 2 for bad options or input. limits.edges
// is the longest line drawn as a picture: a path, which dot lays out quickly.
int lineagecommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err,
                   const DrawLimits& limits = {2000, 30});
int lineagecommand(const std::vector<std::string>& args);

}  // namespace quorl::sweep
