// Putting settings and colonies read from a file, or given on the command
// line, into a world.
#pragma once

#include "core/world.h"
#include "persist/settings.h"
#include "persist/worldfile.h"

namespace quorl {

// What a parameter file read does with its fields: they are stored, the
// generator starts from their seed and every ant is created anew.
void applyparamfields(World& w, const int16_t values[PARAMFIELDS]);
inline void applyparamfields(World& w, const ParamValues& values) { applyparamfields(w, values.data()); }
// What a world file read does with its record: its cycle count, fields
// and ants are stored.
void applyworldrecord(World& w, const WorldRecord& rec);

// Applies start as a parameter file read on the title page would be.
void applystartsettings(World& w, const StartSettings& start);
// The same as a World's onstart hook, its context the StartSettings.
inline void startsettingshook(World& w, void* start) {
    applystartsettings(w, *static_cast<const StartSettings*>(start));
}

}  // namespace quorl
