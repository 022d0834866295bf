#pragma once
// The terminal view ("+"): the board's screen shown as it stands, cell by
// cell with its colours, and the cursor where the board left it. Text the
// board sends without colours shows in the colours in effect, as the view has
// always shown it.
#include "session/board_screen.h"

namespace nrover {

class TextScreen;

// Paints the given rows of the board's screen onto the same rows of the
// program's screen, then puts the cursor at the board's cursor. The colours
// in effect stay as they were.
void paintBoardRows(TextScreen& screen, const BoardScreen& board, BoardScreen::RowMask rows);

} // namespace nrover
