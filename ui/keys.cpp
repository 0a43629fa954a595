/*
 * Turns key codes into changes of the parameters, colonies, controls and screen. A waiting key
 * goes from readkey to docommand, which runs the command, redraws when its outcome asks for that,
 * and then rebuilds the hot data whatever the outcome was. Commands that need text mode run inside
 * textscreen, so the graphics screen returns before that rebuild. Code that calls command directly
 * would have to do the redraw and rebuild itself.
 */
#include "ui/keys.h"

#include "behaviour/step.h"
#include "core/directions.h"
#include "core/random.h"
#include "display/scenery.h"
#include "display/scoreline.h"
#include "display/screen.h"
#include "display/trails.h"
#include "evolution/breed.h"
#include "evolution/colonies.h"
#include "evolution/create.h"
#include "evolution/headings.h"
#include "persist/paramfile.h"
#include "platform/graphics.h"
#include "platform/platform.h"
#include "platform/seed.h"
#include "ui/applyfile.h"
#include "ui/filedialogs.h"
#include "ui/mouse.h"
#include "ui/panel.h"
#include "ui/viewer.h"

namespace quorl {

namespace {

// docommand acts on Redraw alone; Unknown and Done both leave the screen as the command left it.
enum class Outcome { Unknown, Done, Redraw };

// Works for flags that hold 0 or 1; another value would not alternate between those two.
int16_t toggled(int16_t flag) { return static_cast<int16_t>(1 - flag); }
int16_t plus(int16_t v, int d) { return static_cast<int16_t>(v + d); }

// Clears the screen back to its scenery and empties every trail ring.
void redrawstep(World& w) {
    // In text mode there is no scenery to restore, but the trail rings are still emptied.
    if (!w.screen.intextmode) {
        cleardevice(w.platform.surface);
        if (w.sim.mazeon) drawmaze(w, 1);
        if (w.sim.foodon) drawfood(w, 1);
    }
    resettrails(w);
}

// Runs one text-mode screen and comes back to the graphics screen as it was.
template <typename Screen>
void textscreen(World& w, Screen screen) {
    entertextmode(w);
    screen();
    resumegraphics(w);
    scramblepalette(w, PALETTEAGAIN);
}

// Visits the ants out of play too, not just the first activeants of a colony. They can come back
// when M or N raises a count, and their states must then fit statesperant.
void forallants(Simulation& sim, void (*op)(Simulation&, Ant&)) {
    for (Colony* c : sim.colonies)
        for (Ant* a : c->ants) op(sim, *a);
}

// Longer trails change in bigger steps.
int trailstep(int16_t t) { return t > 100 ? 50 : t > 40 ? 20 : t > 20 ? 5 : 2; }

// The step depends on the present length: 40 grows to 45, but 41 grows to 61. The result stops at
// TRAILSLOTS.
int16_t longertrail(int16_t t) {
    int n = t + trailstep(t);
    return static_cast<int16_t>(n > TRAILSLOTS ? TRAILSLOTS : n);
}

// Takes the step of the length it starts from, so it need not undo longertrail: 20 grows to 22,
// and 22 shrinks to 17. The result never falls below 2.
int16_t shortertrail(int16_t t) {
    int n = t - trailstep(t);
    return static_cast<int16_t>(n <= 2 ? 2 : n);
}

// A non-negative remainder, so a stray position cannot fold to a negative one.
int16_t foldinto(int v, int m) { return static_cast<int16_t>(((v % m) + m) % m); }

// Switches between CGA and the detected EGA or VGA mode; with another detected driver it only
// redraws the score line. Ants are folded into the smaller screen on the way to CGA, and that
// loses their old places, so switching back does not restore them.
void modeswitch(World& w) {
    if (w.screen.detecteddriver != EGA && w.screen.detecteddriver != VGA) {
        drawscoreline(w);
        return;
    }
    if (w.screen.graphdriver == CGA) {
        w.screen.graphdriver = w.screen.detecteddriver;
        w.screen.graphmode = w.screen.detectedmode;
        setupgraphics(w);
        // Positions are not scaled back, but none may stay in the score band.
        foldants(w);
        resumegraphics(w);
        scramblepalette(w, PALETTEAGAIN);
        unfoldcolors(w);
        drawscoreline(w);
        return;
    }
    w.screen.graphdriver = CGA;
    w.screen.graphmode = CGAC0;
    setupgraphics(w);
    foldcolors(w);
    // Rows 0..top are the score band, so folded ants land on top+1..maxy.
    const int top = toplimit(w);
    // This is the count of rows from top+1 to maxy. With maxy 199 and top 9 there are 190, so a y
    // of 340 leaves remainder 150 and lands on row 160.
    const int rows = w.screen.maxy - top;
    for (Colony* c : w.sim.colonies)
        for (Ant* a : c->ants) {
            a->x = foldinto(a->x, w.screen.maxx);
            a->y = static_cast<int16_t>(foldinto(a->y, rows) + top + 1);
        }
    drawscoreline(w);
}

// The panel must be opened before it is shown and closed afterwards, and all three happen within
// the one key command.
void panelcommand(World& w) {
    openpanel(w);
    showpanel(w);
    closepanel(w);
}

// Carries out one key code and reports what the screen needs. Several commands return early at a
// limit or in an unsuitable screen mode, leaving the parameters unchanged. Letters are case
// sensitive, and upper and lower case often raise and lower the same value.
Outcome command(World& w, int code) {
    Params& p = w.sim.params;
    switch (code) {
        case 13:
            w.controls.paused = 0;
            w.controls.panelopen = 0;
            // The cursor square is drawn by inverting pixels, so a further toggle takes it off. In
            // text mode there are no such pixels to invert.
            if (w.mouse.cursorshown && !w.screen.intextmode) togglecursor(w);
            return Outcome::Done;
        case 27:
        case 'Q':
        case 'q':
            w.controls.quitrequested = 1;
            w.controls.panelopen = 0;
            return Outcome::Done;
        case ' ':
            w.controls.paused = 1;
            if (w.mouse.cursorshown && !w.screen.intextmode) togglecursor(w);
            return Outcome::Done;
        case '!':
        case '@':
        case '#':
        case '$':
        case '%':
        case '^': {
            static constexpr char shifted[] = "!@#$%^";
            // The place of the character is the colony index: '!' gives 0 and '^' gives 5. The
            // search needs no end test because the case labels admit just these six characters.
            int i = 0;
            while (shifted[i] != code) ++i;
            Colony& c = colony(w, i);
            c.breedmethods = plus(c.breedmethods, 1);
            // The value runs from 0 to 7 and then starts again at 0.
            if (c.breedmethods == 8) c.breedmethods = 0;
            return Outcome::Done;
        }
        case ',':
            w.controls.slowdown = static_cast<int16_t>(w.controls.slowdown * 2);
            if (w.controls.slowdown > 64) w.controls.slowdown = 64;
            // Doubling leaves 0 at 0, so the first step up is set to 1 here. Further presses give
            // 2, 4 and so on up to 64, and the '.' key halves back down to 0.
            if (w.controls.slowdown == 0) w.controls.slowdown = 1;
            return Outcome::Done;
        case '.':
            w.controls.slowdown = static_cast<int16_t>(w.controls.slowdown / 2);
            return Outcome::Done;
        case 'A':
            p.preyvalue = plus(p.preyvalue, 1);
            return Outcome::Done;
        case 'a':
            p.preyvalue = plus(p.preyvalue, -1);
            return Outcome::Done;
        case 'B':
            p.predatorvalue = plus(p.predatorvalue, 1);
            return Outcome::Done;
        case 'b':
            p.predatorvalue = plus(p.predatorvalue, -1);
            return Outcome::Done;
        case 'C':
            p.foodvalue = plus(p.foodvalue, 1);
            return Outcome::Done;
        case 'c':
            p.foodvalue = plus(p.foodvalue, -1);
            return Outcome::Done;
        case 'D':
            p.crapvalue = plus(p.crapvalue, 1);
            return Outcome::Done;
        case 'd':
            p.crapvalue = plus(p.crapvalue, -1);
            return Outcome::Done;
        case 'E':
            p.wallvalue = plus(p.wallvalue, 1);
            return Outcome::Done;
        case 'e':
            p.wallvalue = plus(p.wallvalue, -1);
            return Outcome::Done;
        case 'f':
            if (!w.screen.intextmode) modeswitch(w);
            return Outcome::Done;
        case 'g':
            p.gametype = toggled(p.gametype);
            return Outcome::Done;
        case 'h':
            textscreen(w, [&] { showhelp(w); });
            return Outcome::Done;
        case 'H':
            textscreen(w, [&] { showinfo(w); });
            return Outcome::Done;
        case 'i':
            p.linetrails = toggled(p.linetrails);
            return Outcome::Redraw;
        case 'I':
            p.thicklines = toggled(p.thicklines);
            // The surface keeps its own line style, so it must be set whenever thicklines changes.
            setlinestyle(w.platform.surface, p.thicklines ? 3 : 1);
            return Outcome::Redraw;
        case 'j':
            if (w.screen.intextmode || w.screen.graphdriver == CGA) return Outcome::Done;
            w.sim.foodon = 1;
            drawfood(w, 0);
            return Outcome::Done;
        case 'J':
            w.sim.foodon = 0;
            // The count goes with the flag, and the redraw then leaves the food out because foodon
            // is 0.
            w.sim.foodcount = 0;
            return Outcome::Redraw;
        case 'k':
            if (w.screen.intextmode || w.screen.graphdriver == CGA) return Outcome::Done;
            // Switching the maze off draws nothing here: the redraw clears the screen and leaves
            // the maze out.
            w.sim.mazeon = toggled(w.sim.mazeon);
            if (w.sim.mazeon) {
                cleardevice(w.platform.surface);
                drawmaze(w, 0);
            }
            return Outcome::Redraw;
        case 'K':
            if (w.screen.intextmode) return Outcome::Done;
            resetants(w);
            return Outcome::Redraw;
        case 'l':
            p.traillength = shortertrail(p.traillength);
            return Outcome::Redraw;
        case 'L':
            p.traillength = longertrail(p.traillength);
            return Outcome::Redraw;
        case 'm':
            // Ants per colony stay between 2 and 7 under these two keys. Each colony, in play or
            // not, gets the new count, so the colonies agree with the parameter.
            if (p.antspercolony == 2) return Outcome::Done;
            p.antspercolony = plus(p.antspercolony, -1);
            for (Colony* c : w.sim.colonies) {
                c->antcount = p.antspercolony;
                // The ranks are made anew because a smaller count may leave some of them pointing
                // at ants no longer in play.
                resetranks(*c);
            }
            return Outcome::Redraw;
        case 'M':
            if (p.antspercolony == 7) return Outcome::Done;
            p.antspercolony = plus(p.antspercolony, 1);
            for (Colony* c : w.sim.colonies) c->antcount = p.antspercolony;
            return Outcome::Done;
        case 'n':
            // The last colony cannot be removed. Lowering the count deletes no colony here; it
            // only takes the highest index out of play, and the ranks and relations are then set
            // again for the rest.
            if (p.colonycount == 1) return Outcome::Done;
            p.colonycount = plus(p.colonycount, -1);
            resetcolonyranks(w.sim);
            setrelations(w);
            return Outcome::Redraw;
        case 'N':
            // At six colonies the count stays, though the relations are still set again.
            if (p.colonycount < 6) p.colonycount = plus(p.colonycount, 1);
            setrelations(w);
            return Outcome::Done;
        case 'p':
            scramblepalette(w, PALETTENEW);
            return Outcome::Done;
        case 'P':
            resumegraphics(w);
            scramblepalette(w, PALETTEFORGET);
            return Outcome::Done;
        case 'r':
            textscreen(w, [&] {
                // The load or save runs only when a name was given, and still in text mode, so
                // that its messages can be read before the graphics come back.
                if (askparamname(w)) loadparams(w, w.prompts.paramfilename);
            });
            return Outcome::Done;
        case 'w':
            textscreen(w, [&] {
                if (askparamname(w)) saveparams(w, w.prompts.paramfilename);
            });
            return Outcome::Done;
        case 'R':
            textscreen(w, [&] {
                if (askworldname(w)) loadworld(w, w.prompts.worldfilename);
            });
            return Outcome::Done;
        case 'W':
            textscreen(w, [&] {
                if (askworldname(w)) saveworld(w, w.prompts.worldfilename);
            });
            return Outcome::Done;
        case 's':
            p.screenwrap = toggled(p.screenwrap);
            return Outcome::Done;
        case 't':
            p.bodylines = toggled(p.bodylines);
            return Outcome::Done;
        case 'T':
            p.trailserased = toggled(p.trailserased);
            // Only switching erasure on needs a clean screen and empty rings; switching it off
            // leaves the picture as it is.
            return p.trailserased ? Outcome::Redraw : Outcome::Done;
        case 'u':
            // breedcycles is a mask of low one bits, and 255 is the smallest these keys reach from
            // a larger one. The shift is unsigned so that -1, all sixteen bits set, becomes 32767
            // and not -1 again.
            if (p.breedcycles == 255) return Outcome::Done;
            p.breedcycles = static_cast<int16_t>(static_cast<uint16_t>(p.breedcycles) >> 1);
            return Outcome::Done;
        case 'U':
            if (p.breedcycles == -1) return Outcome::Done;
            // Adds one more low bit: 255 becomes 511, and 32767 becomes 65535, which is stored as
            // -1. That is the value the test above stops at.
            p.breedcycles = static_cast<int16_t>(static_cast<uint16_t>(p.breedcycles) * 2 + 1);
            return Outcome::Done;
        case 'v':
            if (p.statesperant == 1) return Outcome::Done;
            p.statesperant = static_cast<int16_t>(p.statesperant / 2);
            // The ants must follow the parameter at once, since their states would otherwise not
            // match statesperant. V does the same in the other direction, up to MAXSTATES.
            forallants(w.sim, halvestates);
            return Outcome::Done;
        case 'V':
            if (p.statesperant == MAXSTATES) return Outcome::Done;
            p.statesperant = static_cast<int16_t>(p.statesperant * 2);
            forallants(w.sim, doublestates);
            return Outcome::Done;
        case 'x':
            for (int i = 0; i < p.colonycount; ++i) {
                Colony& c = colony(w, i);
                // Only ants in play are mutated; those waiting beyond the counts keep what they
                // have.
                for (int j = 0; j < activeants(c); ++j) mutateant(w.sim, *c.ants[j], 10);
            }
            return Outcome::Done;
        case 'X':
            // The seed is taken before any ant is created, so the new ants come from it. Colonies
            // out of play keep their ants and scores.
            timeseed(w.platform, w.sim);
            for (int i = 0; i < p.colonycount; ++i) {
                Colony& c = colony(w, i);
                createants(w, c);
                c.score = 0;
            }
            w.sim.cyclecount = 0;
            return Outcome::Redraw;
        case PANELKEY:
            panelcommand(w);
            return Outcome::Done;
        case 'z':
            return Outcome::Redraw;
        default:
            // Extended keys have codes of 256 and more, so they cannot fall in this range. The
            // digit itself becomes the direction set: '7' selects 7.
            if (code >= '0' && code <= '9') {
                timeseed(w.platform, w.sim);
                p.dirset = static_cast<int16_t>(code - '0');
                setdirections(w, DIRRESCALE);
                return Outcome::Redraw;
            }
            return Outcome::Unknown;
    }
}

}  // namespace

void handlekey(World& w) {
    int code = readkey(w);
    if (code >= 0) docommand(w, code);
}

int readkey(World& w) {
    // The check comes first because getch may wait when no key is there.
    if (!w.platform.kbhit()) return -1;
    int code = w.platform.getch();
    // An extended key is 0 and then its scan code; it must not pass for the
    // character of that code.
    if (code == 0) code = 256 + w.platform.getch();
    return code;
}

void docommand(World& w, int code) {
    if (command(w, code) == Outcome::Redraw) redrawstep(w);
    // A command may change the screen, the ants or their trails.
    rebuildhot(w);
}

void readfields(World& w, const ParamValues& values) {
    textscreen(w, [&] { applyparamfields(w, values); });
}

// Puts every ant, in play or not, on one spot six rows below the score band's last row and clears
// its running state. Scores and the ants' state tables are not touched. The K command follows it
// with a redraw, which clears the old picture and the trail rings.
void resetants(World& w) {
    const int16_t y = static_cast<int16_t>(toplimit(w) + 6);
    for (Colony* c : w.sim.colonies)
        for (Ant* a : c->ants) {
            a->x = 5;
            a->y = y;
            a->energy = 0;
            a->direction = 0;
            a->state = 0;
            a->readcolor = 0;
            a->footprint = 0;
            a->writecode = 1;
            a->trailpos = 0;
            a->trailfull = 0;
        }
}

}  // namespace quorl
