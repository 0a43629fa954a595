// Makes a manual page's Markdown from its source: the line "<!-- settings -->"
// becomes one entry per setting, from the settings table itself, and the
// line "<!-- options -->" one entry per option the page's program takes,
// from the table of options, so that neither can drift from the program.
// Usage: settingsdoc SOURCE.md OUTPUT.md (the source named PROGRAM.6.md)
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "persist/settings.h"
#include "program/options.h"

namespace {

const std::string MARKER = "<!-- settings -->";
const std::string OPTIONSMARKER = "<!-- options -->";

// Markdown takes these as markup (2^k-1 would start a superscript).
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (std::string_view("\\`*_^~[]<>#|$@").find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
    return out;
}

std::string settingslist() {
    std::string out;
    for (int i = 0; i < quorl::PARAMFIELDS; ++i) {
        const quorl::Setting& s = quorl::setting(i);
        out += "**" + std::string(s.name) + "** (" + escaped(quorl::rangetext(i)) + "; default " +
               escaped(quorl::initialtext(i)) + ")\n:   " + escaped(s.meaning) + "\n\n";
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: settingsdoc SOURCE.md OUTPUT.md\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "settingsdoc: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::string source = argv[1];
    std::string program = source.substr(source.find_last_of('/') + 1);
    program = program.substr(0, program.find('.'));
    unsigned taker = program == "quorl"            ? unsigned{quorl::WINDOW}
                     : program == "quorl-headless" ? unsigned{quorl::HEADLESS}
                     : program == "quorl-sweep"    ? unsigned{quorl::SWEEP}
                                                   : 0u;
    // quorl-sweep has no settings of its own.
    const int settingsmarkers = taker == quorl::SWEEP ? 0 : 1;
    std::ostringstream page;
    std::string line;
    int markers = 0;
    while (std::getline(in, line)) {
        if (line == MARKER) {
            page << settingslist();
            ++markers;
        } else if (line == OPTIONSMARKER && taker) {
            page << (taker == quorl::SWEEP ? quorl::sweepoptionsmanual() : quorl::optionsmanual(taker));
        } else {
            page << line << "\n";
        }
    }
    if (markers != settingsmarkers) {
        std::cerr << "settingsdoc: " << argv[1] << " must hold the line " << MARKER << " " << settingsmarkers
                  << " times, not " << markers << "\n";
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << page.str();
    out.close();
    if (!out) {
        std::cerr << "settingsdoc: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
