/*
 * Applying fields or a world record notes the colony count before storing anything, because the
 * colony rebuild that follows is told the old count.
 */
#include "ui/applyfile.h"

#include "persist/paramfile.h"
#include "ui/restart.h"

namespace quorl {

void applyparamfields(World& w, const int16_t values[PARAMFIELDS]) {
    const int16_t oldcolonycount = w.sim.params.colonycount;
    storeparamfields(w, values);
    restartcolonies(w, oldcolonycount);
}

void applyworldrecord(World& w, const WorldRecord& rec) {
    const int16_t oldcolonycount = w.sim.params.colonycount;
    w.sim.cyclecount = rec.cyclecount;
    storeparamfields(w, rec.params);
    restorecolonies(w, rec.ants, oldcolonycount);
}

// When no start settings were given, the world stays untouched and no colony restarts.
void applystartsettings(World& w, const StartSettings& start) {
    if (start.given) applyparamfields(w, resolvesettings(start, currentfields(w)));
}

}  // namespace quorl
