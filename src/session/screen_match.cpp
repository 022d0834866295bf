#include "session/screen_match.h"

#include "platform/text.h"

namespace nrover {

void ScreenMatch::update(BoardScreen& screen, BoardScreen::RowMask changed,
                         const PromptSet& texts) {
    for (int row = 1; row <= BoardScreen::rows; ++row) {
        if ((changed >> (row - 1) & 1) == 0) continue;
        PromptAutomaton::Mask seen = 0;
        texts.automaton().feed(PromptAutomaton::start, upperCase(screen.rowText(row)), seen);
        rowTexts_[static_cast<std::size_t>(row - 1)] = seen;
    }
    // A cursor that moves into another row (the next field of a form drawn
    // at once) makes that row count again.
    const int row = screen.cursor().row;
    const BoardScreen::RowMask visited = screen.takeVisited();
    if (row != cursorRow_) changed |= BoardScreen::RowMask{1} << (row - 1);
    if (seenRow_ != 0 && (visited & ~(BoardScreen::RowMask{1} << (seenRow_ - 1))) != 0)
        seenRow_ = 0;
    cursorRow_ = row;
    if (seenRow_ != 0) changed &= ~(BoardScreen::RowMask{1} << (seenRow_ - 1));
    fresh_ |= changed;
}

bool ScreenMatch::holds(PromptQuestion question) const {
    const PromptAutomaton::Mask bit = PromptAutomaton::Mask{1} << promptIndex(question.id);
    switch (question.test) {
    case PromptTest::cursorRow: {
        const int r = cursorRow_ - 1;
        return (fresh_ >> r & 1) != 0 && (rowTexts_[static_cast<std::size_t>(r)] & bit) != 0;
    }
    case PromptTest::onScreen:
        for (int r = 0; r < BoardScreen::rows; ++r)
            if ((fresh_ >> r & 1) != 0 && (rowTexts_[static_cast<std::size_t>(r)] & bit) != 0)
                return true;
        return false;
    default:
        return false;
    }
}

} // namespace nrover
