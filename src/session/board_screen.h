#pragma once
// The board's screen as an ANSI terminal of 80 columns and 25 rows would show
// it, fed with every byte the board sends: colour codes, cursor moves, clears
// and scrolling are carried out, and what stands in each cell can be read back
// as a code-page-437 byte with its colours. The terminal emulation is
// libvterm's. Whatever arrives, the screen stays 80x25 and keeps no
// scrollback, so its memory never grows.
//
// The bytes are code page 437, not UTF-8: each byte from 128 up is handed to
// the emulator as a character of its own, so no byte ever starts an 8-bit
// control sequence, and reads back as the same byte.
//
// Some sequences ask the terminal a question (where the cursor is, what kind
// of terminal it is). The answers are kept until taken, a few at most, and
// only these two kinds: the cursor's position and a plain ANSI terminal's
// attributes.
#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace nrover {

class BoardScreen {
public:
    static constexpr int rows = 25;
    static constexpr int cols = 80;
    // A plain ANSI terminal's answer to "what are you" (ESC [ c).
    static constexpr std::string_view attributesAnswer = "\x1b[?1;0c";
    // Answers kept between two takes; a board that asks more often gets no more.
    static constexpr int maxAnswers = 8;

    // Bit r-1 for row r.
    using RowMask = std::uint32_t;
    static constexpr RowMask allRows = (RowMask{1} << rows) - 1;
    // Bit c-1 for column c of each row.
    using CellMask = std::array<std::bitset<cols>, rows>;

    struct Cell {
        std::uint8_t byte = ' ';
        // Colours 0-15 in the PC's order; -1: the terminal's default.
        int fg = -1;
        int bg = -1;
    };
    struct Position {
        int row = 1; // 1 to rows
        int col = 1; // 1 to cols
    };

    BoardScreen();
    ~BoardScreen();
    BoardScreen(const BoardScreen&) = delete;
    BoardScreen& operator=(const BoardScreen&) = delete;

    // A blank screen with the cursor at the top left, as at a call's start.
    void reset();
    void feed(std::string_view bytes);

    Cell cell(int row, int col) const;
    Position cursor() const;
    // The row's 80 bytes, blanks included.
    std::string rowText(int row) const;
    // The rows changed since the last take.
    RowMask takeChanged();
    // The cells erased, or moved by a scroll or an insertion, since the last
    // take; a character printed over a cell is not among them.
    CellMask takeErased();
    // The rows the cursor stood in since the last take, its row now included.
    RowMask takeVisited();
    // The answers to the board's questions since the last take, in order.
    std::string takeAnswers();

private:
    struct Terminal;
    std::unique_ptr<Terminal> terminal_;
};

} // namespace nrover
