#include "ui/panel.h"

#include <cstdint>

#include "display/screen.h"
#include "persist/fileio.h"
#include "platform/platform.h"
#include "platform/waitkey.h"
#include "ui/keys.h"

namespace quorl {

namespace {

void printpanel(World& w) {
    Platform& pf = w.platform;
    const Params& p = w.sim.params;
    std::string t = "You can use the suggested keys to change parameter values.\n";
    appendf(t, "A,Shift+A.  Preyvalue is %d.     |   ", p.preyvalue);
    appendf(t, "B,Shift+B.  Predatorvalue is %d.\n", p.predatorvalue);
    appendf(t, "C,Shift+C.  Foodvalue is %d.     |   ", p.foodvalue);
    appendf(t, "D,Shift+D.  Crapvalue is %d.\n", p.crapvalue);
    appendf(t, "E,Shift+E.  Wallvalue is %d.     |   ", p.wallvalue);
    appendf(t, "G.    Gametype is %s.\n", p.gametype != FREEFORALL ? "EAT CYCLE" : "FREE FOR ALL");
    appendf(t, "L,Shift+L.  Trail length is %d.|   ", p.traillength);
    appendf(t, "M,Shift+M.  Ants per colony is %d.\n", colony(w, 0).antcount);
    appendf(t, "N,Shift+N.  Colony count is %d.  |   ", p.colonycount);
    appendf(t, "S.  Screenwrap is %s.\n", p.screenwrap != 0 ? "ON" : "OFF");
    appendf(t, "T.  Ant bodies are %s.      |   ", p.bodylines != 0 ? " LINES" : "POINTS");
    appendf(t, "Shift+T.    Trails are %s.\n", p.trailserased != 0 ? "ERASED" : "PERMANENT");
    appendf(t, "U,Shift+U   Cycles between breeding is %d.\n", p.breedcycles);
    appendf(t, "V,Shift+V   States per ant is %d.\n", p.statesperant);
    t += "Press a number 0 through 9 to change all directions:\n";
    pf.print(t);

    for (int i = 0; i < p.colonycount; ++i) {
        const Colony& c = colony(w, i);
        std::string line;
        appendf(line, "Colony number %d ants move in %d directions.\r\n", i + 1, c.directions);
        pf.cprint(static_cast<uint8_t>(c.color), line);
    }
    // Back to the ordinary colour; these lines use the ordinary print, whose
    // line end also returns to the first column.
    pf.console.textcolor = Console::NORMAL;
    pf.print("Use Shift + 1,2,3,4,5, or 6 to cycle each colony's breeding method.\n");
    for (int i = 0; i < p.colonycount; ++i) {
        const Colony& c = colony(w, i);
        int16_t m = c.breedmethods;
        std::string line;
        appendf(line, "Colony number %d ants evolve using%s%s%s%s.\r\n", i + 1, (m & CLONING) ? " CLONING" : "",
                (m & ZAPPING) ? " ZAPPING" : "", (m & SEX) ? " SEX" : "",
                (m & (CLONING | ZAPPING | SEX)) == 0 ? " NO CHANGES" : "");
        pf.cprint(static_cast<uint8_t>(c.color), line);
    }
    pf.console.textcolor = Console::NORMAL;
    pf.print("Press ENTER to get back to the QUORL!");
}

}  // namespace

void showpanel(World& w) {
    // The panels opened inside this one are counted rather than called: a
    // held-down key would nest them until the stack ran out. Each one that
    // ends is closed as the panel command closes it, and the one around it
    // then goes on from the top of its pass, as a returning call would.
    uint64_t inner = 0;
    for (;;) {
        while (w.controls.panelopen) {
            w.platform.clrscr();
            printpanel(w);
            awaitkey(w.platform);
            const int code = readkey(w);
            if (code == PANELKEY) {
                openpanel(w);
                ++inner;
            } else if (code >= 0) {
                docommand(w, code);
            }
        }
        if (inner == 0) return;
        --inner;
        closepanel(w);
    }
}

void openpanel(World& w) {
    if (w.controls.panelopen) return;
    w.controls.panelopen = 1;
    entertextmode(w);
}

void closepanel(World& w) {
    resumegraphics(w);
    scramblepalette(w, PALETTEAGAIN);
}

}  // namespace quorl
