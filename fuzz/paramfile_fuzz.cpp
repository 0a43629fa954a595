// The parameter file reader: whatever the file holds, loading it into a sound
// world leaves a sound world (changed wholly or not at all) and never
// crashes.
#include "core/program.h"
#include "display/screen.h"
#include "fuzz/fuzzworld.h"
#include "persist/paramfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string path = quorl::fuzz::inputfile("shmoo.prm", data, size);
    quorl::test::Started s = quorl::test::startworld();
    // As the keys call it: in text mode, where a message waits for its key.
    quorl::entertextmode(*s);
    bool sound = quorl::test::checkinvariants(*s).empty();
    quorl::loadparams(*s, path);
    if (!sound) return 0;
    quorl::fuzz::mustbesound(*s, "loadparams");
    // And the world runs on from what was read.
    quorl::resumegraphics(*s);
    quorl::test::Allowance allowance;
    for (int i = 0; i < 3; ++i) {
        quorl::runcycle(*s);
        std::string why = quorl::test::checkinvariants(*s, allowance.limits());
        if (!why.empty()) {
            std::fprintf(stderr, "unsound world %d cycles after loadparams: %s\n", i + 1, why.c_str());
            std::abort();
        }
        allowance.update(*s);
    }
    return 0;
}
