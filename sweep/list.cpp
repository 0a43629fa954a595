// quorl-sweep list: one shell command per run, for GNU parallel or any
// other tool that spreads commands over machines sharing OUTDIR.
#include <cstdio>
#include <filesystem>

#include "program/commandline.h"
#include "program/headless/sidecar.h"
#include "sweep/commands.h"
#include "sweep/experiment.h"
#include "sweep/outdir.h"

namespace quorl::sweep {

int listcommand(const Args& given) {
    CommandLine cl("quorl-sweep", SWEEPLIST, "usage: quorl-sweep list EXPERIMENT.toml OUTDIR\n",
                   "Prints one shell command per run, for GNU parallel or any other tool that\n"
                   "spreads commands over machines sharing OUTDIR.",
                   "");
    if (int status = cl.parse(given); status >= 0) return status;
    const std::vector<std::string>& args = cl.operands;
    if (args.size() != 2 || args[0].empty() || args[1].empty())
        return cl.fail("list needs an experiment file and an output folder");
    Experiment e;
    std::vector<std::string> errors;
    if (!loadexperiment(args[0], e, errors)) {
        for (const std::string& m : errors) std::fprintf(stderr, "%s\n", m.c_str());
        return 2;
    }
    // Each command is one line, read as such by the tools that run them: a
    // path with a line break in it would end one command and start another.
    const std::string selfname = selfpath();
    const std::string experimentpath = std::filesystem::absolute(args[0]).lexically_normal().string();
    const std::string outdirpath = std::filesystem::absolute(args[1]).lexically_normal().string();
    for (auto [what, path] : {std::pair<const char*, const std::string&>{"the experiment file's path", experimentpath},
                              {"the output folder's path", outdirpath},
                              {"quorl-sweep's own path", selfname}})
        if (std::string c = controlcharacter(path); !c.empty()) {
            tell(std::string(what) + " holds " + c +
                 ", which cannot stand in a command line of the list (one "
                 "command a line): give a path without control characters; nothing was prepared");
            return 2;
        }
    // The folder is made ready here, once, before the commands run at once.
    std::vector<PlannedRun> runs = planruns(e);
    std::string error;
    uint64_t raised = 0;
    if (!prepareoutdir(args[1], e, plantext(e, runs), error, &raised)) {
        tell(error);
        return 2;
    }
    if (raised) tell(raisedtext(raised, e.cycles));
    std::string self = shellquote(selfname);
    std::string experiment = shellquote(experimentpath);
    std::string outdir = shellquote(outdirpath);
    for (const PlannedRun& r : runs)
        std::printf("%s run %s %s --only %s --jobs 1 --no-summary --quiet\n", self.c_str(), experiment.c_str(),
                    outdir.c_str(), shellquote(r.id).c_str());
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace quorl::sweep
