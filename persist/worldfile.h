// The world file.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "core/world.h"
#include "evolution/antrecord.h"
#include "persist/fileio.h"
#include "persist/paramfile.h"

namespace quorl {

// The text a world file holds of this world.
std::string worldtext(World& w);
// Reads a whole world file and changes nothing; false with the reader's
// message set.
bool checkworld(LayoutReader& r);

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
