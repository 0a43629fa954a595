#include "display/scoreline.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/graphics.h"
#include "platform/platform.h"

namespace quorl {

namespace {

const char* label(bool cga, bool scores) {
    if (scores) return cga ? "Score:" : "Colony Score:";
    return cga ? "Left-click good, Right-click bad." : "Use mouse to left-click good ants and right-click bad ants.";
}

constexpr int TEXTY = 5;

// The rows as a drawing left them, copied in blocks of a fixed size: one
// copy of them all is a string instruction that counts every byte it moves.
void keeprows(std::vector<uint8_t>& kept, const uint8_t* pixels, size_t bytes) {
    kept.resize(bytes);
    size_t i = 0;
    for (; i + 64 <= bytes; i += 64) std::memcpy(kept.data() + i, pixels + i, 64);
    std::memcpy(kept.data() + i, pixels + i, bytes - i);
}

}  // namespace

void drawscoreline(ScoreLine& line, Surface& s, const Screen& screen, const Simulation& sim) {
    const Params& p = sim.params;
    const bool cga = screen.graphdriver == CGA;
    const bool show = p.preyvalue != 0 || p.predatorvalue != 0 || p.foodvalue != 0 || p.wallvalue != 0;
    const int n = p.colonycount;

    if (cga)
        settextstyle(s, TextFont::Bitmap8x8, 1);
    else
        settextstyle(s, TextFont::Triplex, 2);

    // A drawing that erases nothing only sets pixels, each to a colour that
    // does not depend on the screen, so drawing it twice leaves what drawing
    // it once did. When the one before was the same and its rows are as it
    // left them, it is left out.
    ScoreLineLook look{s.width, s.height, cga, show, static_cast<int16_t>(n), {}, {}};
    bool erases = (line.shown != 0) != show;
    const bool kept = n >= 0 && n <= MAXCOLONIES;
    for (int i = 0; kept && i < n; ++i) {
        look.colors[i] = sim.colonies[i]->color;
        if (show) {
            char text[16];
            std::snprintf(text, sizeof text, "%-6d", static_cast<int>(sim.colonies[i]->score));
            std::memcpy(look.texts[i], text, 6);
        }
        if (line.shown && !(show && std::memcmp(look.texts[i], line.texts[i], 7) == 0)) erases = true;
    }
    const int rows = std::min(s.height, TEXTY + textheight(s, ""));
    const size_t bytes = static_cast<size_t>(rows > 0 ? rows : 0) * static_cast<size_t>(s.width);
    const bool asleft = kept && line.rows.size() == bytes && std::memcmp(line.rows.data(), s.pixels, bytes) == 0;
    if (asleft && !erases && look == line.look) {
        setcolor(s, cga ? 3 : 8);
        return;
    }
    // Outside CGA each text keeps to its own column and the label to the
    // left of the first, so a drawing over the rows as the last one left
    // them changes only the texts that differ: they alone are drawn.
    ScoreLineLook same = look;
    for (int i = 0; kept && i < n; ++i) std::memcpy(same.texts[i], line.texts[i], 7);
    if (asleft && !cga && show && same == line.look) {
        for (int i = 0; i < n; ++i) {
            if (std::memcmp(look.texts[i], line.texts[i], 7) == 0) continue;
            const int x = 180 + 80 * i;
            setcolor(s, 0);
            outtextxy(s, x, TEXTY, line.texts[i]);
            std::memcpy(line.texts[i], look.texts[i], 7);
            setcolor(s, look.colors[i]);
            outtextxy(s, x, TEXTY, line.texts[i]);
        }
        setcolor(s, 8);
        line.look = look;
        keeprows(line.rows, s.pixels, bytes);
        return;
    }

    // Old text goes by drawing it again in the background colour, so the
    // rest of the band is left as it is. Text drawn again unchanged covers
    // the same pixels, and nothing reads them in between: its erase is left
    // out.
    setcolor(s, 0);
    if ((line.shown != 0) != show) outtextxy(s, TEXTY, TEXTY, label(cga, line.shown != 0));
    for (int i = 0; i < n; ++i) {
        const int x = cga ? 100 + 40 * i : 180 + 80 * i;
        char text[16] = "";
        if (show) {
            std::snprintf(text, sizeof text, "%-6d", static_cast<int>(sim.colonies[i]->score));
            text[6] = '\0';
        }
        if (line.shown && !(show && std::memcmp(text, line.texts[i], 7) == 0)) {
            setcolor(s, 0);
            outtextxy(s, x, TEXTY, line.texts[i]);
        }
        if (show) {
            std::memcpy(line.texts[i], text, 7);
            setcolor(s, sim.colonies[i]->color);
            outtextxy(s, x, TEXTY, line.texts[i]);
        }
    }
    setcolor(s, cga ? 3 : 8);
    outtextxy(s, TEXTY, TEXTY, label(cga, show));
    line.shown = show ? 1 : 0;
    // On CGA an erase may take pixels off a neighbour's text, which drawing
    // the same again would put back: only a drawing that erased nothing is
    // kept there.
    if (kept && (!erases || !cga)) {
        line.look = look;
        keeprows(line.rows, s.pixels, bytes);
    } else {
        line.rows.clear();
    }
}

void drawscoreline(World& w) { drawscoreline(w.scoreline, w.platform.surface, w.screen, w.sim); }

}  // namespace quorl
