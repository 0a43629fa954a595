// Playing an input script by cycle: how waits, sleeps and mouse items at the
// head are settled and when the next key is due. quorl-headless and the
// browser's test mode share it, so a run in a page matches a headless run.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "platform/platform.h"
#include "platform/script.h"

namespace quorl {

struct ScriptPlay {
    std::deque<ScriptItem> items;
    uint64_t lastkeycycle = 0;
    uint64_t waitcycles = 0;  // pending wait: cycles after the last key
    bool inpauseloop = false;
    bool screenwaiting = false;  // a text screen waits for its key
    int clickreadings = 0;

    ScriptPlay() = default;
    explicit ScriptPlay(const std::vector<ScriptItem>& script) : items(script.begin(), script.end()) {}

    // Settles the wait, sleep and mouse items at the head; screen: a text
    // screen is up. False when a mouse item waits for the mouse to be read;
    // otherwise a key or nothing is left at the head.
    bool settle(bool screen, uint64_t& virtualms);
    // With a key or nothing at the head: whether the next key is due.
    bool due(bool screen, uint64_t cycle);
    // Takes the key at the head (there must be one).
    int takekey(uint64_t cycle);
    // A key was read at cycle: the next waits count from here.
    void keyread(uint64_t cycle) {
        lastkeycycle = cycle;
        waitcycles = 0;
        screenwaiting = false;
    }
    // The mouse driver's button (3) and motion (11) readings.
    void mousecall(MouseRegs& r);
};

}  // namespace quorl
