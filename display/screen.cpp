#include "display/screen.h"

#include "core/exit.h"
#include "display/scenery.h"
#include "display/trails.h"
#include "platform/graphics.h"
#include "platform/mousedriver.h"
#include "platform/platform.h"

namespace quorl {

namespace {

// random(n) of the standard library's generator.
int stdrandom(World& w, int n) { return static_cast<int>(static_cast<int32_t>(w.platform.stdrand.draw()) * n / 32768); }

void readgeometry(World& w) {
    ModeInfo m = modeinfo(w.graphdriver, w.graphmode);
    w.maxx = static_cast<int16_t>(m.width - 1);
    w.maxy = static_cast<int16_t>(m.height - 1);
    w.maxcolor = m.maxcolor;
}

}  // namespace

void setupgraphics(World& w) {
    Platform& p = w.platform;
    if (!w.graphicsdetected) {
        w.graphicsdetected = true;
        p.detectgraph(w.graphdriver, w.graphmode);
        if (w.graphdriver < 0) {
            p.print("No graphics hardware detected.\n");
            throw ProgramExit{1};
        }
        if (w.graphdriver == CGA && w.graphmode == CGAHI) w.graphmode = CGAC0;
        w.detecteddriver = w.graphdriver;
        w.detectedmode = w.graphmode;
    }
    p.initgraph(w.graphdriver, w.graphmode);
    readgeometry(w);
    w.intextmode = 0;
    mousereset(w);
    w.cursorshown = 0;
}

void resumegraphics(World& w) {
    w.panelopen = 0;
    w.platform.setgraphmode(w.graphmode);
    mousereset(w);
    w.cursorshown = 0;
    w.intextmode = 0;
    w.paused = 0;
    resettrails(w);
    if (w.mazeon) drawmaze(w, 1);
    if (w.foodon) drawfood(w, 1);
    if (w.params.thicklines) setlinestyle(w.platform.surface, 3);
}

void foldposition(const World& w, int16_t& x, int16_t& y) {
    int16_t top = toplimit(w);
    if (w.maxx > 0 && (x > w.maxx || x < 0)) x = static_cast<int16_t>(((x % w.maxx) + w.maxx) % w.maxx);
    int band = w.maxy - top;
    if (band > 0 && (y > w.maxy || y <= top)) y = static_cast<int16_t>(top + 1 + ((y % band) + band) % band);
}

void foldants(World& w) {
    for (Colony* c : w.colonies)
        if (c)
            for (Ant* a : c->ants) foldposition(w, a->x, a->y);
}

void entertextmode(World& w) {
    w.platform.restorecrtmode();
    w.intextmode = 1;
}

void scramblepalette(World& w, int16_t how) {
    if (how == PALETTEFORGET) w.scrambled = 0;
    if (how != PALETTENEW && !w.scrambled) return;
    Surface& s = w.platform.surface;
    switch (w.graphdriver) {
        case VGA:
            if (!w.palettesaved) {
                getpalette(s, w.savedpalette);
                w.palettesaved = true;
            }
            if (how == PALETTENEW) {
                w.scrambled = 1;
                for (int i = 1; i <= 14; ++i) {
                    w.scramblered[i] = static_cast<int16_t>(stdrandom(w, 256) | 12);
                    w.scramblegreen[i] = static_cast<int16_t>(stdrandom(w, 256) | 12);
                    w.scrambleblue[i] = static_cast<int16_t>(stdrandom(w, 256) | 12);
                }
            }
            for (int i = 1; i <= 14; ++i)
                setrgbpalette(s, w.savedpalette[i], w.scramblered[i], w.scramblegreen[i], w.scrambleblue[i]);
            break;
        case CGA:
            w.graphmode = static_cast<int16_t>(w.graphmode + 1);
            if (w.graphmode > CGAHI) w.graphmode = CGAC0;
            setupgraphics(w);
            foldants(w);
            break;
        case EGA:
            if (how == PALETTENEW) {
                w.scrambled = 1;
                for (int i = 1; i <= 14; ++i) w.scramblered[i] = static_cast<int16_t>(stdrandom(w, 64));
            }
            for (int i = 1; i <= 14; ++i) setpalette(s, i, w.scramblered[i]);
            break;
        default:
            break;
    }
}

}  // namespace quorl
