#include "platform/console.h"

#include <cstring>

namespace quorl {

namespace {

const struct BlankRow {
    Console::Cell cells[Console::COLS];
} blankrow{};

}  // namespace

void Console::clear() {
    for (auto& r : cells) std::memcpy(r, blankrow.cells, sizeof r);
    row = 0;
    col = 0;
    ++changes;
}

void Console::linefeed() {
    if (row < ROWS - 1) {
        ++row;
        return;
    }
    // The rows lie one after another: the scroll is one move.
    std::memmove(cells[0], cells[1], sizeof cells - sizeof cells[0]);
    std::memcpy(cells[ROWS - 1], blankrow.cells, sizeof cells[ROWS - 1]);
}

void Console::put(char ch, uint8_t color, bool newlinereturns) {
    ++changes;
    switch (ch) {
    case '\n':
        if (newlinereturns) col = 0;
        linefeed();
        return;
    case '\r':
        col = 0;
        return;
    case '\t':
        do {
            put(' ', color, newlinereturns);
        } while (col % 8 != 0);
        return;
    case '\b':
        if (col > 0) --col;
        return;
    case '\a':
        return;
    default:
        break;
    }
    if (col >= COLS) {
        col = 0;
        linefeed();
    }
    cells[row][col] = Cell{ch, color};
    ++col;
}

void Console::print(std::string_view text) {
    for (char ch : text) put(ch, NORMAL, true);
}

void Console::cprint(std::string_view text) {
    for (char ch : text) put(ch, textcolor, false);
}

void Console::rubout() {
    if (col == 0) return;
    --col;
    cells[row][col] = Cell{};
    ++changes;
}

std::string Console::text() const {
    std::string out;
    for (const auto& r : cells) {
        int end = COLS;
        while (end > 0 && r[end - 1].ch == ' ') --end;
        for (int c = 0; c < end; ++c) out += r[c].ch;
        out += '\n';
    }
    return out;
}

}  // namespace quorl
