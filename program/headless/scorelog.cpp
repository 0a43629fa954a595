/*
 * Writes breeding results as CSV rows through one output stream. Either open, which starts with a
 * header, or reopen has to succeed before log writes rows; while the stream is closed, log returns
 * without a trace. attach hands the world this object's address, so the object must stay alive as
 * long as that hook can fire. Failures are kept as text in error.
 */
#include "program/headless/scorelog.h"

#include <cinttypes>
#include <cstdio>

namespace quorl {

bool ScoreLog::open(const std::string& name) {
    close();
    path = name;
    error.clear();
    std::string why;
    if (!file.open(name, why) || !file.write("breeding,cycle,colony,score,zaprate,breedmethods,rank\n", why)) {
        error = "cannot write " + name + " (" + why + ")";
        return false;
    }
    return true;
}

bool ScoreLog::reopen(const std::string& name, int64_t length) {
    close();
    path = name;
    error.clear();
    std::string why;
    if (file.reopen(name, length, why)) return true;
    error = "cannot go on writing " + name + " (" + why + ")";
    return false;
}

void ScoreLog::attach(World& w) {
    w.hooks.onbreeding = [](World& world, void* self) { static_cast<ScoreLog*>(self)->log(world); };
    w.hooks.onbreedingcontext = this;
}

void ScoreLog::log(const World& w) {
    if (!file.isopen()) return;
    int n = w.sim.params.colonycount;
    std::string rows;
    for (int i = 0; i < n; ++i) {
        const Colony& c = *w.sim.colonies[i];
        // Turns the ranking round: colonyrank gives the colony at each place, and the row needs
        // the place of colony i. With colonyrank 2, 0, 1, colony 0 gets place 1. A colony missing
        // from the ranking gets n.
        int place = 0;
        while (place < n && w.sim.colonyrank[place] != i) ++place;
        // Two 64-bit numbers of up to 20 digits, five ints of up to 11 characters and seven
        // separators make 102 characters at most, so no row is cut.
        char row[128];
        int len = std::snprintf(row, sizeof row, "%" PRIu64 ",%" PRIu64 ",%d,%d,%d,%d,%d\n", w.sim.breedingsrun,
                                w.sim.cyclesrun, i, c.score, c.zaprate, c.breedmethods, place);
        rows.append(row, static_cast<size_t>(len));
    }
    std::string why;
    if (!file.write(rows, why)) error = "cannot write " + path + " (" + why + "); logging stopped";
}

bool ScoreLog::close() {
    std::string why;
    // An earlier failure keeps its message, and close then returns false even when closing itself
    // went well.
    if (!file.close(why) && error.empty()) error = "cannot write " + path + " (" + why + ")";
    return error.empty();
}

}  // namespace quorl
