#include "platform/console.h"

#include <cstring>

namespace quorl {

namespace {

const struct BlankRow { Console::Cell cells[Console::COLS]; } blankrow{};

const struct BlankScreen { Console::Cell cells[Console::ROWS][Console::COLS]; } blankscreen{};

}  // namespace

void Console::clear() {
    std::memcpy(cells, blankscreen.cells, sizeof cells);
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

namespace {

// The characters put() gives a meaning of their own, all below a space;
// every other one is a cell.
constexpr uint32_t SPECIAL = 1u << '\n' | 1u << '\r' | 1u << '\t' | 1u << '\b' | 1u << '\a';
constexpr bool isplain(char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return c >= 32 || (SPECIAL >> c & 1) == 0;
}

}  // namespace

void Console::write(std::string_view text, uint8_t color, bool newlinereturns) {
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        // A run of plain characters that fits in the row goes in at once,
        // as put() would place them one by one.
        const size_t room = col < COLS ? static_cast<size_t>(COLS - col) : 0;
        const size_t most = n - i < room ? n - i : room;
        Cell* cell = &cells[row][col < COLS ? col : 0];
        size_t run = 0;
        for (; run < most && isplain(text[i + run]); ++run) cell[run] = Cell{text[i + run], color};
        if (run == 0) {
            put(text[i++], color, newlinereturns);
            continue;
        }
        col += static_cast<int>(run);
        changes += static_cast<uint32_t>(run);
        i += run;
    }
}

void Console::print(std::string_view text) { write(text, NORMAL, true); }

void Console::cprint(std::string_view text) { write(text, textcolor, false); }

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
