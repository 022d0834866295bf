#pragma once
// The terminal view ("+"): the board's screen shown as it stands, cell by
// cell with its colours, and the cursor where the board left it. Text the
// board sends without colours shows in the colours in effect, as the view has
// always shown it.
#include "session/board_screen.h"

namespace nrover {

class TextScreen;
struct Run;

// Paints the given rows of the board's screen onto the same rows of the
// program's screen, then puts the cursor at the board's cursor. The colours
// in effect stay as they were.
void paintBoardRows(TextScreen& screen, const BoardScreen& board, BoardScreen::RowMask rows);
// In the terminal view, paints the rows the board changed in this pass and
// those the view has yet to show; otherwise only forgets them.
void showBoardChanges(Run& run, BoardScreen::RowMask changed);
// In the terminal view, paints the whole board screen again (after a pop-up);
// otherwise does nothing.
void redrawBoardView(Run& run);

} // namespace nrover
