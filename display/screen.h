// Graphics set-up, the return from text mode, and palette scrambling.
#pragma once

#include "core/world.h"

namespace quorl {

void setupgraphics(World& w);
void resumegraphics(World& w);
// What scramblepalette does (on CGA: the next palette instead of a scrambled one).
enum PaletteChange : int16_t {
    PALETTENEW = 0,     // a new random palette
    PALETTEAGAIN = 1,   // the scrambled palette again, if there is one
    PALETTEFORGET = 2,  // none scrambled from now on
};
void scramblepalette(World& w, int16_t how);
// Brings a position from another screen into the playfield, below the
// score band; a position already inside stays as it is.
void foldposition(const World& w, int16_t& x, int16_t& y);
// Folds all 42 ants after the screen's geometry changed, so none is left
// outside the playfield where it could never move again.
void foldants(World& w);
// Switches to text mode for a text screen.
void entertextmode(World& w);

}  // namespace quorl
