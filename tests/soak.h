// The soak: the whole program driven by long random scripts, its world
// checked after every cycle. A run is a chain of program runs (sessions),
// each from its own seed (seed, seed+1, ...), each in a fresh scratch
// directory, so a failing session replays alone from its seed.
#pragma once

#include <cstdint>
#include <string>

namespace quorl::test {

struct SoakOptions {
    uint64_t seed = 1;
    uint64_t cycles = 100000;  // in all, over as many sessions as it takes
    int meanwait = 40;         // mean cycles between two script items
    bool verbose = false;      // one line per session on standard error
};

struct SoakResult {
    uint64_t cycles = 0;
    uint64_t sessions = 0;
    uint64_t sessionscapped = 0;  // ended by the cycle cap, not by a quit key
    uint64_t keysread = 0;        // key codes the program read, extended keys once
    uint64_t commandkeys = 0;     // of them, codes in the command table
    int commandsseen = 0;         // distinct command keys read, of 66
    std::string unseen;           // the command keys never read
    uint64_t filesdamaged = 0;    // files spoilt between cycles before a load
    std::string failure;          // empty when every session passed
    uint64_t failedseed = 0;
    std::string failedscript;  // where the failing session's script was kept
};

// The 66 command keys as script items.
extern const char* const commandkeys[66];

// The script of one session.
std::string soakscript(uint64_t seed, int meanwait, uint64_t& cyclesplanned);

SoakResult runsoak(const SoakOptions& options);

}  // namespace quorl::test
