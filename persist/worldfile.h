// The world file.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "core/world.h"
#include "persist/fileio.h"
#include "persist/paramfile.h"

namespace quorl {

// Prompts for a name into worldfilename; false when the user cancelled.
bool askworldname(World& w);
void saveworld(World& w, const std::string& name);
// The text saveworld writes.
std::string worldtext(World& w);
void loadworld(World& w, const std::string& name);
// Loads from a file already open (and left open), name standing for it in
// messages.
void loadworldfrom(World& w, std::FILE* f, const std::string& name);
// Reads a whole world file and changes nothing; false with the reader's
// message set.
bool checkworld(LayoutReader& r);

// What the file holds of one ant.
struct AntRecord {
    int16_t x = 0, y = 0, energy = 0;
    uint8_t direction = 0, footprint = 0, readcolor = 0;
    uint8_t turn[MAXSTATES][FOOTPRINTS] = {};
    uint8_t newstate[MAXSTATES][FOOTPRINTS] = {};
    uint8_t ownwrite[MAXSTATES] = {};
};

// A whole world file as read, before anything is stored in a world.
struct WorldRecord {
    int16_t cyclecount = 0;
    int16_t params[PARAMFIELDS] = {};  // in file order
    std::vector<AntRecord> ants;       // colony by colony, in file order
};

// Reads and checks a whole world file; false with the message that a load
// would tell. Nothing but rec changes.
bool readworld(std::FILE* file, const std::string& name, WorldRecord& rec, std::string& error);

}  // namespace quorl
