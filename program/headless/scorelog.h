// The score log of a headless run.
#pragma once

#include <string>

#include "core/world.h"
#include "platform/files.h"

namespace quorl {

// The score log: one CSV row per active colony at every breeding, written
// out after each breeding so that a stopped run keeps what it logged.
struct ScoreLog {
    OutStream file;  // its stop: see HeadlessPlatform::stoprequest
    std::string path;
    std::string error;

    ScoreLog() = default;
    ScoreLog(const ScoreLog&) = delete;
    ScoreLog& operator=(const ScoreLog&) = delete;
    ~ScoreLog() { close(); }

    // Creates the file and writes the header; false with a message.
    bool open(const std::string& name);
    // Goes on with the log of a checkpoint, cut to the length it had then
    // (-1: a stream, opened afresh) and without a new header.
    bool reopen(const std::string& name, int64_t length);
    // Logs this breeding; installs itself as the world's breeding hook.
    void attach(World& w);
    void log(const World& w);
    // Closes the file; false when something could not be written.
    bool close();
};

}  // namespace quorl
