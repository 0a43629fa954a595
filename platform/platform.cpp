#include "platform/platform.h"

#include <cerrno>
#include <cstdio>

namespace quorl {

void Platform::initgraph(int driver, int mode) {
    setmode(surface, driver, mode);
    up_ = true;
    textmode_ = false;
    printedingraphics_ = false;
    screenchanged();
}

void Platform::setgraphmode(int mode) {
    setmode(surface, surface.driver, mode);
    textmode_ = false;
    printedingraphics_ = false;
    screenchanged();
}

void Platform::restorecrtmode() {
    if (textmode_) return;
    textmode_ = true;
    // A real mode switch clears the text screen; keep what was printed while
    // the graphics screen hid it, so a message printed then is still read.
    if (!printedingraphics_) console.clear();
    printedingraphics_ = false;
    console.textcolor = Console::NORMAL;
    screenchanged();
}

void Platform::closegraph() {
    if (!up_) return;
    beforeclose();
    up_ = false;
    textmode_ = true;
    screenchanged();
}

void Platform::clrscr() {
    if (up_) console.clear();
}

void Platform::print(std::string_view text) {
    if (!up_) {
        writestdout(text);
        return;
    }
    if (!textmode_) printedingraphics_ = true;
    console.print(text);
}

void Platform::cprint(uint8_t color, std::string_view text) {
    if (!up_) {
        writestdout(text);
        return;
    }
    if (!textmode_) printedingraphics_ = true;
    console.textcolor = color;
    console.cprint(text);
}

void Platform::writestdout(std::string_view text) {
    if ((std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) && !stdouterror_)
        stdouterror_ = errno ? errno : EIO;
}

WordResult Platform::readword(std::string& word, size_t maxlen) {
    textwait();
    word.clear();
    bool toolong = false;
    std::string line;
    for (;;) {
        int k = getch();
        if (k == 0) {  // extended keys have no place in a word
            getch();
            continue;
        }
        if (k == 27) {
            print("\n");
            return WordResult::Cancelled;
        }
        if (k == 8) {
            // What is erased makes room again; the refused characters were
            // never shown, so what stands on the screen is what is taken.
            toolong = false;
            if (!line.empty()) {
                line.pop_back();
                if (up_) console.rubout();
            }
            continue;
        }
        if (k == 13 || k == 10) {
            print("\n");
            size_t b = line.find_first_not_of(" \t");
            if (b == std::string::npos) {
                line.clear();
                continue;  // empty lines are skipped
            }
            size_t e = line.find_first_of(" \t", b);
            word = line.substr(b, e == std::string::npos ? std::string::npos : e - b);
            return toolong ? WordResult::TooLong : WordResult::Ok;
        }
        if (k < 32 && k != 9) continue;
        if (line.size() >= maxlen) {
            toolong = true;
            continue;
        }
        line += static_cast<char>(k);
        char c = static_cast<char>(k == 9 ? ' ' : k);
        print(std::string_view(&c, 1));
    }
}

}  // namespace quorl
