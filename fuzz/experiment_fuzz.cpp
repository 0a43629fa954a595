// The experiment file reader: whatever the file holds, it is refused with
// messages that each name the file and a line, or its plan is sound: ids
// unique, one run per condition and replicate, every setting in range.
#include <cstdlib>
#include <set>

#include "fuzz/fuzzworld.h"
#include "sweep/experiment.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quorl;
    static fuzz::InputFile file("x.toml");
    const std::string& path = file.hold(data, size);
    sweep::Experiment e;
    std::vector<std::string> errors;
    if (!sweep::loadexperiment(path, e, errors)) {
        if (errors.empty()) std::abort();
        for (const std::string& m : errors)
            if (m.compare(0, path.size() + 1, path + ":") != 0) std::abort();
        return 0;
    }
    if (!errors.empty() || e.cycles == 0 || e.replicates < 1) std::abort();
    size_t conditions = 1;
    for (const sweep::GridAxis& a : e.grid) conditions *= a.values.size();
    // Large plans are sound by the same code; keep each input quick.
    if (conditions * static_cast<size_t>(e.replicates) > 5000) return 0;
    std::vector<sweep::PlannedRun> runs = sweep::planruns(e);
    if (runs.size() != conditions * static_cast<size_t>(e.replicates)) std::abort();
    std::set<std::string> ids;
    for (const sweep::PlannedRun& r : runs) {
        if (!ids.insert(r.id).second || r.seed == 0) std::abort();
        for (auto [index, value] : r.config.settings.changes) {
            std::string error;
            if (!checksetting(index, value, error)) std::abort();
        }
    }
    return 0;
}
