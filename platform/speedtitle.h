// The speed a window's title shows while the colonies run, the same in the
// desktop window and the browser.
#pragma once

#include <string>

namespace quorl {

// "QUORL - 1.23M cycles/s": three significant digits.
std::string speedtitle(double cyclespersecond);

}  // namespace quorl
