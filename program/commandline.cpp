/*
 * Turns an argument list into bound variables in two stages, with CLI11 doing the splitting. The
 * add overloads tie an option's row in the table to a variable; numbers are first kept as text,
 * each with a small reader stored in numbers_. parse then scans the raw arguments for empty
 * values, lets CLI11 run, judges what it left over and calls the number readers last. Options must
 * therefore be added before parse, and the variables they fill must outlive it. windowargs shows
 * the whole path: settings options on a CommandLine, parse, the settings taken, then the start
 * file checked.
 */
#include "program/commandline.h"

#include <cstdio>
#include <ctime>

#include "persist/filekind.h"
#include "persist/settingsargs.h"

namespace quorl {

namespace {

// The help as a Linux user expects it: the synopsis, a summary, the
// arguments and options one a line, then the notes.
class HelpLayout : public CLI::Formatter {
  public:
    HelpLayout(std::string usage, std::string summary) : usage_(std::move(usage)), summary_(std::move(summary)) {
        column_width(30);
    }
    // The usage goes in front of the summary here, so make_usage returns nothing; otherwise CLI11
    // would print a usage of its own as well.
    std::string make_description(const CLI::App*) const override { return usage_ + "\n" + summary_ + "\n"; }
    std::string make_usage(const CLI::App*, std::string) const override { return ""; }
    std::string make_positionals(const CLI::App* app) const override {
        auto opts = app->get_options([](const CLI::Option* o) { return o->get_positional(); });
        return opts.empty() ? "" : make_group("Arguments", true, opts);
    }

  private:
    std::string usage_;
    std::string summary_;
};

}  // namespace

CommandLine::CommandLine(std::string name, unsigned who, std::string synopsis, std::string summary, std::string notes)
    : program(std::move(name)), taker(who), usage(std::move(synopsis)), app(summary, program) {
    // set_help_flag() without a name removes CLI11's built-in help flag, which leaves --help free
    // to be added from the table in parse. allow_extras keeps unknown arguments from being an
    // error inside CLI11: they wait in remaining(), where parse words the refusal itself.
    app.formatter(std::make_shared<HelpLayout>(usage, summary));
    app.footer(notes);
    app.set_help_flag();
    app.allow_extras();
    if (taker & PROGRAMS) app.add_option("FILE", start.file, optionrow("FILE", taker).help)->type_name("");
}

int CommandLine::fail(const std::string& message) const {
    std::fprintf(err, "%s: %s\n%s", program.c_str(), message.c_str(), usage.c_str());
    return 2;
}

std::string CommandLine::needsvalue(const std::string& name) const {
    // A row counts only if it serves this taker and has a text, so an option shared by name
    // between programs gets the words of the right one.
    for (const OptionRow& r : optionrows())
        if (name == r.name && (r.takers & taker) && *r.needs) return r.needs;
    return name + " needs a value";
}

CLI::Option* CommandLine::add(const std::string& name, bool& flag) {
    const OptionRow& r = optionrow(name, taker);
    // The commands of quorl-sweep also take -h.
    std::string names = name == "--help" && !(taker & PROGRAMS) ? "-h,--help" : name;
    return app.add_flag(names, flag, r.help);
}

CLI::Option* CommandLine::add(const std::string& name, std::string& text) {
    const OptionRow& r = optionrow(name, taker);
    return app.add_option(name, text, r.help)
        ->type_name(r.value)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

CLI::Option* CommandLine::add(const std::string& name, std::vector<std::string>& texts) {
    const OptionRow& r = optionrow(name, taker);
    // One value each time it is given: the argument after it is its own
    // (--set a=1 x.prm opens x.prm).
    return app.add_option(name, texts, r.help)->type_name(r.value)->allow_extra_args(false);
}

CLI::Option* CommandLine::add(const std::string& name, uint64_t& number) {
    const OptionRow& r = optionrow(name, taker);
    // A deque, because the option and the reader below keep references to this string, and
    // emplace_back on a vector could move the earlier ones. The reader also holds this, so the
    // object must stay at its address once a number is added.
    std::string& text = numbertexts_.emplace_back();
    numbers_.emplace_back(name, [this, &r, &text, &number, name] {
        uint64_t n = 0;
        // An option not given leaves number at the default its owner set. On a bad value number is
        // untouched too, since n takes the result first.
        if (!given(name)) return true;
        if (!wholenumber(text, n) || n < r.least || n > r.most) return false;
        number = n;
        return true;
    });
    return add(name, text);
}

CLI::Option* CommandLine::add(const std::string& name, int64_t& number) {
    std::string& text = numbertexts_.emplace_back();
    numbers_.emplace_back(name, [this, &text, &number, name] { return !given(name) || wholenumber(text, number); });
    return add(name, text);
}

CLI::Option* CommandLine::add(const std::string& name, uint64_t& number, std::string& text) {
    const OptionRow& r = optionrow(name, taker);
    std::vector<std::string>& values = pairs_.emplace_back();
    numbers_.emplace_back(name, [this, &r, &values, &number, &text, name] {
        uint64_t n = 0;
        if (!given(name)) return true;
        // With one value alone size() is 1 and the reader fails, which parse turns into the
        // message of needsvalue. The range applies to the first value; the second is taken as it
        // stands.
        if (values.size() != 2 || !wholenumber(values[0], n) || n < r.least || n > r.most) return false;
        number = n;
        text = values[1];
        return true;
    });
    // One value alone is taken too, to be refused with the row's message.
    return app.add_option(name, values, r.help)
        ->type_name(r.value)
        ->expected(1, 2)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

int CommandLine::parse(const std::vector<std::string>& args) {
    // The parser skips argv[0], so the program's name is put there. The pointers are gathered once
    // all is complete, as a growing vector would move its strings, and the closing null is left
    // out of the count.
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    return parse(static_cast<int>(all.size()), argv.data());
}

int CommandLine::parse(int argc, char** argv) {
    // CLI11 throws when a name is added twice, so one CommandLine can parse only once.
    if (taker & PROGRAMS) add("--start", start.skiptitle);
    add("--help", help_);
    bool takesversion = false;
    for (const OptionRow& r : optionrows())
        if (r.name == std::string_view("--version") && (r.takers & taker)) takesversion = true;
    if (takesversion) add("--version", version_);
    // The parser reads "--name=" as the name alone and would take the next
    // argument as its value: such an empty value is refused first.
    auto takesvalue = [&](const std::string& name) {
        // Unknown names give null here and are left for the check of the leftovers; flags have a
        // type size of 0 and take no value.
        const CLI::Option* o = app.get_option_no_throw(name);
        return o && !o->get_positional() && o->get_type_size_max() > 0;
    };
    auto values = [&](const std::string& name) {
        for (const OptionRow& r : optionrows())
            if (name == r.name && (r.takers & taker) && r.kind == Kind::CountText) return 2;
        return 1;
    };
    // Values are stepped over so that they are not mistaken for options: in "--set --params=" the
    // second argument is the value of --set and is not refused here. A CountText option steps over
    // two.
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--") break;
        if (arg.size() < 3 || arg.compare(0, 2, "--") != 0) continue;
        size_t eq = arg.find('=');
        if (eq == std::string::npos) {
            if (takesvalue(arg)) i += values(arg);  // the next arguments are its values, whatever they look like
            continue;
        }
        std::string name = arg.substr(0, eq);
        if (eq + 1 == arg.size() && takesvalue(name)) return fail(needsvalue(name));
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ArgumentMismatch& e) {
        // "--name: 1 required ... missing": an option without its value.
        std::string what = e.what();
        // ArgumentMismatch derives from ParseError, so it has to be caught first. The option's
        // name is what stands before the colon.
        return fail(needsvalue(what.substr(0, what.find(':'))));
    } catch (const CLI::ParseError& e) {
        return fail(e.what());
    }
    // Nor does an empty value given apart ("--name ''") mean anything.
    for (const CLI::Option* o : app.get_options())
        if (!o->get_positional() && o->get_type_size_max() > 0)
            for (const std::string& value : o->results())
                if (value.empty()) return fail(needsvalue(o->get_name()));
    bool afterdashes = false;
    for (const std::string& extra : app.remaining()) {
        // The first "--" is dropped, and what follows it is an operand even with a leading dash.
        // With passon it is kept in operands like the rest.
        if (extra == "--" && !afterdashes && !passon) {
            afterdashes = true;
            continue;
        }
        // A lone "-" has size 1 and so counts as an operand, not as an option.
        bool option = !afterdashes && extra.size() > 1 && extra[0] == '-';
        if (option && !passon) return fail("unknown option " + extra);
        if (taker & PROGRAMS) return fail("only one file can be opened at start, not also " + extra);
        operands.push_back(extra);
    }
    // Help is answered before the numbers are read, so a number out of range beside --help does no
    // harm, while an unknown option has already ended with 2.
    if (help_) {
        std::fputs(app.help().c_str(), out);
        return 0;
    }
    if (version_) {
        std::fputs(versiontext(program).c_str(), out);
        return 0;
    }
    // The loop over empty values skips positionals, so an empty FILE is caught here; without this
    // it would look like no file at all.
    if ((taker & PROGRAMS) && start.file.empty() && given("FILE")) return fail("the file name is empty");
    for (auto& [name, read] : numbers_)
        if (!read()) return fail(needsvalue(name));
    return -1;
}

std::string synopsis(const std::string& program) {
    return "usage: " + program + " [OPTION]... [FILE]\n       " + program + " --help | --version\n";
}

bool checkstartfile(StartOptions& start, std::string& message) {
    if (start.file.empty()) return true;
    return checkloadable(start.file, start.kind, message);
}

void SettingsOptions::add(CommandLine& cl) {
    cl.add("--params", params);
    cl.add("--set", sets);
    cl.add("--show-params", show);
}

bool SettingsOptions::take(StartSettings& settings, std::string& error) const {
    if (params.size() > 1) {
        error = "--params is given twice";
        return false;
    }
    // The file is handed over before the --set values, whatever their order on the command line. A
    // failure part way leaves settings with what was added so far.
    for (const std::string& file : params) {
        if (file.empty()) {
            error = "--params needs a file name";
            return false;
        }
        if (!addstartsetting(settings, "--params", file, error)) return false;
    }
    for (const std::string& set : sets)
        if (!addstartsetting(settings, "--set", set, error)) return false;
    return true;
}

int windowargs(int argc, char** argv, StartOptions& start, StartSettings& settings) {
    CommandLine cl("quorl", WINDOW, synopsis("quorl"),
                   "QUORL: colonies of evolving ants that live on the screen, in a window.",
                   "Keys: h in the program lists them all, H explains the program.\n"
                   "With QUORL_STATS=1 in the environment the speed goes to standard error.\n"
                   "Exit status: 0 after a quit, 1 after a fatal failure or a file that cannot be\n"
                   "loaded, 2 after a wrong option.\n");
    SettingsOptions named;
    named.add(cl);
    if (int status = cl.parse(argc, argv); status >= 0) return status;
    std::string message;
    if (!named.take(settings, message)) return cl.fail(message);
    // This comes before the start file is checked, so the settings are shown even beside a FILE
    // that cannot be loaded. The flush brings out a write error, such as a full disk, as status 1.
    if (named.show) {
        std::fputs(showsettings(settings, static_cast<int64_t>(std::time(nullptr))).c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (!checkstartfile(cl.start, message)) {
        std::fprintf(stderr, "quorl: %s\n", message.c_str());
        return 1;
    }
    // The caller's start is written only here, on success; settings may already be filled when an
    // error status is returned.
    start = cl.start;
    return -1;
}

}  // namespace quorl
