#pragma once
// The prompt questions asked of the board's screen instead of the current
// line: does the text stand in the cursor's row before the cursor, as a
// prompt stands before its field, or anywhere on the screen, whatever colour
// codes and cursor moves drew it there. (A lightbar's cursor rests on the
// item's first letter: an item named like a prompt does not ask.) As the current line
// is emptied when a wait starts or an answer is given, the screen is "seen":
// from then on only rows the board has written since count (and a row the
// cursor moves into), so a menu still standing from before does not satisfy
// the next wait for it.
//
// An answer is given once for the text it answers, where that text stands.
// A screen arrives in pieces: the cursor goes on to the next field of a form
// still being drawn and comes back, the rest of the row is drawn, what was
// typed is echoed behind the prompt, a lightbar moves its bar over its items.
// None of that asks again. The board asks again when it erases the text's
// cells (a form cleared and drawn anew, a row scrolled) or prints other
// characters there, as a user sees the question asked again.
//
// Each row's texts are found by the same automaton as the line's, over the
// row in capitals, and only for rows that changed: a pass costs the rows the
// board wrote, never the whole screen.
#include "session/board_screen.h"
#include "session/line_buffer.h"
#include "session/prompt_set.h"

#include <array>
#include <bitset>
#include <string>
#include <vector>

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
    // Forgets the screen and the answers given, as at a call's start.
    void reset() { *this = ScreenMatch(); }
    // The question, a cursorRow or onScreen one, was answered where it holds
    // now; it does not hold there again until the board writes over its text.
    void answered(PromptQuestion question, const PromptSet& texts);
    // For cursorRow and onScreen questions; false for the line's.
    bool holds(PromptQuestion question) const;

private:
    // Where an answered text stood: its row, the cells from its first to the
    // end of its last occurrence there, and what they showed, in capitals.
    struct AnsweredText {
        int row;
        PromptAutomaton::Mask text;
        std::bitset<BoardScreen::cols> cells;
        std::size_t first;
        std::string shown;
    };

    bool holdsIn(int row, PromptAutomaton::Mask bit) const;
    bool beforeCursor(PromptQuestion question) const;

    std::array<PromptAutomaton::Mask, BoardScreen::rows> rowTexts_{};
    std::array<std::string, BoardScreen::rows> upperRows_{};
    std::vector<AnsweredText> answered_;
    const PromptSet* texts_ = nullptr; // of the last update
    BoardScreen::RowMask fresh_ = 0;
    int cursorRow_ = 1;
    int cursorCol_ = 1;
    int seenRow_ = 0; // the cursor's row at the last clear, while the cursor stays there
};

} // namespace nrover
