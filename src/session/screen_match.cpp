/*
 * Tells whether a prompt stands on the board's screen and still waits for an answer. Each update
 * refreshes the masks and capitals of changed rows, drops answers whose text was overwritten, and
 * then decides which rows are fresh. holds needs a fresh row that contains the text and has no
 * answer recorded for it; answered records one, which keeps that text quiet until update drops the
 * record. Rows count from 1, their bits and array places from 0.
 */
#include "session/screen_match.h"

#include "platform/text.h"

#include <algorithm>
#include <string_view>

namespace nrover {

namespace {
PromptAutomaton::Mask bitOf(PromptQuestion question) {
    return PromptAutomaton::Mask{1} << promptIndex(question.id);
}
} // namespace

void ScreenMatch::update(BoardScreen& screen, BoardScreen::RowMask changed,
                         const PromptSet& texts) {
    for (int row = 1; row <= BoardScreen::rows; ++row) {
        if ((changed >> (row - 1) & 1) == 0) continue;
        auto& upper = upperRows_[static_cast<std::size_t>(row - 1)];
        upper = upperCase(screen.rowText(row));
        PromptAutomaton::Mask seen = 0;
        // Each row is scanned from the start state, so a text broken across two rows is not found.
        texts.automaton().feed(PromptAutomaton::start, upper, seen);
        rowTexts_[static_cast<std::size_t>(row - 1)] = seen;
    }
    // The board asks again when it erases an answered text or prints other
    // characters over it; printed again as it stood (a lightbar moving its
    // bar, a prompt in another colour) it asks nothing new.
    const BoardScreen::CellMask erased = screen.takeErased();
    // This compares with upperRows_, so it has to follow the loop that refreshes them.
    std::erase_if(answered_, [&](const AnsweredText& a) {
        const auto r = static_cast<std::size_t>(a.row - 1);
        return (erased[r] & a.cells).any() ||
               std::string_view(upperRows_[r]).substr(a.first, a.shown.size()) != a.shown;
    });
    // A cursor that moves into another row (the next field of a form drawn
    // at once) makes that row count again.
    texts_ = &texts;
    const int row = screen.cursor().row;
    cursorCol_ = screen.cursor().col;
    const BoardScreen::RowMask visited = screen.takeVisited();
    if (row != cursorRow_) changed |= BoardScreen::RowMask{1} << (row - 1);
    // With seenRow_ at 5, a visited row 7 releases it even when the cursor is back in row 5 by
    // now.
    if (seenRow_ != 0 && (visited & ~(BoardScreen::RowMask{1} << (seenRow_ - 1))) != 0)
        seenRow_ = 0;
    cursorRow_ = row;
    // Comes after the release above, so that a released row's changes from this same pass count.
    if (seenRow_ != 0) changed &= ~(BoardScreen::RowMask{1} << (seenRow_ - 1));
    fresh_ |= changed;
}

bool ScreenMatch::holdsIn(int row, PromptAutomaton::Mask bit) const {
    if ((fresh_ >> (row - 1) & 1) == 0 || (rowTexts_[static_cast<std::size_t>(row - 1)] & bit) == 0)
        return false;
    // Only this text is silenced; another text in the same row can still hold.
    return std::none_of(answered_.begin(), answered_.end(),
                        [&](const AnsweredText& a) { return a.row == row && a.text == bit; });
}

bool ScreenMatch::beforeCursor(PromptQuestion question) const {
    if (!texts_) return false;
    const std::string text = upperCase(texts_->text(promptIndex(question.id)));
    const std::string& upper = upperRows_[static_cast<std::size_t>(cursorRow_ - 1)];
    // With the cursor in column 5 only the first 4 characters are searched, so the text must end
    // left of the cursor.
    return std::string_view(upper).substr(0, static_cast<std::size_t>(cursorCol_ - 1)).find(text) !=
           std::string_view::npos;
}

void ScreenMatch::answered(PromptQuestion question, const PromptSet& texts) {
    if (!asksScreen(question.test)) return;
    const PromptAutomaton::Mask bit = bitOf(question);
    const std::string text = upperCase(texts.text(promptIndex(question.id)));
    auto mark = [&](int row) {
        const std::string& upper = upperRows_[static_cast<std::size_t>(row - 1)];
        std::size_t first = upper.find(text);
        // The span runs over all occurrences: "NO" in "NO NO" gives first 0 and end 5, the gap
        // included.
        std::size_t end =
            first == std::string::npos ? upper.size() : upper.rfind(text) + text.size();
        if (first == std::string::npos) first = 0; // not as written: the whole row stands for it
        end = std::min<std::size_t>(end, BoardScreen::cols);
        std::bitset<BoardScreen::cols> cells;
        for (std::size_t c = first; c < end; ++c)
            cells.set(c);
        answered_.push_back({row, bit, cells, first, upper.substr(first, end - first)});
    };
    if (question.test == PromptTest::cursorRow) {
        if (holds(question)) mark(cursorRow_);
        return;
    }
    // Every row where the text holds is marked, or a second copy would ask again at once.
    for (int row = 1; row <= BoardScreen::rows; ++row)
        if (holdsIn(row, bit)) mark(row);
}

bool ScreenMatch::holds(PromptQuestion question) const {
    const PromptAutomaton::Mask bit = bitOf(question);
    switch (question.test) {
    case PromptTest::cursorRow:
        return holdsIn(cursorRow_, bit) && beforeCursor(question);
    case PromptTest::onScreen:
        for (int row = 1; row <= BoardScreen::rows; ++row)
            if (holdsIn(row, bit)) return true;
        return false;
    default:
        return false;
    }
}

} // namespace nrover
