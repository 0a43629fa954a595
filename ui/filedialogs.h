// The file prompts of the keys and what they tell: saving and loading the
// parameter and world files, and the messages of a file that cannot be
// used, each waited on for a key.
#pragma once

#include <cstdio>
#include <string>

#include "core/world.h"

namespace quorl {

// Prints the prompt lines and reads one word into name; false when the user
// pressed ESC or typed a name too long (which is reported and waited for).
bool askname(World& w, const char* const lines[4], std::string& name);

// Prints a message as it stands and waits for one key (an extended key whole).
void tellandwait(World& w, const std::string& message);

// What a failed save, and a world file that cannot be opened, tell.
constexpr const char* FILEERROR = "File creation error.  Press ENTER to continue.\n";

// Saves text under name (the old file stays when the save fails); a
// failure is told and waited for.
void savetext(World& w, const std::string& name, const std::string& text);

// Tells that the file name cannot be opened, and waits for a key.
void tellnotfound(World& w, const std::string& name);
// Tells that name is a directory, a FIFO or the like, and waits for a key.
void tellnotafile(World& w, const std::string& name);
// Tells what is wrong with a file a read failed on, and waits for a key.
void telldamaged(World& w, const std::string& error);

// Prompts for a name into paramfilename; false when the user cancelled.
bool askparamname(World& w);
void saveparams(World& w, const std::string& name);
void loadparams(World& w, const std::string& name);
// Loads from a file already open (and left open), name standing for it in
// messages.
void loadparamsfrom(World& w, std::FILE* f, const std::string& name);

// Prompts for a name into worldfilename; false when the user cancelled.
bool askworldname(World& w);
void saveworld(World& w, const std::string& name);
void loadworld(World& w, const std::string& name);
// Loads from a file already open (and left open), name standing for it in
// messages.
void loadworldfrom(World& w, std::FILE* f, const std::string& name);

}  // namespace quorl
