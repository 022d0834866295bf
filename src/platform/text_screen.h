#pragma once
// The 25x80 text screen as a model of cells: a code-page-437 byte and a colour
// attribute each, a cursor, and the colours in effect. The model is the truth;
// a backend shows it on a terminal in present(). Rows and columns count from 1.
// Every write clamps to the screen; writing on row 25 never scrolls.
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

class TextScreen {
public:
    virtual ~TextScreen() = default;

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
    // The characters of one row, 80 bytes.
    std::string rowText(int row) const;
    // A readable picture of the whole screen, for test failures.
    std::string dump() const;
    bool sameCells(const TextScreen& other) const;

    // Shows the model on the user's terminal now; the model-only screen does nothing.
    // Called whenever the program goes idle or is about to block.
    virtual void present() {}
    // Like present(), but at most about 60 times a second: for loops kept too busy
    // to go idle. A change it leaves out is shown by the next present().
    virtual void presentIfDue() { present(); }
    // Whether the model is shown on a terminal at all. One that is not (the
    // model-only screen, a run without a terminal) needs no clock kept ticking.
    virtual bool drawn() const { return false; }
    // Whether presentIfDue() would draw now. Fields that change on every pass
    // of a wait are written only when it is, or before the wait blocks; on the
    // model-only screen every pass is a frame.
    virtual bool frameDue() { return true; }
    // A line of what the program says (activity, pop-up, report) for a run
    // without a screen; a screen that draws ignores it.
    virtual void note(std::string_view /*line*/) {}

private:
    void scrollUp();
    void lineFeed();
    // Where a row's cells are kept: rows 1-24 scroll by moving which stored
    // row comes first, so a terminal view that scrolls every line moves no cells.
    Cell* rowCells(int row) { return cells_.data() + storedRow(row) * screenCols; }
    const Cell* rowCells(int row) const { return cells_.data() + storedRow(row) * screenCols; }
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
