#pragma once
// The 25x80 text screen as a value: cells of a code-page-437 byte and a colour
// attribute each, a cursor, the colours in effect and the scrolling area
// (rows 1-24). The model is the truth; a Display shows it, and two frames
// compare with ==. Rows and columns count from 1. Every write clamps to the
// screen; writing on row 25 never scrolls.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace nrover {

inline constexpr int screenRows = 25;
inline constexpr int screenCols = 80;

struct Cell {
    std::uint8_t ch = ' ';
    std::uint8_t fg = 7;
    std::uint8_t bg = 0;
    bool operator==(const Cell&) const = default;
};

struct CursorPos {
    int row = 1;
    int col = 1;
    bool operator==(const CursorPos&) const = default;
};

class ScreenModel {
public:
    void setColors(int fg, int bg);
    int foreground() const { return fg_; }
    int background() const { return bg_; }

    void moveTo(int row, int col);
    CursorPos cursor() const { return cursor_; }
    void setCursorVisible(bool visible) { cursorVisible_ = visible; }
    bool cursorVisible() const { return cursorVisible_; }

    // Fills every cell with a blank in the current colours; cursor to 1,1.
    void clear();
    // Writes the bytes as glyphs from the cursor on, in the current colours.
    // The cursor ends after the last byte; bytes past column 80 are dropped.
    void write(std::string_view bytes);
    void writeAt(int row, int col, std::string_view bytes);
    // Teletype output for the terminal view: CR to column 1 of the next row,
    // TAB to the next column 8n+1, VT home, 28-31 right/left/up/down, wrap
    // after column 80, rows 1-24 scroll. Every other byte is a glyph.
    void teletype(std::uint8_t byte);
    // The same for each byte in turn.
    void teletype(std::string_view bytes);

    const Cell& cell(int row, int col) const;
    // The 80 cells of one row (1-25), in column order.
    const Cell* rowCells(int row) const { return cells_.data() + storedRow(row) * screenCols; }
    // The characters of one row, 80 bytes.
    std::string rowText(int row) const;
    // A readable picture of the whole screen (rows, cursor, colours), for test failures.
    std::string dump() const;
    // Whether every cell reads the same; == also compares cursor and colours.
    bool sameCells(const ScreenModel& other) const;
    bool operator==(const ScreenModel& other) const;

private:
    void scrollUp();
    void lineFeed();
    // Where a row's cells are kept: rows 1-24 scroll by moving which stored
    // row comes first, so a terminal view that scrolls every line moves no cells.
    Cell* rowCells(int row) { return cells_.data() + storedRow(row) * screenCols; }
    int storedRow(int row) const {
        return row > scrollRows ? row - 1 : (row - 1 + firstRow_) % scrollRows;
    }

    static constexpr int scrollRows = 24;
    std::array<Cell, screenRows * screenCols> cells_{};
    int firstRow_ = 0; // the stored row that is row 1
    CursorPos cursor_{};
    bool cursorVisible_ = true;
    int fg_ = 7;
    int bg_ = 0;
};

} // namespace nrover
