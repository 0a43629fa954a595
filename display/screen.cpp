/*
 * Moves the display between graphics and text mode and changes its colours. Set-up detects the
 * hardware once, enters the mode and takes the screen's limits from it. Text mode leaves the
 * chosen graphics mode in w.screen, where resuming finds it again. On CGA a palette change runs
 * set-up again, then folds the ants by the limits just read.
 */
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
    ModeInfo m = modeinfo(w.screen.graphdriver, w.screen.graphmode);
    w.screen.maxx = static_cast<int16_t>(m.width - 1);
    w.screen.maxy = static_cast<int16_t>(m.height - 1);
    w.screen.maxcolor = m.maxcolor;
}

}  // namespace

void setupgraphics(World& w) {
    Platform& p = w.platform;
    // Detection runs on the first call only, so a later call enters the mode then in graphmode,
    // such as the one the CGA palette change picks.
    if (!w.screen.graphicsdetected) {
        w.screen.graphicsdetected = true;
        p.detectgraph(w.screen.graphdriver, w.screen.graphmode);
        if (w.screen.graphdriver < 0) {
            p.print("No graphics hardware detected.\n");
            throw ProgramExit{1};
        }
        if (w.screen.graphdriver == CGA && w.screen.graphmode == CGAHI) w.screen.graphmode = CGAC0;
        w.screen.detecteddriver = w.screen.graphdriver;
        w.screen.detectedmode = w.screen.graphmode;
    }
    p.initgraph(w.screen.graphdriver, w.screen.graphmode);
    readgeometry(w);
    w.screen.intextmode = 0;
    mousereset(w.platform, w.mouse, w.screen);
    w.mouse.cursorshown = 0;
}

void resumegraphics(World& w) {
    w.controls.panelopen = 0;
    w.platform.setgraphmode(w.screen.graphmode);
    mousereset(w.platform, w.mouse, w.screen);
    w.mouse.cursorshown = 0;
    w.screen.intextmode = 0;
    w.controls.paused = 0;
    // The mode switch cleared the screen, so the rings are emptied: their points are no longer
    // there to erase.
    resettrails(w);
    if (w.sim.mazeon) drawmaze(w, 1);
    if (w.sim.foodon) drawfood(w, 1);
    if (w.sim.params.thicklines) setlinestyle(w.platform.surface, 3);
}

void foldposition(const World& w, int16_t& x, int16_t& y) {
    int16_t top = toplimit(w);
    // C++'s remainder keeps the sign, hence the second one: with maxx 319, x = -5 gives 314 and x
    // = 400 gives 81.
    if (w.screen.maxx > 0 && (x > w.screen.maxx || x < 0))
        x = static_cast<int16_t>(((x % w.screen.maxx) + w.screen.maxx) % w.screen.maxx);
    int band = w.screen.maxy - top;
    // The result runs from top + 1 to maxy: with top 10 and maxy 199 the band is 189, and y = 200
    // gives 22.
    if (band > 0 && (y > w.screen.maxy || y <= top)) y = static_cast<int16_t>(top + 1 + ((y % band) + band) % band);
}

void foldants(World& w) {
    for (Colony* c : w.sim.colonies)
        if (c)
            for (Ant* a : c->ants) foldposition(w, a->x, a->y);
}

void entertextmode(World& w) {
    w.platform.restorecrtmode();
    w.screen.intextmode = 1;
}

void scramblepalette(World& w, int16_t how) {
    if (how == PALETTEFORGET) w.screen.scrambled = 0;
    // PALETTEFORGET ends here on every driver, without restoring colours; so does PALETTEAGAIN
    // when nothing is scrambled.
    if (how != PALETTENEW && !w.screen.scrambled) return;
    Surface& s = w.platform.surface;
    switch (w.screen.graphdriver) {
        case VGA:
            // Saved once, before the first change: setrgbpalette below takes the saved entry for
            // colour i, not i itself.
            if (!w.screen.palettesaved) {
                getpalette(s, w.screen.savedpalette);
                w.screen.palettesaved = true;
            }
            if (how == PALETTENEW) {
                w.screen.scrambled = 1;
                // Colours 0 and 15 are left alone. OR with 12 keeps each component at 12 or more:
                // 0 becomes 12, 128 becomes 140.
                for (int i = 1; i <= 14; ++i) {
                    w.screen.scramblered[i] = static_cast<int16_t>(stdrandom(w, 256) | 12);
                    w.screen.scramblegreen[i] = static_cast<int16_t>(stdrandom(w, 256) | 12);
                    w.screen.scrambleblue[i] = static_cast<int16_t>(stdrandom(w, 256) | 12);
                }
            }
            for (int i = 1; i <= 14; ++i)
                setrgbpalette(s, w.screen.savedpalette[i], w.screen.scramblered[i], w.screen.scramblegreen[i],
                              w.screen.scrambleblue[i]);
            break;
        case CGA:
            w.screen.graphmode = static_cast<int16_t>(w.screen.graphmode + 1);
            if (w.screen.graphmode > CGAHI) w.screen.graphmode = CGAC0;
            setupgraphics(w);
            // Must follow setupgraphics, which reads the new maxx and maxy that folding uses.
            foldants(w);
            break;
        case EGA:
            if (how == PALETTENEW) {
                w.screen.scrambled = 1;
                // EGA takes one palette number per colour, 0 to 63, held in scramblered; two
                // colours may draw the same.
                for (int i = 1; i <= 14; ++i) w.screen.scramblered[i] = static_cast<int16_t>(stdrandom(w, 64));
            }
            for (int i = 1; i <= 14; ++i) setpalette(s, i, w.screen.scramblered[i]);
            break;
        default:
            break;
    }
}

}  // namespace quorl
