// The headless runner's script parser: any text either parses into items
// that the platform can replay or is refused with a message.
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<quorl::ScriptItem> items;
    std::string error;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!quorl::parsescript(text, items, error)) {
        // A refusal needs a message of 1 to 200 bytes, so a long script cannot be echoed whole.
        if (error.empty() || error.size() > 200) std::abort();
        return 0;
    }
    // An accepted script may hold no items at all; the loop then checks nothing.
    for (const quorl::ScriptItem& it : items) {
        switch (it.kind) {
            case quorl::ScriptItem::Key:
                if (it.a < 0 || it.a > 255) std::abort();
                break;
            // A Wait of 0 aborts here, while a Sleep of 0 passes below.
            case quorl::ScriptItem::Wait:
                if (it.a < 1) std::abort();
                break;
            case quorl::ScriptItem::Sleep:
                if (it.a < 0) std::abort();
                break;
            case quorl::ScriptItem::Move:
                // Both coordinates must fit a signed 16-bit number: 32767 passes, 32768 aborts.
                if (it.a < -32768 || it.a > 32767 || it.b < -32768 || it.b > 32767) std::abort();
                break;
            case quorl::ScriptItem::Click:
                if (it.a < 1 || it.a > 3) std::abort();
                break;
            // Any other kind aborts, so a kind added to the parser needs its range here too.
            default:
                std::abort();
        }
    }
    return 0;
}
