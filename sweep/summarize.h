// What quorl-sweep summarize checks of the pictures gnuplot draws, and the
// summary with the size past which timeseries.csv is compressed.
#pragma once

#include <cstddef>
#include <string>

namespace quorl::sweep {

// Whether bytes are a whole PNG: the signature, IHDR first, every chunk
// whole with a right checksum, and IEND last. If not, why says what is
// wrong ("cut off", "no IEND chunk", ...).
bool pngcomplete(const std::string& bytes, std::string& why);

// summarize (commands.h) writing timeseries.csv.gz in place of
// timeseries.csv once the table passes gzipbeyond bytes (50 MB there).
bool summarize(const std::string& outdir, bool quiet, size_t gzipbeyond);

}  // namespace quorl::sweep
