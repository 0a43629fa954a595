/*
 * Plays the item queue from its head. settle clears away what is not a key, due then tells whether
 * the key may come at this cycle, and takekey removes it; mouse items off a text screen are
 * instead consumed by mousecall.
 */
#include "platform/scriptplay.h"

namespace quorl {

bool ScriptPlay::settle(bool screen, uint64_t& virtualms) {
    while (!items.empty()) {
        ScriptItem& head = items.front();
        switch (head.kind) {
            case ScriptItem::Key:
                return true;
            case ScriptItem::Wait:
                // Waits in a row add up; on a text screen or in the pause loop they are dropped.
                if (!inpauseloop && !screen) waitcycles += static_cast<uint64_t>(head.a);
                break;
            case ScriptItem::Sleep:
                if (!screen) virtualms += static_cast<uint64_t>(head.a);
                break;
            case ScriptItem::Move:
            case ScriptItem::Click:
                // Off a text screen the item stays at the head until mousecall takes it. On one it
                // is discarded, along with the count of a half-read click.
                if (!screen) return false;
                clickreadings = 0;
                break;
        }
        items.pop_front();
    }
    return true;
}

bool ScriptPlay::due(bool screen, uint64_t cycle) {
    // Keys come at once on a text screen.
    if (screen) return true;
    if (inpauseloop) {
        // A wait cannot pass while nothing runs: it ends at once.
        waitcycles = 0;
        return true;
    }
    // With the last key at cycle 100, a wait of 5 makes the next due at 105; without a wait it is
    // due at 101.
    return cycle >= lastkeycycle + (waitcycles ? waitcycles : 1);
}

int ScriptPlay::takekey(uint64_t cycle) {
    const int k = items.front().a;
    items.pop_front();
    // The second half of an extended key belongs to the same reading.
    if (k != 0) keyread(cycle);
    return k;
}

void ScriptPlay::mousecall(MouseRegs& r) {
    switch (r.ax) {
        case MOUSEBUTTONS:
            r.bx = 0;
            if (!items.empty() && items.front().kind == ScriptItem::Click) {
                r.bx = static_cast<uint16_t>(items.front().a);
                // A click is reported by two button readings before it leaves the queue.
                if (++clickreadings >= 2) {
                    clickreadings = 0;
                    items.pop_front();
                }
            }
            r.cx = r.dx = 0;
            break;
        case MOUSEMOTION:
            r.cx = r.dx = 0;
            if (!items.empty() && items.front().kind == ScriptItem::Move) {
                // Negative motion wraps to 16 bits: -3 is returned as 65533.
                r.cx = static_cast<uint16_t>(items.front().a);
                r.dx = static_cast<uint16_t>(items.front().b);
                items.pop_front();
            }
            break;
        default:
            break;
    }
}

}  // namespace quorl
