// The parameter file reader: whatever the file holds, loading it into a sound
// world leaves a sound world (changed wholly or not at all) and never
// crashes.
#include "fuzz/fuzzworld.h"
#include "persist/paramfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string path = quorl::fuzz::inputfile("shmoo.prm", data, size);
    quorl::test::Started s = quorl::test::startworld();
    bool sound = quorl::test::checkinvariants(*s).empty();
    quorl::loadparams(*s, path);
    if (sound) quorl::fuzz::mustbesound(*s, "loadparams");
    return 0;
}
