// What quorl-sweep summarize checks of the pictures gnuplot draws.
#pragma once

#include <string>

namespace quorl::sweep {

// Whether bytes are a whole PNG: the signature, IHDR first, every chunk
// whole with a right checksum, and IEND last. If not, why says what is
// wrong ("cut off", "no IEND chunk", ...).
bool pngcomplete(const std::string& bytes, std::string& why);

}  // namespace quorl::sweep
