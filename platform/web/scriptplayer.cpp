#include "platform/web/scriptplayer.h"

namespace quorl {

bool ScriptPlayer::keyready(bool textscreen, uint64_t cycle, uint64_t& virtualms) {
    const bool screen = textscreen || play_.screenwaiting;
    if (!play_.settle(screen, virtualms)) return false;
    const bool due = play_.due(screen, cycle);
    if (play_.items.empty()) {
        // A wait that ends the script still holds the user's keys back (it
        // cannot pass on a text screen or while nothing runs).
        if (due) play_.waitcycles = 0;
        return false;
    }
    return due;
}

bool ScriptPlayer::kbhit(bool textscreen, uint64_t cycle, uint64_t& virtualms) {
    return keyready(textscreen, cycle, virtualms) && !play_.items.empty();
}

int ScriptPlayer::getch(bool textscreen, uint64_t cycle, uint64_t& virtualms) {
    while (!keyready(textscreen, cycle, virtualms) && !play_.items.empty() &&
           play_.items.front().kind != ScriptItem::Key)
        play_.items.pop_front();
    if (play_.items.empty()) return -1;
    return play_.takekey(cycle);
}

}  // namespace quorl
