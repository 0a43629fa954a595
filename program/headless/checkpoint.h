// Checkpoints of a headless run: everything the run needs to go on from a
// cycle boundary (the world, the platform, the run's own options and the
// places of its outputs), in one versioned, checksummed file, so that a run
// continued from it writes the same bytes as one that never stopped.
//
// The file: text lines, then the compressed body.
//   QUORL-CHECKPOINT
//   format 1
//   program quorl-headless VERSION
//   cycle N                      (for the reader; the body holds it too)
//   body STORED SIZE zlib        (bytes in the file, bytes inflated)
//   fnv1a64 HEX                  (64-bit FNV-1a of all before this line and the stored body)
// The body is a list of named sections, each a name, a length and its
// bytes: run, platform, world, then any that a part adds (CheckpointPart).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/world.h"
#include "platform/headless/headless.h"
#include "platform/headless/statebytes.h"
#include "program/headless/runner.h"
#include "program/headless/scorelog.h"

namespace quorl {

constexpr const char* CHECKPOINTMAGIC = "QUORL-CHECKPOINT";
constexpr int CHECKPOINTFORMAT = 1;
// The largest checkpoint file read, far above any the program writes.
constexpr size_t MAXCHECKPOINT = 64 * 1024 * 1024;

// One more section of a checkpoint: a name of its own, what it saves at a
// boundary and how it is restored on resume (false with a message). A
// restore sets state only and opens no file: a part keeps the places of its
// files in its state and opens them again once every section has been
// restored. On resume every section of the file must belong to a part.
struct CheckpointPart {
    std::string name;
    std::function<void(ByteWriter&)> save;
    std::function<bool(ByteReader&, std::string& error)> restore;
};

using Sections = std::vector<std::pair<std::string, std::string>>;

// The whole file for these sections, taken at cycle.
std::string checkpointtext(const Sections& sections, uint64_t cycle);
// Reads and checks a checkpoint file; false with a message naming it.
bool readcheckpoint(const std::string& path, Sections& sections, std::string& error);

// The world, all of it (all six colonies and 42 ants, also the inactive).
void putworld(const World& w, ByteWriter& out);
// Into a world whose colonies exist; false with a message.
bool getworld(World& w, ByteReader& in, std::string& error);

// What a continued run starts from: its options as the checkpoint holds
// them (with the cycle limit and checkpoints of the command line), what
// the run noted at its start, and the places of its outputs.
struct Resume {
    RunConfig config;
    RunResult result;    // ran, started, settings, clockseed, clock
    uint64_t cycle = 0;  // the boundary's
    int64_t textplace = -2;
    int64_t scoresplace = -2;  // -2: no log open (none, or it failed: scoreserror)
    std::string scoreserror;
    Sections sections;  // all the file holds, run first
};

// Reads the checkpoint that asked names and merges the command line into
// it: a --cycles below the boundary, an option that would change the run or
// an output named otherwise than in the checkpoint is refused. False with a
// message; nothing is touched on disk.
bool loadresume(const RunConfig& asked, Resume& resume, std::string& error);
// Whether the outputs can be taken up again as the checkpoint left them
// (the text file and score log still hold what they held); creates nothing.
bool checkresumeoutputs(const Resume& resume, std::string& error);
// Restores the platform, the world (making its colonies) and the parts'
// sections; refuses a section no one knows. False with a message.
bool restorerun(const Resume& resume, HeadlessPlatform& platform, World& world,
                const std::vector<CheckpointPart>& parts, std::string& error);
// Makes the frame directory if it is missing and removes its frames after
// the first keep (a run stopped after the checkpoint wrote them; the
// continued run writes them again).
bool resumeframes(const std::string& dir, uint64_t keep, std::string& error);

// Writes a run's checkpoints, installed as its platform's hook.
struct Checkpointer {
    const RunConfig* config = nullptr;
    const RunResult* result = nullptr;
    const HeadlessPlatform* platform = nullptr;
    const ScoreLog* scores = nullptr;
    std::vector<CheckpointPart> parts;
    std::string error;  // the first checkpoint that could not be written
    uint64_t failures = 0;
    uint64_t written = 0;

    void attach(HeadlessPlatform& p);
    // The file for the world as it stands (at a boundary).
    std::string text(const World& w) const;
    void write(const World& w);
};

}  // namespace quorl
