/*
 * Turns an experiment described in a TOML file into a numbered list of runs. loadexperiment bounds
 * the file's size, sends the raw text through Prescan, parses it, and then reads the top-level
 * keys, the settings, the grid, the conditions and the events in that order, because later parts
 * are checked against earlier ones. Problems found after parsing gather as "file:line: message" in
 * the caller's list, so one call can report many, and success means that the list did not grow.
 * planrun then derives run k from the Experiment by arithmetic alone, relying on the limits the
 * loading has checked. planruns, runids and taskslice work on the same run numbers.
 */
#include "sweep/experiment.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>

#include "persist/paramfile.h"
#include "platform/files.h"
#include "platform/script.h"
#include "sweep/metric.h"

namespace quorl::sweep {

namespace {

constexpr uint64_t MAXCYCLES = 1000000000;  // the longest wait a script holds
// Small enough that the replicate count, read as int64_t, fits the int that Experiment keeps.
constexpr int64_t MAXREPLICATES = 100000;
constexpr uint64_t MAXRUNS = 100000;  // the plan of each is held in memory

const char* const topkeys =
    "name, cycles, checkpoint, replicates, seed, seeds, clock, adapter, params, metric, [settings], [grid], "
    "[[conditions]], [[events]], [outputs]";
const char* const eventkeys = "cycle or breeding (one of them), and keys or set (one of them)";
const char* const conditionkeys = "name and settings";
// The adapters an experiment may name: those with graphics hardware.
const std::string adapters = [] {
    // A negative driver marks an adapter without graphics hardware; loadexperiment turns such a
    // name down with a message of its own.
    std::vector<std::string> names;
    for (const Adapter& a : ADAPTERS)
        if (a.driver >= 0) names.push_back(std::string("\"") + a.name + "\"");
    std::string list;
    // Joins the quoted names as a sentence would: two give "a" or "b", three give "a", "b" or "c".
    for (size_t i = 0; i < names.size(); ++i) list += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    return list;
}();
const char* const NOGRAPHICS = "No graphics hardware detected.";
// "scores, world, ... (true or false), frames (cycles between frames, 0 for none), ..."
const std::string outputkeys = [] {
    // Rows without an outputkey cannot be named in [outputs] and are passed over. A row with a
    // keycount takes a number, and the keycount text itself tells what is counted; the other rows
    // take true or false.
    std::string flags, counts;
    for (const OptionRow& r : optionrows()) {
        if (!r.outputkey) continue;
        std::string& list = r.keycount ? counts : flags;
        list += (list.empty() ? "" : ", ") + std::string(r.outputkey);
        if (r.keycount) list += std::string(" (") + r.keycount + ", 0 for none)";
    }
    return flags + " (true or false), " + counts;
}();

// A name from the file as a message quotes it: a key may be as long as the
// file.
std::string quotename(std::string_view name) {
    // Counted in bytes: a name of 60 bytes is quoted whole, one of 61 shows its first 60 and then
    // three dots.
    constexpr size_t MOST = 60;
    return "\"" + std::string(name.substr(0, MOST)) + (name.size() > MOST ? "...\"" : "\"");
}

// Characters, not bytes, of UTF-8 text.
size_t characters(const std::string& s) {
    // The second and later bytes of a UTF-8 character have the form 10xxxxxx, so counting the
    // other bytes counts characters: 0xc3 0xa9 is two bytes but one character.
    return static_cast<size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xc0) != 0x80; }));
}

// A C0 or C1 control character or DEL (in UTF-8, C1 is 0xc2 0x80..0x9f).
bool hascontrol(const std::string& s) {
    for (size_t i = 0; i < s.size(); ++i) {
        // Where char is signed, a byte from 0x80 up would be negative and pass the test for less
        // than 0x20, so that any accented letter would count as a control character.
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 || c == 0x7f) return true;
        // 0xc2 also begins ordinary characters, so the byte after it decides: 0xc2 0x85 is a
        // control character, 0xc2 0xa0 is a no-break space and passes.
        if (c == 0xc2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) < 0xa0) return true;
    }
    return false;
}

// Reports problems with a place in the file and checks single values. A check that fails has
// already added its message when it returns false or -1, so the caller only has to skip the value.
struct Checker {
    std::string file;
    // The caller's own list, held by reference: messages are there at once and stay when the
    // Checker is gone.
    std::vector<std::string>& errors;

    void at(const toml::source_region& where, const std::string& message) {
        errors.push_back(file + ":" + std::to_string(where.begin.line) + ": " + message);
    }
    void at(const toml::node& n, const std::string& message) { at(n.source(), message); }

    // A whole number in lo..hi, or a message.
    bool integer(const toml::node& n, const std::string& what, int64_t lo, int64_t hi, int64_t& out) {
        // value_exact converts nothing: 5.0, true and "5" give no value here and are refused like
        // a number out of range. out is written only on success, so a refused value leaves the
        // default in place.
        auto v = n.value_exact<int64_t>();
        if (!v || *v < lo || *v > hi) {
            at(n, what + " must be a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
            return false;
        }
        out = *v;
        return true;
    }

    // A setting's value: a whole number in its range.
    bool settingvalue(const toml::node& n, int index, const std::string& where, int16_t& out) {
        auto v = n.value_exact<int64_t>();
        if (!v) {
            at(n, std::string(setting(index).name) + where + " must be a whole number: " + settingrange(index));
            return false;
        }
        // checksetting fills in the message itself when it refuses the value. The narrowing to
        // int16_t comes only after it has accepted, so the order of the two matters.
        std::string error;
        if (!checksetting(index, *v, error)) {
            at(n, error + where);
            return false;
        }
        out = static_cast<int16_t>(*v);
        return true;
    }

    // A setting's name that may stand in a table: "[settings]", "[grid]".
    int settingname(const toml::key& k, const std::string& table) {
        int index = findsetting(k.str());
        if (index < 0) {
            at(k.source(),
               "unknown setting " + quotename(k.str()) + " in " + table + "; the settings are: " + settingnames());
            return -1;
        }
        // planrun writes the run's own seed over this field last of all, so a seed given here
        // would be lost without a word.
        if (k.str() == "seed") {
            at(k.source(), "seed cannot stand in " + table +
                               ": each replicate's seed is the top-level seed plus the replicate number");
            return -1;
        }
        return index;
    }
};

// Tables keep their keys sorted; the file order is the order of their lines.
std::vector<std::pair<const toml::key*, const toml::node*>> infileorder(const toml::table& t) {
    // Messages then come in the order of the file, and the order of the grid's axes, which sets
    // the numbering and the ids of the runs, is the one the user wrote. The pointers lead into t,
    // which must outlive the list.
    std::vector<std::pair<const toml::key*, const toml::node*>> members;
    for (auto&& [k, v] : t) members.emplace_back(&k, &v);
    std::sort(members.begin(), members.end(), [](const auto& a, const auto& b) {
        auto pa = a.first->source().begin, pb = b.first->source().begin;
        // The column decides within one line, as for the members of an inline table like { a = 1,
        // b = 2 }.
        return pa.line != pb.line ? pa.line < pb.line : pa.column < pb.column;
    });
    return members;
}

std::string fmtvalue(int16_t v) { return std::to_string(v); }

// The length of the UTF-8 sequence at text[i] (1 for ASCII), or 0 when the
// bytes there are not one: truncated, overlong, a surrogate or past U+10FFFF.
size_t utf8sequence(const std::string& text, size_t i) {
    // Past the end of the text this gives 0, which lies in none of the ranges tested below, so a
    // sequence cut off by the end is refused without reading beyond it.
    auto byte = [&](size_t k) { return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0u; };
    unsigned c = byte(0);
    if (c < 0x80) return 1;
    // The first byte tells the length. 0x80..0xbf only continue a character, 0xc0 and 0xc1 could
    // only begin overlong forms, and 0xf5 and up would pass U+10FFFF; all of these give 0.
    size_t n = c >= 0xc2 && c <= 0xdf ? 2 : c >= 0xe0 && c <= 0xef ? 3 : c >= 0xf0 && c <= 0xf4 ? 4 : 0;
    if (n == 0) return 0;
    // The second byte's range rules out overlong forms, surrogates and
    // code points past U+10FFFF.
    unsigned lo = c == 0xe0 ? 0xa0 : c == 0xf0 ? 0x90 : 0x80;
    // For example 0xed 0xa0 would begin the surrogate U+D800, and 0xf4 0x90 would begin U+110000.
    unsigned hi = c == 0xed ? 0x9f : c == 0xf4 ? 0x8f : 0xbf;
    if (byte(1) < lo || byte(1) > hi) return 0;
    for (size_t k = 2; k < n; ++k)
        if ((byte(k) & 0xc0) != 0x80) return 0;
    return n;
}

// Keys, tables and lists nest at most this deep. An experiment needs three
// ([grid], a setting, its list); the reader recurses once a level, and a
// file deep enough would run it out of stack.
constexpr int MAXDEPTH = 32;

// Looks over the text before the reader does, for what it would crash on or
// mishandle. Outside strings and comments it counts how deep the keys (each
// part of a dotted key a level), inline tables and lists nest. Characters
// outside ASCII may stand in strings and comments only (TOML allows them
// nowhere else), and not in the white space that a backslash takes out of a
// """ string: the reader's test for white space outside ASCII goes wrong for
// some of them. The text must be UTF-8. Returns "" or the problem, with line
// its line.
class Prescan {
  public:
    // Keeps a reference, so the text must outlive the scan. The position and the state are set up
    // once, here, and run does not reset them: one Prescan reads one text once.
    explicit Prescan(const std::string& text) : t_(text) {}

    std::string run(int& line) {
        std::string problem = scan();
        // Where the scan stopped. A character that is refused is not stepped over, so this is
        // still the line it stands on; without a problem it is the last line.
        line = line_;
        return problem;
    }

  private:
    const std::string& t_;
    // The next byte to look at. It may equal the size of the text but must not pass it, as the
    // compare in at() would throw.
    size_t i_ = 0;
    int line_ = 1;
    // Each open inline table or list: '{' or '[', and the depth of the value
    // it is.
    std::vector<std::pair<char, int>> open_;
    int header_ = 0;         // the parts of the last [table] header
    bool inkey_ = true;      // reading a key (else a value)
    int keyparts_ = 1;       // the parts of the key so far
    int valuedepth_ = 0;     // the depth of the value being read
    bool linestart_ = true;  // nothing but white space before on the line
    // Where a key, a part of one or a value begins. A quote or a bracket
    // anywhere else opens nothing: the reader takes it and what follows as
    // a bare word.
    bool begins_ = true;

    bool at(const char* s) const { return t_.compare(i_, std::strlen(s), s) == 0; }
    // Reads the byte at i_ without a check, so the callers first make sure that the text has not
    // ended.
    bool blank() const { return t_[i_] == ' ' || t_[i_] == '\t' || t_[i_] == '\n' || t_[i_] == '\r'; }
    // The depth that a key read now starts from: that of the innermost open bracket, or else that
    // of the last header. Under [a.b] it is 2.
    int base() const { return open_.empty() ? header_ : open_.back().second; }
    static std::string toodeep() {
        return "keys, tables and lists nest more than " + std::to_string(MAXDEPTH) +
               " deep here; an experiment needs 3 at most";
    }
    // Steps over one character: ASCII, or where unicode may stand, a whole
    // UTF-8 sequence.
    std::string character(bool unicode) {
        unsigned char c = static_cast<unsigned char>(t_[i_]);
        if (c < 0x80) {
            // Line ends inside strings and lists are counted here and those between lines in scan,
            // so a path that steps over a line end by itself would shift the line of later
            // messages.
            if (c == '\n') ++line_;
            ++i_;
            return "";
        }
        size_t n = utf8sequence(t_, i_);
        // Tested before the question whether the place allows such characters, so broken bytes get
        // this message wherever they stand.
        if (n == 0) return "the file is not UTF-8 text: the bytes here are no UTF-8 character";
        if (!unicode) return "a character outside ASCII may stand only in a string or a comment";
        i_ += n;
        return "";
    }

    // Picks a branch by the character at i_ and the state. Each branch moves i_ forward or returns
    // a problem, so the loop comes to an end. Malformed TOML that does no harm here is passed
    // over, for toml::parse to report.
    std::string scan() {
        if (at("\xef\xbb\xbf")) i_ = 3;  // a byte-order mark
        while (i_ < t_.size()) {
            char c = t_[i_];
            std::string problem;
            if (c == '#') {
                while (i_ < t_.size() && t_[i_] != '\n' && problem.empty()) problem = character(true);
            } else if (c == ' ' || c == '\t' || c == '\r') {
                ++i_;
            } else if (c == '\n') {
                // A line end closes a key and its value only while no bracket is open. Inside a
                // list that runs over several lines it is mere white space, and the state must
                // stay as it is.
                if (open_.empty()) inkey_ = true, keyparts_ = 1, linestart_ = true, begins_ = true;
                ++i_, ++line_;
            } else if ((c == '"' || c == '\'') && begins_) {
                // The test for three quotes must come first, as quoted() would take """ for an
                // empty string followed by a stray quote.
                problem = at("\"\"\"") || at("'''") ? multiline() : quoted();
                linestart_ = begins_ = false;
            } else if (c == '[' && inkey_ && open_.empty() && linestart_) {
                problem = tableheader();
            } else {
                linestart_ = false;
                problem = inkey_ ? inakey() : inavalue();
            }
            if (!problem.empty()) return problem;
        }
        return "";
    }

    std::string inakey() {
        char c = t_[i_];
        begins_ = false;
        if (c == '.') {
            begins_ = true;
            // With no header, a key of 32 parts passes and the 33rd part is refused; under [a.b],
            // whose base is 2, the 31st is.
            if (++keyparts_ + base() > MAXDEPTH) return toodeep();
        } else if (c == '=') {
            inkey_ = false, begins_ = true;
            // Under [a.b] the value of c.d = ... lies at depth 2 + 2 = 4.
            valuedepth_ = base() + keyparts_;
        } else if (c == '}' && !open_.empty()) {
            // Reached when a table closes where a key could stand, as in x = {}. What follows
            // belongs to the value around it, so the state goes back to reading a value.
            open_.pop_back();
            inkey_ = false;
        }
        return character(false);
    }

    std::string inavalue() {
        char c = t_[i_];
        // Kept before it is cleared, because this character may be the first of the value;
        // whatever comes next is not, unless a branch below says so.
        bool begins = begins_;
        begins_ = false;
        if ((c == '[' || c == '{') && begins) {
            // The bracket remembers its own depth and its members lie one deeper. In x = [[1]] the
            // outer list is at depth 1, the inner one at 2 and the number at 3, so a list at depth
            // 32 is already refused.
            open_.emplace_back(c, valuedepth_);
            if (valuedepth_ + 1 > MAXDEPTH) return toodeep();
            begins_ = true;
            if (c == '[')
                valuedepth_ = open_.back().second + 1;
            else
                inkey_ = true, keyparts_ = 1;
        } else if (c == ']' || c == '}') {
            // Either closing bracket closes the innermost open one; a pair that does not match is
            // left for toml::parse to report.
            if (!open_.empty()) open_.pop_back();
        } else if (c == ',' && !open_.empty()) {
            // The next member starts here. A list sets the depth again, since a nested member has
            // moved it; a table goes back to reading a key, counted from one part.
            begins_ = true;
            if (open_.back().first == '[')
                valuedepth_ = open_.back().second + 1;
            else
                inkey_ = true, keyparts_ = 1;
        }
        return character(false);
    }

    // [a.b.c] or [[a.b.c]]: a table's name, the depth its keys start from.
    std::string tableheader() {
        // The first part counts without a dot, and each dot adds one: [a.b.c] and [[a.b.c]] both
        // give 3.
        header_ = 1;
        linestart_ = false;
        // True right after a bracket or a dot, white space aside, which is where a part of the
        // name may open a quote. The dots inside a quoted part are then passed over by quoted()
        // and not counted.
        bool partstarts = false;
        // Stops in front of a '#', so that scan reads the comment, where characters outside ASCII
        // are allowed.
        while (i_ < t_.size() && t_[i_] != '\n' && t_[i_] != '#') {
            char c = t_[i_];
            std::string problem;
            if ((c == '"' || c == '\'') && partstarts) {
                problem = quoted();
                partstarts = false;
            } else {
                if (c != ' ' && c != '\t') partstarts = c == '[' || c == '.';
                if (c == '.' && ++header_ > MAXDEPTH) return toodeep();
                problem = character(false);
            }
            if (!problem.empty()) return problem;
        }
        // A quote after the header on the same line opens no string; the next line end sets this
        // again.
        begins_ = false;
        return "";
    }

    // "..." or '...', as a key or a value, up to its closing quote or the
    // end of its line.
    std::string quoted() {
        char quote = t_[i_++];
        // Stops in front of a line end without taking it, so that scan sees it and starts a new
        // key. An unclosed string therefore cannot swallow the lines after it.
        while (i_ < t_.size() && t_[i_] != quote && t_[i_] != '\n') {
            // Steps over the backslash so that the character after it is taken unseen: in "a\"b"
            // the middle quote does not close the string. A '...' string knows no escapes, so
            // there a backslash is like any other character.
            if (t_[i_] == '\\' && quote == '"' && i_ + 1 < t_.size() && t_[i_ + 1] != '\n') ++i_;
            if (std::string problem = character(true); !problem.empty()) return problem;
        }
        if (i_ < t_.size() && t_[i_] == quote) ++i_;
        return "";
    }

    std::string multiline() {
        // The three quotes that open the string are also the ones that close it, which tells """
        // from ''' to the end of the method.
        const std::string close = t_.substr(i_, 3);
        i_ += 3;
        while (i_ < t_.size() && !at(close.c_str())) {
            // Only a """ string has escapes; in a ''' string the backslash is plain text.
            if (t_[i_] == '\\' && close[0] == '"') {
                ++i_;
                if (i_ >= t_.size()) break;
                // After a backslash the reader takes out white space and
                // line ends, testing each character up to the first that
                // is neither.
                bool trimmed = blank();
                while (i_ < t_.size() && blank()) character(false);
                if (i_ < t_.size() && static_cast<unsigned char>(t_[i_]) >= 0x80) {
                    // For bytes that are no character at all, character() gives the message about
                    // UTF-8 instead of the one below.
                    if (utf8sequence(t_, i_) == 0) return character(true);
                    return std::string("a character outside ASCII cannot follow a ") + (trimmed ? "line-ending " : "") +
                           "backslash in a \"\"\" string";
                }
                // After white space the next characters may be the closing quotes, so the loop's
                // test must see them. Without white space this is an escaped character, which is
                // stepped over below, so that an escaped quote closes nothing.
                if (trimmed) continue;
            }
            if (std::string problem = character(true); !problem.empty()) return problem;
        }
        // Up to two more quotes before the closing three belong to the
        // string.
        for (int k = 0; k < 5 && i_ < t_.size() && t_[i_] == close[0]; ++k) ++i_;
        return "";
    }
};

// A condition's name begins the folder names of its runs: letters, digits,
// '-' and '.', not first; no '_', which ends it there.
bool goodconditionname(const std::string& s) {
    // As '.' cannot come first, neither "." nor ".." can be a name. The size is in bytes, which
    // here are characters, since the test below lets only ASCII through.
    if (s.empty() || s.size() > 60 || s[0] == '.' || s[0] == '-') return false;
    return std::all_of(s.begin(), s.end(), [](char ch) {
        return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '-' ||
               ch == '.';
    });
}

// The settings every run starts from before its condition and grid values.
ParamValues basefields(const Experiment& e) {
    // The lower layers of a run's values: the parameter file, or the defaults without one, and
    // [settings] over it. planrun lays the condition, the grid and the seed on top, in that order.
    ParamValues v = e.hasbase ? e.base : defaultfields(0);
    for (auto [index, value] : e.settings) v[static_cast<size_t>(index)] = value;
    return v;
}

// The breedcycles the runs start from, each once.
std::vector<int16_t> breedmasks(const Experiment& e) {
    const int bc = findsetting("breedcycles");
    // An axis of breedcycles settles it for all runs: loadexperiment refuses a condition that sets
    // a grid setting too, so no other value can occur.
    for (const GridAxis& a : e.grid)
        if (a.setting == bc) return a.values;
    const int16_t base = basefields(e)[static_cast<size_t>(bc)];
    std::vector<int16_t> masks;
    for (const NamedCondition& nc : e.conditions) {
        int16_t m = base;
        for (auto [index, value] : nc.settings)
            if (index == bc) m = value;
        // With a base of 15 and two conditions, of which one sets 7, the list is 15 and 7, and the
        // events are checked once for each.
        if (std::find(masks.begin(), masks.end(), m) == masks.end()) masks.push_back(m);
    }
    if (masks.empty()) masks.push_back(base);
    return masks;
}

// Breeding b comes in cycle b * (breedcycles + 1), breedcycles read as the
// unsigned mask it is (-1 is 65535).
uint64_t eventcycle(const ExperimentEvent& ev, int16_t breedcycles) {
    // A cycle of 0 means that the event goes by its breeding, as the file can only give cycles
    // from 1. With breedcycles 15, breeding 3 comes in cycle 3 * 16 = 48. The largest product,
    // 1000000000 * 65536, fits easily in 64 bits.
    return ev.cycle ? ev.cycle : ev.breeding * (uint64_t{static_cast<uint16_t>(breedcycles)} + 1);
}

// Keys an event may type: keys, waits and sleeps; on one line of the plan.
std::string eventkeysproblem(const std::string& keys) {
    std::vector<ScriptItem> items;
    std::string why;
    if (hascontrol(keys))
        return "keys must be items separated by spaces, without tabs, line ends or other control characters";
    if (!parsescript(keys, items, why)) return "keys: " + why;
    // Refuses an empty string and a script of waits alone. One of mouse items alone also ends
    // here, so the message about the mouse below is for scripts that mix them with keys.
    if (std::none_of(items.begin(), items.end(), [](const ScriptItem& i) { return i.kind == ScriptItem::Key; }))
        return "keys must type at least one key, like keys = \"g\"";
    for (const ScriptItem& i : items)
        if (i.kind == ScriptItem::Move || i.kind == ScriptItem::Click)
            return "an event types keys; mouse items (move:, click:) cannot stand in it";
    return "";
}

}  // namespace

// Fills e from the file and returns true only if it added nothing to errors. On false, e may be
// filled in part, with refused values left at their defaults, and must not be planned from.
bool loadexperiment(const std::string& path, Experiment& e, std::vector<std::string>& errors) {
    e = Experiment{};
    e.path = path;
    // An experiment file is a page or two; a larger one is no experiment.
    constexpr size_t MAXEXPERIMENTFILE = 1024 * 1024;
    std::string text, why;
    if (!readbounded(path, MAXEXPERIMENTFILE, text, why)) {
        errors.push_back(path + ": cannot read the experiment file (" + why + ")");
        return false;
    }
    int line = 0;
    // Must run before toml::parse, which recurses with the nesting of the text. It stops at its
    // first problem, as the parser does, since nothing after it could be read with any certainty.
    if (std::string problem = Prescan(text).run(line); !problem.empty()) {
        errors.push_back(path + ":" + std::to_string(line) + ": " + problem);
        return false;
    }
    toml::table root;
    try {
        root = toml::parse(text, path);
    } catch (const toml::parse_error& err) {
        errors.push_back(path + ":" + std::to_string(err.source().begin.line) + ": " + std::string(err.description()));
        return false;
    }
    Checker c{path, errors};
    // The caller's list may already hold messages, so failure is judged by growth and not by the
    // list being empty.
    size_t before = errors.size();
    bool sawname = false, sawcycles = false;
    // These are only noted in this loop and read after it, so that the checks between them do not
    // depend on the order in the file. They point into root, which lives until the function
    // returns.
    const toml::table* settingstable = nullptr;
    const toml::table* gridtable = nullptr;
    const toml::array* conditionlist = nullptr;
    const toml::array* eventlist = nullptr;
    for (auto [kp, vp] : infileorder(root)) {
        const toml::key& k = *kp;
        const toml::node& v = *vp;
        std::string key(k.str());
        int64_t n = 0;
        if (key == "name") {
            sawname = true;
            auto s = v.value_exact<std::string>();
            if (!s || s->empty() || characters(*s) > 200 || hascontrol(*s))
                c.at(v, "name must be a string of 1 to 200 characters, none of them a control character");
            else
                e.name = *s;
        } else if (key == "cycles") {
            sawcycles = true;
            if (c.integer(v, "cycles", 1, static_cast<int64_t>(MAXCYCLES), n)) e.cycles = static_cast<uint64_t>(n);
        } else if (key == "checkpoint") {
            if (c.integer(v, "checkpoint (cycles between checkpoints, 0 for none)", 0, static_cast<int64_t>(MAXCYCLES),
                          n))
                e.checkpoint = static_cast<uint64_t>(n);
        } else if (key == "replicates") {
            if (c.integer(v, "replicates", 1, MAXREPLICATES, n)) e.replicates = static_cast<int>(n);
        } else if (key == "seed") {
            // 0 is let through here; the check on the whole range of replicate seeds further down
            // refuses it.
            c.integer(v, "seed", -32768, 32767, e.seed);
        } else if (key == "seeds") {
            const toml::array* list = v.as_array();
            if (!list || list->empty()) {
                c.at(v, "seeds must be a list of one seed per replicate, like [17, 4242, -3]");
                continue;
            }
            for (const toml::node& item : *list) {
                int64_t s = 0;
                if (!c.integer(item, "each of seeds", -32768, 32767, s)) continue;
                if (s == 0)
                    c.at(item, "a seed of 0 cannot be set (it draws instead); seeds are -32768 to 32767 but 0");
                else if (std::find(e.seeds.begin(), e.seeds.end(), s) != e.seeds.end())
                    c.at(item, "seeds lists " + std::to_string(s) + " twice");
                // A seed of 0 or a repeated one still joins the list, so that the comparison with
                // replicates does not add a second, misleading message.
                e.seeds.push_back(static_cast<int16_t>(s));
            }
        } else if (key == "clock") {
            c.integer(v, "clock", 0, int64_t{1} << 40, e.clock);
        } else if (key == "adapter") {
            auto s = v.value_exact<std::string>();
            // An unknown name gives null. A known one without a driver is told apart, because the
            // name is right and only the reason it cannot run needs explaining.
            const Adapter* a = s ? findadapter(*s) : nullptr;
            if (a && a->driver < 0)
                c.at(v, "adapter \"" + *s + "\" cannot run: with no graphics adapter the program stops at once (\"" +
                            NOGRAPHICS + "\", exit status 1); adapter must be " + adapters);
            else if (!a)
                c.at(v, std::string("adapter must be ") + adapters);
            else
                e.adapter = *s;
        } else if (key == "params") {
            auto s = v.value_exact<std::string>();
            if (!s || s->empty()) {
                c.at(v, "params must name a parameter file, as a string");
                continue;
            }
            // A relative name is taken from the experiment file's folder.
            std::filesystem::path p(*s);
            // With exp/trail.toml and params = "../base.par" this gives exp/../base.par, which
            // lexically_normal shortens to base.par by its text alone, without looking at the
            // disk.
            if (p.is_relative()) p = std::filesystem::path(path).parent_path() / p;
            e.paramsfile = p.lexically_normal().string();
            std::string error;
            // The file is read once, now, and its values are kept in e.base; planning the runs
            // does not open it again.
            if (readparamfile(e.paramsfile, e.base, error))
                e.hasbase = true;
            else
                c.at(v, "params: " + error);
        } else if (key == "metric") {
            auto s = v.value_exact<std::string>();
            if (!s || !knownmetric(*s))
                c.at(v, "metric must be " + metricnames());
            else
                e.metric = *s;
        } else if (key == "settings") {
            settingstable = v.as_table();
            if (!settingstable) c.at(v, "settings must be a table, [settings] with name = value lines");
        } else if (key == "grid") {
            gridtable = v.as_table();
            if (!gridtable) c.at(v, "grid must be a table, [grid] with name = [values] lines");
        } else if (key == "conditions") {
            conditionlist = v.as_array();
            if (!conditionlist || !conditionlist->is_array_of_tables()) {
                c.at(v,
                     "conditions must be [[conditions]] tables, each with name = \"...\" and settings = { name "
                     "= value, ... }");
                // Keeps the loop below from running: it takes each item as a table without a test,
                // which holds only for an array of tables. The events are handled the same way.
                conditionlist = nullptr;
            }
        } else if (key == "events") {
            eventlist = v.as_array();
            if (!eventlist || !eventlist->is_array_of_tables()) {
                c.at(v,
                     "events must be [[events]] tables, each with cycle = N or breeding = N and keys = \"...\" or "
                     "set = { name = value, ... }");
                eventlist = nullptr;
            }
        } else if (key == "outputs") {
            const toml::table* t = v.as_table();
            if (!t) {
                c.at(v, std::string("outputs must be a table; its keys are ") + outputkeys);
                continue;
            }
            for (auto [okp, ovp] : infileorder(*t)) {
                std::string ok(okp->str());
                auto row = std::find_if(optionrows().begin(), optionrows().end(),
                                        [&](const OptionRow& r) { return r.outputkey && ok == r.outputkey; });
                // The row decides the type: without a keycount the key takes true or false, with
                // one a number. planrun later reads both as a number, so true becomes 1 and false,
                // like a count of 0, means no output.
                if (row != optionrows().end() && !row->keycount) {
                    auto b = ovp->value_exact<bool>();
                    if (!b)
                        c.at(*ovp, "outputs." + ok + " must be true or false");
                    else
                        e.outputs.value[ok] = *b;
                } else if (row != optionrows().end()) {
                    if (c.integer(*ovp, "outputs." + ok, 0, static_cast<int64_t>(MAXCYCLES), n))
                        e.outputs.value[ok] = static_cast<uint64_t>(n);
                } else {
                    c.at(okp->source(), "unknown key " + quotename(ok) + " in [outputs]; its keys are " + outputkeys);
                }
            }
        } else {
            c.at(k.source(), "unknown key " + quotename(key) + "; the keys are " + topkeys);
        }
    }
    if (!sawname) errors.push_back(path + ":1: the experiment needs a name, like name = \"trail\"");
    if (!sawcycles)
        errors.push_back(path + ":1: the experiment needs cycles, the cycles of each run, like cycles = 200000");

    if (settingstable) {
        for (auto [kp, vp] : infileorder(*settingstable)) {
            int index = c.settingname(*kp, "[settings]");
            int16_t value = 0;
            if (index >= 0 && c.settingvalue(*vp, index, " in [settings]", value))
                e.settings.emplace_back(index, value);
        }
    }
    if (gridtable) {
        if (gridtable->empty()) c.at(*gridtable, "[grid] is empty: give at least one setting with a list of values");
        for (auto [kp, vp] : infileorder(*gridtable)) {
            int index = c.settingname(*kp, "[grid]");
            if (index < 0) continue;
            const toml::array* list = vp->as_array();
            if (!list || list->empty()) {
                c.at(*vp, std::string(setting(index).name) + " in [grid] must be a list of one or more values, like [" +
                              "100, 800]: " + settingrange(index));
                continue;
            }
            // Reports the clash but goes on to read the list, so that mistakes in its values are
            // told in the same pass.
            for (auto [other, value] : e.settings)
                if (other == index)
                    c.at(kp->source(), std::string(setting(index).name) +
                                           " stands in both [settings] and [grid]; give it in one of them");
            GridAxis axis;
            axis.setting = index;
            for (const toml::node& item : *list) {
                int16_t value = 0;
                if (!c.settingvalue(item, index, " in [grid]", value)) continue;
                if (std::find(axis.values.begin(), axis.values.end(), value) != axis.values.end())
                    c.at(item, std::string(setting(index).name) + " in [grid] lists " + fmtvalue(value) + " twice");
                axis.values.push_back(value);
            }
            // The axes keep the order of the file, which planrun counts by: the first changes
            // slowest.
            e.grid.push_back(axis);
        }
    }
    if (conditionlist) {
        for (const toml::node& item : *conditionlist) {
            const toml::table& t = *item.as_table();
            NamedCondition nc;
            bool named = false;
            for (auto [kp, vp] : infileorder(t)) {
                std::string ck(kp->str());
                if (ck == "name") {
                    named = true;
                    auto s = vp->value_exact<std::string>();
                    if (!s || !goodconditionname(*s)) {
                        c.at(*vp,
                             "a condition's name must be 1 to 60 letters, digits, '-' and '.', not first, like "
                             "\"sex-only\": it begins the folder names of its runs");
                        // The name stays empty, but named is already set, so no second message
                        // says that it is missing.
                        continue;
                    }
                    // The name begins the run ids, so two conditions of one name would give
                    // different runs the same id.
                    for (const NamedCondition& other : e.conditions)
                        if (other.name == *s) c.at(*vp, "two conditions are named \"" + *s + "\"");
                    nc.name = *s;
                } else if (ck == "settings") {
                    const toml::table* st = vp->as_table();
                    if (!st) {
                        c.at(*vp, "a condition's settings must be a table, like settings = { breedmethods1 = 4 }");
                        continue;
                    }
                    for (auto [skp, svp] : infileorder(*st)) {
                        int index = c.settingname(*skp, "a condition's settings");
                        int16_t value = 0;
                        if (index < 0) continue;
                        // A setting may stand in one place only, because planrun writes
                        // [settings], the condition and the grid over each other in turn and the
                        // last would win silently. breedmasks counts on this too.
                        const char* twice = nullptr;
                        for (auto [other, v] : e.settings)
                            if (other == index) twice = "[settings]";
                        for (const GridAxis& a : e.grid)
                            if (a.setting == index) twice = "[grid]";
                        if (twice)
                            c.at(skp->source(), std::string(setting(index).name) + " stands in both " + twice +
                                                    " and a condition's settings; give it in one of them");
                        else if (c.settingvalue(*svp, index, " in a condition's settings", value))
                            nc.settings.emplace_back(index, value);
                    }
                } else {
                    c.at(kp->source(),
                         "unknown key " + quotename(ck) + " in [[conditions]]; its keys are " + conditionkeys);
                }
            }
            if (!named) c.at(t, "a condition needs a name, like name = \"sex-only\"");
            e.conditions.push_back(std::move(nc));
        }
    }
    if (eventlist) {
        for (const toml::node& item : *eventlist) {
            const toml::table& t = *item.as_table();
            ExperimentEvent ev;
            // Kept for the checks after the whole file is read, when the event's node is no longer
            // at hand.
            ev.line = static_cast<int>(t.source().begin.line);
            // Count the keys of each kind, good value or not: a second one is reported where it
            // stands, and a count of 0 is reported after the loop.
            int when = 0, what = 0;
            for (auto [kp, vp] : infileorder(t)) {
                std::string ek(kp->str());
                int64_t n = 0;
                if (ek == "cycle" || ek == "breeding") {
                    if (++when > 1) c.at(kp->source(), "an event comes at a cycle or at a breeding, not both");
                    if (c.integer(*vp, ek, 1, static_cast<int64_t>(MAXCYCLES), n))
                        (ek == "cycle" ? ev.cycle : ev.breeding) = static_cast<uint64_t>(n);
                } else if (ek == "keys" || ek == "set") {
                    if (++what > 1) c.at(kp->source(), "an event types keys or reads settings, not both");
                    if (ek == "keys") {
                        auto s = vp->value_exact<std::string>();
                        std::string problem = s ? eventkeysproblem(*s) : "keys must be a string, like keys = \"g\"";
                        if (!problem.empty())
                            c.at(*vp, problem);
                        else
                            ev.keys = *s;
                        continue;
                    }
                    const toml::table* st = vp->as_table();
                    if (!st || st->empty()) {
                        c.at(*vp,
                             "an event's set must be a table of one or more settings, like set = "
                             "{ foodon = 1 }");
                        continue;
                    }
                    // Unlike a condition's settings, these are not compared with [settings] or
                    // [grid]: an event may set again what a run has started from.
                    for (auto [skp, svp] : infileorder(*st)) {
                        int index = c.settingname(*skp, "an event's set");
                        int16_t value = 0;
                        if (index >= 0 && c.settingvalue(*svp, index, " in an event's set", value))
                            ev.set.emplace_back(index, value);
                    }
                } else {
                    c.at(kp->source(), "unknown key " + quotename(ek) + " in [[events]]; its keys are " + eventkeys);
                }
            }
            if (!when) c.at(t, "an event needs cycle = N or breeding = N");
            if (!what) c.at(t, "an event needs keys = \"...\" or set = { name = value, ... }");
            e.events.push_back(std::move(ev));
        }
    }
    if (const toml::node* list = root.get("seeds")) {
        const toml::node* reps = root.get("replicates");
        if (root.get("seed"))
            c.at(*list, "give seed (the first of consecutive seeds) or seeds (a list), not both");
        else if (reps && reps->value_exact<int64_t>() && *reps->value_exact<int64_t>() != int64_t(e.seeds.size()))
            c.at(*reps, "replicates is " + std::to_string(*reps->value_exact<int64_t>()) + " but seeds lists " +
                            std::to_string(e.seeds.size()) + "; one seed per replicate");
        // The list settles the number of replicates, whether or not the file gives one: [17, 4242,
        // -3] makes three. A replicates key beside it may only repeat that number.
        e.replicates = static_cast<int>(e.seeds.size());
    }
    // Every replicate's seed must be one the generator can be started from.
    if (errors.size() == before && e.seeds.empty()) {
        // Seed -3 with 3 replicates ends at -1 and passes; with 4 it ends at 0 and is refused.
        // Seed 32760 allows 8 replicates, ending at 32767. A single replicate of seed 0 is refused
        // here as well.
        int64_t last = e.seed + e.replicates - 1;
        if (last > 32767 || (e.seed <= 0 && last >= 0)) {
            auto where = root.get("seed") ? root.get("seed")->source() : root.source();
            c.at(where, "the replicates' seeds run from seed to seed + replicates - 1 = " + std::to_string(last) +
                            ", which must stay within -32768..32767 and must not pass 0 (a seed of 0 draws instead)");
        }
    }
    // Every run's events come before its end, at different cycles; a
    // breeding's cycle depends on the breedcycles a run starts from.
    if (errors.size() == before && !e.events.empty()) {
        std::vector<int16_t> masks = breedmasks(e);
        // Lines of events already reported. One that fails for one breedcycles would often fail
        // for the next, and is told only once.
        std::vector<int> told;
        for (int16_t mask : masks) {
            // Started afresh for each mask: runs with different breedcycles never meet, so only
            // events within one run can clash.
            std::vector<std::pair<uint64_t, int>> seen;  // cycle, line
            for (const ExperimentEvent& ev : e.events) {
                if (std::find(told.begin(), told.end(), ev.line) != told.end()) continue;
                const uint64_t cycle = eventcycle(ev, mask);
                std::string when = "cycle " + std::to_string(cycle);
                if (!ev.cycle)
                    when = "breeding " + std::to_string(ev.breeding) + " comes at cycle " + std::to_string(cycle) +
                           " (with breedcycles = " + std::to_string(mask) + ", a breeding every " +
                           std::to_string(uint64_t{static_cast<uint16_t>(mask)} + 1) + " cycles)";
                auto tell = [&](const std::string& message) {
                    errors.push_back(path + ":" + std::to_string(ev.line) + ": " + message);
                    told.push_back(ev.line);
                };
                auto same = std::find_if(seen.begin(), seen.end(), [&](auto& p) { return p.first == cycle; });
                // Cycle 99 is the last one allowed when cycles is 100. This is tested before the
                // clash, so an event past the end is not noted in seen.
                if (cycle >= e.cycles)
                    tell("the event's " + when + " is not before the end of the runs at cycle " +
                         std::to_string(e.cycles) + " (cycles)");
                else if (same != seen.end())
                    tell("the event's " + when + " is that of the event on line " + std::to_string(same->second) +
                         "; give both in one event");
                else
                    seen.emplace_back(cycle, ev.line);
            }
        }
    }
    if (errors.size() == before) {
        // Counted with a check: a grid of 2^64 conditions is no grid of none.
        uint64_t conditions = e.conditions.empty() ? 1 : e.conditions.size(), runs = 0;
        bool over = false;
        std::string lists;
        for (const GridAxis& a : e.grid) {
            // Once the product has overflowed, no more is multiplied, and the message for that
            // case prints the lists instead of the product. Three conditions, lists of 4 and 5
            // values and 10 replicates make 60 conditions and 600 runs.
            over = over || __builtin_mul_overflow(conditions, uint64_t{a.values.size()}, &conditions);
            lists += (lists.empty() ? "" : " x ") + std::to_string(a.values.size());
        }
        over = over || __builtin_mul_overflow(conditions, static_cast<uint64_t>(e.replicates), &runs);
        std::string reps = std::to_string(e.replicates) + (e.replicates == 1 ? " replicate" : " replicates");
        if (over)
            errors.push_back(path + ":1: the experiment has more runs than can be counted (the grid's lists of " +
                             lists + " values, " + reps + " each); at most " + std::to_string(MAXRUNS) +
                             " runs are allowed");
        else if (runs > MAXRUNS)
            errors.push_back(path + ":1: the experiment has " + std::to_string(runs) + " runs (" +
                             std::to_string(conditions) + " conditions of " + reps + "); at most " +
                             std::to_string(MAXRUNS) + " are allowed");
    }
    return errors.size() == before;
}

// gridvalues holds one value for each axis, in the order of e.grid. Two axes give a label like
// "breedcycles=7 foodon=1"; without a grid there is nothing to tell apart and the label is "base".
std::string conditionlabel(const Experiment& e, const std::vector<int16_t>& gridvalues) {
    if (e.grid.empty()) return "base";
    std::string label;
    for (size_t i = 0; i < e.grid.size(); ++i) {
        if (i) label += ' ';
        label += std::string(setting(e.grid[i].setting).name) + "=" + fmtvalue(gridvalues[i]);
    }
    return label;
}

std::string conditionlabel(const Experiment& e, const PlannedRun& run) {
    // An empty conditionname means that the experiment has no named conditions. With a name but no
    // grid the label is the name alone, so "base" is never put behind it.
    if (run.conditionname.empty()) return conditionlabel(e, run.gridvalues);
    return e.grid.empty() ? run.conditionname : run.conditionname + " " + conditionlabel(e, run.gridvalues);
}

size_t runcount(const Experiment& e) {
    // Multiplied without a check: loadexperiment has already refused an experiment whose product
    // overflows or passes MAXRUNS. An experiment without named conditions counts as having one.
    size_t runs = static_cast<size_t>(e.replicates) * std::max<size_t>(e.conditions.size(), 1);
    for (const GridAxis& a : e.grid) runs *= a.values.size();
    return runs;
}

// Builds run k, which must be below runcount. The replicate changes fastest, then the last axis,
// then the axes before it, and the named condition slowest. With 2 conditions, axes of 2 and 3
// values and 4 replicates, run 30 is replicate 2 of condition 7: the second name, the first axis
// at its first value and the second axis at its second.
PlannedRun planrun(const Experiment& e, size_t k) {
    const size_t c = k / static_cast<size_t>(e.replicates);
    const int r = static_cast<int>(k % static_cast<size_t>(e.replicates));
    // The digits of the highest replicate number, which is one less than their count: 10
    // replicates give r0 to r9, 11 give r00 to r10.
    const int width = static_cast<int>(std::to_string(std::max(e.replicates - 1, 0)).size());
    // The first axis changes slowest.
    size_t points = 1;
    for (const GridAxis& a : e.grid) points *= a.values.size();
    const NamedCondition* named = e.conditions.empty() ? nullptr : &e.conditions[c / points];
    std::vector<int16_t> values(e.grid.size());
    size_t rest = c % points;
    // Takes the place in the grid apart like a number whose digits have different bases, the last
    // axis being the lowest digit. The test comes before the decrement, so the unsigned index
    // stops at 0 and does not wrap.
    for (size_t i = e.grid.size(); i-- > 0;) {
        values[i] = e.grid[i].values[rest % e.grid[i].values.size()];
        rest /= e.grid[i].values.size();
    }
    std::string prefix = named ? named->name + "_" : "";
    for (size_t i = 0; i < e.grid.size(); ++i)
        prefix += std::string(setting(e.grid[i].setting).name) + "-" + fmtvalue(values[i]) + "_";

    PlannedRun run;
    std::string rep = std::to_string(r);
    // Gives an id like sex-only_breedcycles-7_r02. The zeros make the ids of one condition sort by
    // name in the order of their replicates.
    run.id = prefix + "r" + std::string(static_cast<size_t>(width) - rep.size(), '0') + rep;
    run.condition = static_cast<int>(c);
    if (named) run.conditionname = named->name;
    run.replicate = r;
    // The sum fits in int16_t because loadexperiment has checked the last of the consecutive
    // seeds.
    run.seed = e.seeds.empty() ? static_cast<int16_t>(e.seed + r) : e.seeds[static_cast<size_t>(r)];
    run.gridvalues = values;

    RunConfig& cfg = run.config;
    cfg.options.clock = e.clock;
    cfg.options.clockgiven = true;
    if (const Adapter* a = findadapter(e.adapter)) cfg.options.driver = a->driver, cfg.options.mode = a->mode;
    // Ended by its cycle limit, not by its script, so that a raised limit
    // can take a finished run on from its last checkpoint.
    cfg.keys = "ENTER wait:" + std::to_string(MAXCYCLES);
    cfg.options.cycles = e.cycles;
    cfg.quiet = true;
    // As changes to the defaults, so that the same run is one
    // quorl-headless command line of --set options.
    ParamValues v = basefields(e);
    if (named)
        for (auto [index, value] : named->settings) v[static_cast<size_t>(index)] = value;
    // No condition value is lost here, as loadexperiment refuses a setting that stands in both
    // places.
    for (size_t i = 0; i < e.grid.size(); ++i) v[e.grid[i].setting] = values[i];
    // Must come after the condition and the grid are in v, since a breeding's cycle depends on
    // this run's own breedcycles: breeding 3 is cycle 48 with 15 but cycle 24 with 7.
    for (const ExperimentEvent& ev : e.events)
        cfg.events.push_back({eventcycle(ev, v[static_cast<size_t>(findsetting("breedcycles"))]), ev.keys, ev.set});
    // The file may list events in any order, and those given by breeding get their cycle only
    // above, so they are put in order for each run.
    std::stable_sort(cfg.events.begin(), cfg.events.end(),
                     [](const RunEvent& a, const RunEvent& b) { return a.cycle < b.cycle; });
    // Written last, so that the run's own seed wins over one from the parameter file.
    v[findsetting("seed")] = run.seed;
    const ParamValues defaults = defaultfields(0);
    cfg.settings.given = true;
    // The seed is listed even when it equals the default, so the changes always show which seed
    // the run has.
    for (int i = 0; i < PARAMFIELDS; ++i)
        if (v[i] != defaults[i] || i == findsetting("seed")) cfg.settings.changes.emplace_back(i, v[i]);
    for (const OutputField& f : outputfields(cfg)) {
        if (!f.row->outputkey) continue;
        // at() throws for a key that is missing; the constructor of Outputs has entered each row's
        // outputkey, so the lookup finds it.
        const uint64_t value = e.outputs.value.at(f.row->outputkey);
        if (!value) continue;
        *f.file = f.row->runfile;
        // The file name and the count are written through pointers that outputfields gives into
        // cfg, so this must happen before cfg is used or copied from.
        if (f.row->keycount) *f.count = value;
    }
    // The genomes only mean something beside the lineage they rebuild.
    if (cfg.records.lineage.empty()) cfg.records.genomes.clear();
    return run;
}

// Gives each output key its default, so that the file needs to name only the ones it changes and
// planrun can look up any of them.
Outputs::Outputs() {
    for (const OptionRow& r : optionrows())
        if (r.outputkey) value[r.outputkey] = r.outputdefault;
}

std::vector<PlannedRun> planruns(const Experiment& e) {
    const size_t n = runcount(e);
    std::vector<PlannedRun> runs;
    // The whole plan is held in memory, which the limit of MAXRUNS keeps within bounds.
    runs.reserve(n);
    for (size_t k = 0; k < n; ++k) runs.push_back(planrun(e, k));
    return runs;
}

std::vector<std::string> runids(const Experiment& e) {
    std::vector<std::string> ids;
    // Plans each run in full and keeps only its id, so that the ids come from the same code as the
    // runs and stand at the same index k.
    for (PlannedRun& r : planruns(e)) ids.push_back(std::move(r.id));
    return ids;
}

// The run numbers of one task, counted from 0. Ten runs at 4 a task give 0 to 3, 4 to 7, then 8
// and 9; task 3 is empty.
std::vector<size_t> taskslice(size_t runs, uint64_t task, uint64_t perTask) {
    std::vector<size_t> slice;
    // Also keeps the products below from overflowing, as a task that passes starts at runs or
    // before. When the runs divide evenly, the first task past the end passes this test, but its
    // loop starts at runs and adds nothing.
    if (perTask == 0 || task > runs / perTask) return slice;
    for (uint64_t i = task * perTask; i < (task + 1) * perTask && i < runs; ++i)
        slice.push_back(static_cast<size_t>(i));
    return slice;
}

}  // namespace quorl::sweep
