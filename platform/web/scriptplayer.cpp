#include "platform/web/scriptplayer.h"

namespace quorl {

bool ScriptPlayer::keyready(bool textscreen, uint64_t cycle, uint64_t& virtualms) {
    const bool screen = textscreen || screenwaiting_;
    for (;;) {
        if (script_.empty() || script_.front().kind == ScriptItem::Key) {
            if (screen) {
                // Keys come at once on a text screen; a wait cannot pass there.
                if (script_.empty()) waitcycles_ = 0;
                return !script_.empty();
            }
            if (inpauseloop_) {
                // A wait cannot pass while nothing runs: it ends at once.
                waitcycles_ = 0;
                return !script_.empty();
            }
            const bool due = cycle >= lastkeycycle_ + (waitcycles_ ? waitcycles_ : 1);
            if (script_.empty()) {
                // A wait that ends the script still holds the user's keys back.
                if (due) waitcycles_ = 0;
                return false;
            }
            return due;
        }
        ScriptItem& head = script_.front();
        switch (head.kind) {
            case ScriptItem::Key:
                break;
            case ScriptItem::Wait:
                if (!inpauseloop_ && !screen) waitcycles_ += static_cast<uint64_t>(head.a);
                script_.pop_front();
                continue;
            case ScriptItem::Sleep:
                if (!screen) virtualms += static_cast<uint64_t>(head.a);
                script_.pop_front();
                continue;
            case ScriptItem::Move:
            case ScriptItem::Click:
                if (!screen) return false;
                clickreadings_ = 0;
                script_.pop_front();
                continue;
        }
    }
}

bool ScriptPlayer::kbhit(bool textscreen, uint64_t cycle, uint64_t& virtualms) {
    return keyready(textscreen, cycle, virtualms) && !script_.empty();
}

int ScriptPlayer::getch(bool textscreen, uint64_t cycle, uint64_t& virtualms) {
    while (!keyready(textscreen, cycle, virtualms) && !script_.empty() && script_.front().kind != ScriptItem::Key)
        script_.pop_front();
    if (script_.empty()) return -1;
    const int k = script_.front().a;
    script_.pop_front();
    // The second half of an extended key belongs to the same reading.
    if (k != 0) {
        lastkeycycle_ = cycle;
        waitcycles_ = 0;
        screenwaiting_ = false;
    }
    return k;
}

void ScriptPlayer::mousecall(MouseRegs& r) {
    switch (r.ax) {
        case 3:
            r.bx = 0;
            if (!script_.empty() && script_.front().kind == ScriptItem::Click) {
                r.bx = static_cast<uint16_t>(script_.front().a);
                if (++clickreadings_ >= 2) {
                    clickreadings_ = 0;
                    script_.pop_front();
                }
            }
            r.cx = r.dx = 0;
            break;
        case 11:
            r.cx = r.dx = 0;
            if (!script_.empty() && script_.front().kind == ScriptItem::Move) {
                r.cx = static_cast<uint16_t>(script_.front().a);
                r.dx = static_cast<uint16_t>(script_.front().b);
                script_.pop_front();
            }
            break;
        default:
            break;
    }
}

}  // namespace quorl
