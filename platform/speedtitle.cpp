#include "platform/speedtitle.h"

#include <cstdio>

namespace quorl {

std::string speedtitle(double cps) {
    // Three significant digits, the unit chosen after rounding so that
    // 999,999 reads "1.00M" and not "1000k".
    const char* unit = "";
    double v = cps < 0 ? 0 : cps;
    if (v >= 999.5e3) {
        v /= 1e6;
        unit = "M";
    } else if (v >= 999.5) {
        v /= 1e3;
        unit = "k";
    }
    const int decimals = *unit == 0 || v >= 99.95 ? 0 : v >= 9.995 ? 1 : 2;
    char buf[64];
    std::snprintf(buf, sizeof buf, "QUORL - %.*f%s cycles/s", decimals, v, unit);
    return buf;
}

}  // namespace quorl
