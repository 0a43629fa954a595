// The parameter file reader: whatever the file holds, loading it into a sound
// world leaves a sound world (changed wholly or not at all) and never
// crashes.
#include "fuzz/fuzzworld.h"
#include "ui/filedialogs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    quorl::fuzz::loadandrun("shmoo.prm", data, size, quorl::loadparamsfrom, "loadparams");
    return 0;
}
