/*
 * Copies the masked rows of the board's screen to the program's, joining neighbouring cells of
 * equal colours into one write and restoring the colours at the end.
 */
#include "screen/board_view.h"

#include "platform/text_screen.h"

#include <string>

namespace nrover {

void paintBoardRows(TextScreen& screen, const BoardScreen& board, BoardScreen::RowMask rows) {
    const int ownFg = screen.foreground();
    const int ownBg = screen.background();
    for (int row = 1; row <= BoardScreen::rows; ++row) {
        // Bit 0 stands for row 1, so a mask of 5 paints rows 1 and 3.
        if ((rows >> (row - 1) & 1) == 0) continue;
        // Runs of one colour pair are written at once.
        int col = 1;
        while (col <= BoardScreen::cols) {
            const BoardScreen::Cell first = board.cell(row, col);
            const int fg = first.fg < 0 ? ownFg : first.fg;
            const int bg = first.bg < 0 ? ownBg : first.bg;
            std::string run(1, static_cast<char>(first.byte));
            int next = col + 1;
            for (; next <= BoardScreen::cols; ++next) {
                const BoardScreen::Cell c = board.cell(row, next);
                // Colours are compared after the defaults are filled in, so an uncoloured cell
                // joins a run that names the same colours outright.
                if ((c.fg < 0 ? ownFg : c.fg) != fg || (c.bg < 0 ? ownBg : c.bg) != bg) break;
                run += static_cast<char>(c.byte);
            }
            screen.setColors(fg, bg);
            screen.writeAt(row, col, run);
            col = next;
        }
    }
    screen.setColors(ownFg, ownBg);
    const BoardScreen::Position at = board.cursor();
    screen.moveTo(at.row, at.col);
}

} // namespace nrover
