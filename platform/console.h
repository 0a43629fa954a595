// The 80x25 text console: cells with colours, a cursor, and the two ways of
// printing (ordinary print, where "\n" starts a new line, and colour print,
// where "\r" and "\n" act one at a time).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quorl {

struct Console {
    static constexpr int COLS = 80;
    static constexpr int ROWS = 25;
    static constexpr uint8_t NORMAL = 7;

    struct Cell {
        char ch = ' ';
        uint8_t color = NORMAL;
    };
    Cell cells[ROWS][COLS];
    int row = 0;
    int col = 0;
    uint8_t textcolor = NORMAL;
    // Counts every change, so a display knows when to redraw.
    uint32_t changes = 0;

    void clear();
    // Ordinary print: "\n" is a new line, in the ordinary colour.
    void print(std::string_view text);
    // Colour print in textcolor: "\r" returns, "\n" goes down one row.
    void cprint(std::string_view text);
    void put(char ch, uint8_t color, bool newlinereturns);
    // Moves the cursor back one cell and blanks it (for word input).
    void rubout();

    // The 25 rows, each with trailing blanks removed, ended by "\n".
    std::string text() const;

  private:
    void linefeed();
    void write(std::string_view text, uint8_t color, bool newlinereturns);
};

}  // namespace quorl
