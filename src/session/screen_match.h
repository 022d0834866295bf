#pragma once
// The prompt questions asked of the board's screen instead of the current
// line: does the text stand in the cursor's row, or anywhere on the screen,
// whatever colour codes and cursor moves drew it there. As the current line
// is emptied when a wait starts or an answer is given, the screen is "seen":
// from then on only rows the board has written since count (and a row the
// cursor moves into), so a menu still standing from before does not satisfy
// the next wait for it.
//
// Each row's texts are found by the same automaton as the line's, over the
// row in capitals, and only for rows that changed: a pass costs the rows the
// board wrote, never the whole screen.
#include "session/board_screen.h"
#include "session/line_buffer.h"
#include "session/prompt_set.h"

#include <array>

namespace nrover {

class ScreenMatch {
public:
    // Takes the rows the board changed in this pass.
    void update(BoardScreen& screen, BoardScreen::RowMask changed, const PromptSet& texts);
    // Counts nothing that stands now; rows count again once the board writes
    // them. The cursor's row counts again only once the cursor has left it:
    // what changes there meanwhile is the echo of what was typed into it.
    void clear() {
        fresh_ = 0;
        seenRow_ = cursorRow_;
    }
    // For cursorRow and onScreen questions; false for the line's.
    bool holds(PromptQuestion question) const;

private:
    std::array<PromptAutomaton::Mask, BoardScreen::rows> rowTexts_{};
    BoardScreen::RowMask fresh_ = 0;
    int cursorRow_ = 1;
    int seenRow_ = 0; // the cursor's row at the last clear, while the cursor stays there
};

} // namespace nrover
