// The help file tells the truth about the keys it describes.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <vector>

#include "filetest.h"
#include "harness.h"
#include "persist/filekind.h"
#include "ui/panel.h"

namespace quorl::test {
namespace {

std::string helptext() { return readtext(QUORL_SOURCE_DIR "/data/quorl.hlp"); }

std::set<std::string> words(const std::string& s) {
    std::istringstream in(s);
    std::set<std::string> out;
    for (std::string w; in >> w;) out.insert(w);
    return out;
}

// The help's line on the panel: the keys that do nothing there, and the keys
// that leave it.
void panelline(std::set<std::string>& refused, std::set<std::string>& leaving) {
    std::string text = helptext();
    const std::string mid = " do nothing there and ";
    size_t at = text.find(mid);
    ASSERT_NE(at, std::string::npos) << "the help has no line on the keys the panel refuses";
    size_t but = text.rfind("but ", at);
    size_t eol = text.find('\n', at);
    ASSERT_TRUE(but != std::string::npos && eol != std::string::npos);
    size_t next = text.find_first_not_of(' ', eol + 1);
    ASSERT_EQ(text.compare(next, 8, "leave it"), 0) << "the keys that leave the panel are not followed by 'leave it'";
    refused = words(text.substr(but + 4, at - but - 4));
    leaving = words(text.substr(at + mid.size(), eol - at - mid.size()));
}

// How many times a run draws the panel.
size_t panelsdrawn(const std::string& keys) {
    ScratchDir dir;
    HeadlessOptions o;
    o.textfile = dir.path() + "/screens.txt";
    ProgramRun r = runprogram(keys, o);
    r.world.reset();
    r.platform.reset();  // closes the screens file
    std::string text = readtext(o.textfile);
    size_t n = 0;
    // Screens end with a form feed line; a file prompt leaves the panel
    // above it, which is not a panel drawn.
    for (size_t start = 0, end; (end = text.find("\f\n", start)) != std::string::npos; start = end + 2) {
        std::string screen = text.substr(start, end - start);
        if (screen.find("Press ENTER to get back to the QUORL!") != std::string::npos &&
            screen.find("Give the name") == std::string::npos)
            ++n;
    }
    return n;
}

TEST(HelpText, NamesTheKeysThatLeaveThePanel) {
    std::set<std::string> refused, leaving;
    panelline(refused, leaving);
    // Every command key but those that close the panel (ENTER and the quit
    // keys, which the help names) and y, which opens another.
    const std::vector<std::string> keys = {
        "SPACE", "!", "@", "#", "$", "%", "^", ",", ".", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "A", "a",
        "B",     "b", "C", "c", "D", "d", "E", "e", "f", "g", "h", "H", "i", "I", "j", "J", "k", "K", "l", "L", "m",
        "M",     "n", "N", "p", "P", "r", "R", "w", "W", "s", "t", "T", "u", "U", "v", "V", "x", "X", "z"};
    std::set<std::string> left;
    for (const std::string& key : keys) {
        // What the key's own screen needs to end: q stops the viewer, ESC
        // cancels a prompt.
        std::string answer = key == "h" || key == "H"                               ? "q"
                             : key == "r" || key == "R" || key == "w" || key == "W" ? "ESC"
                                                                                    : "";
        // Staying, the panel is drawn before the key, after it and after A;
        // leaving, only before it (A is then taken on the graphics screen).
        size_t n = panelsdrawn("ENTER y " + key + " " + answer + " A ENTER wait:3 q");
        if (n == 1)
            left.insert(key);
        else
            EXPECT_EQ(n, 3u) << "key " << key;
    }
    EXPECT_EQ(left, leaving);
}

TEST(HelpText, KeysItSaysDoNothingInThePanelChangeNothing) {
    std::set<std::string> refused, leaving;
    panelline(refused, leaving);
    EXPECT_EQ(refused, (std::set<std::string>{"f", "j", "k", "K"}));
    auto state = [](World& w) {
        std::vector<int> s = {w.screen.graphdriver, w.screen.graphmode, w.screen.maxx,  w.screen.maxy,
                              w.sim.mazeon,         w.sim.foodon,       w.sim.foodcount};
        for (Colony* c : w.sim.colonies)
            for (Ant* a : c->ants) s.insert(s.end(), {a->x, a->y, a->energy, a->state, a->direction, a->trailpos});
        return s;
    };
    for (const std::string& key : refused) {
        Recorded w = startrecorded(key + " ENTER");
        w->controls.panelopen = 1;
        std::vector<int> before = state(*w);
        showpanel(*w);
        EXPECT_EQ(state(*w), before) << "key " << key;
        ASSERT_EQ(w.screens().size(), 2u) << "key " << key;
        EXPECT_EQ(w.screens()[0], w.screens()[1]) << "key " << key;
    }
}

TEST(HelpText, TheFilesItNamesAreShippedAndLoad) {
    std::string text = helptext() + readtext(QUORL_SOURCE_DIR "/data/quorl.inf");
    std::set<std::string> named;
    // Words of small letters ending in .prm or .wld.
    std::string word;
    for (char c : text + " ") {
        if ((c >= 'a' && c <= 'z') || c == '.') {
            word += c;
            continue;
        }
        while (!word.empty() && word.back() == '.') word.pop_back();
        size_t dot = word.find('.');
        if (dot != std::string::npos && dot > 0 && (word.substr(dot) == ".prm" || word.substr(dot) == ".wld"))
            named.insert(word);
        word.clear();
    }
    EXPECT_EQ(named, (std::set<std::string>{"shmoo.prm", "wobrel.wld"}));
    for (const std::string& name : named) {
        FileKind kind = FileKind::Parameters;
        std::string message;
        EXPECT_TRUE(checkloadable(QUORL_SOURCE_DIR "/data/examples/" + name, kind, message)) << message;
        EXPECT_EQ(kind, name.ends_with(".wld") ? FileKind::World : FileKind::Parameters) << name;
    }
}

}  // namespace
}  // namespace quorl::test
