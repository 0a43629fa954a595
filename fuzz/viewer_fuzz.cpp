// The text viewer: any file, paged through with any keys, is shown without
// reading or writing outside the console. The first byte says how many of
// the next bytes pick keys; the rest is the file.
#include "display/screen.h"
#include "fuzz/fuzzworld.h"
#include "ui/viewer.h"

namespace {

const char* const viewerkeys[] = {"PGDN", "PGUP",  "DOWN", "UP", "HOME", "END", "SPACE", "ENTER",
                                  "LEFT", "RIGHT", "a",    "q",  "ESC",  "F1",  "DEL",   "0"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string keys;
    size_t n = size ? data[0] % 32 : 0;
    size_t at = size ? 1 : 0;
    for (; n > 0 && at < size; --n, ++at) {
        keys += viewerkeys[data[at] % (sizeof viewerkeys / sizeof viewerkeys[0])];
        keys += ' ';
    }
    std::string path = quorl::fuzz::inputfile("quorl.hlp", data + at, size - at);
    quorl::test::Started s = quorl::test::startworld(keys);
    // As the keys call it: in text mode, where a message waits for its key.
    quorl::entertextmode(*s);
    quorl::showtextfile(*s, path.c_str());
    return 0;
}
