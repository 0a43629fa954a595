// The text viewer: any file, paged through with any keys, is shown without
// reading or writing outside the console. The first byte says how many of
// the next bytes pick keys; the rest is the file.
#include "display/screen.h"
#include "fuzz/fuzzworld.h"
#include "ui/viewer.h"

namespace {

const char* const viewerkeys[] = {"PGDN", "PGUP",  "DOWN", "UP", "HOME", "END", "SPACE", "ENTER",
                                  "LEFT", "RIGHT", "a",    "q",  "ESC",  "F1",  "DEL",   "0"};
constexpr size_t KEYS = sizeof viewerkeys / sizeof viewerkeys[0];

// What each key is in a script (an extended key is two items), parsed once.
struct KeyItems {
    std::vector<quorl::ScriptItem> of[KEYS];
    KeyItems() {
        for (size_t k = 0; k < KEYS; ++k) {
            std::string error;
            if (!quorl::parsescript(viewerkeys[k], of[k], error)) std::abort();
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static quorl::fuzz::ReusedWorld reused;
    static const KeyItems keyitems;
    std::vector<quorl::ScriptItem> items;
    items.reserve(64);  // 31 keys of at most two items
    size_t n = size ? data[0] % 32 : 0;
    size_t at = size ? 1 : 0;
    for (; n > 0 && at < size; --n, ++at) {
        const auto& key = keyitems.of[data[at] % KEYS];
        items.insert(items.end(), key.begin(), key.end());
    }
    // As the keys call it: in text mode, where a message waits for its key.
    // The viewer changes nothing of the world, so it needs no reset. The
    // file is read from memory: opening one by its name is fuzzed by the
    // program target.
    quorl::World& w = reused.world;
    quorl::entertextmode(w);
    reused.platform->setscript(std::move(items));
    std::FILE* f = quorl::fuzz::memorystream(data + at, size - at);
    w.platform.clrscr();
    quorl::showtextfrom(w, f, "quorl.hlp");
    std::fclose(f);
    // What is left of the keys goes with this input, not the next: the
    // leak check counts allocations against frees per input.
    reused.platform->setscript({});
    return 0;
}
