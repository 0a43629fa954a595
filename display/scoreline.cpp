#include "display/scoreline.h"

#include <cstdio>
#include <cstring>

#include "platform/graphics.h"
#include "platform/platform.h"

namespace quorl {

namespace {

const char* label(bool cga, bool scores) {
    if (scores) return cga ? "Score:" : "Colony Score:";
    return cga ? "Left-click good, Right-click bad." : "Use mouse to left-click good ants and right-click bad ants.";
}

}  // namespace

void drawscoreline(World& w) {
    Surface& s = w.platform.surface;
    const Params& p = w.params;
    const bool cga = w.graphdriver == CGA;
    const bool show = p.preyvalue != 0 || p.predatorvalue != 0 || p.foodvalue != 0 || p.wallvalue != 0;

    if (cga)
        settextstyle(s, TextFont::Bitmap8x8, 1);
    else
        settextstyle(s, TextFont::Triplex, 2);

    // Old text goes by drawing it again in the background colour, so the
    // rest of the band is left as it is. Text drawn again unchanged covers
    // the same pixels, and nothing reads them in between: its erase is left
    // out.
    setcolor(s, 0);
    if ((w.scoresshown != 0) != show) outtextxy(s, 5, 5, label(cga, w.scoresshown != 0));
    for (int i = 0; i < p.colonycount; ++i) {
        const int x = cga ? 100 + 40 * i : 180 + 80 * i;
        char text[16] = "";
        if (show) {
            std::snprintf(text, sizeof text, "%-6d", static_cast<int>(colony(w, i).score));
            text[6] = '\0';
        }
        if (w.scoresshown && !(show && std::memcmp(text, w.scoretext[i], 7) == 0)) {
            setcolor(s, 0);
            outtextxy(s, x, 5, w.scoretext[i]);
        }
        if (show) {
            std::memcpy(w.scoretext[i], text, 7);
            setcolor(s, colony(w, i).color);
            outtextxy(s, x, 5, w.scoretext[i]);
        }
    }
    setcolor(s, cga ? 3 : 8);
    outtextxy(s, 5, 5, label(cga, show));
    w.scoresshown = show ? 1 : 0;
}

}  // namespace quorl
