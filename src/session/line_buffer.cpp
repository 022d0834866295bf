#include "session/line_buffer.h"

namespace nrover {

void LineBuffer::append(std::string_view text) {
    text_.append(text);
    state_ = automaton_->feed(state_, text, seen_);
    dropMiddle();
}

// Lets the end grow to twice what is kept before cutting it back, so that the
// cost of the cut is spread over the characters appended since the last one.
void LineBuffer::dropMiddle() {
    if (text_.size() <= keptHead + 2 * keptTail) return;
    const std::size_t cut = text_.size() - keptHead - keptTail;
    text_.erase(keptHead, cut);
    dropped_ += cut;
}

void LineBuffer::clear() {
    text_.clear();
    dropped_ = 0;
    state_ = PromptAutomaton::start;
    seen_ = 0;
}

void LineBuffer::use(const PromptSet& set) {
    set_ = &set;
    automaton_ = &set.automaton();
    clear();
}

bool LineBuffer::startsAtSecond(PromptId id) const {
    const std::string_view title = set_->text(promptIndex(id));
    return text_.size() > title.size() && std::string_view(text_).substr(1, title.size()) == title;
}

bool LineBuffer::startsAfterBlanks(PromptId id) const {
    if (!contains(id)) return false;
    const std::size_t start = text_.find_first_not_of(' ');
    // Blanks all through the kept head: what followed them was dropped unseen.
    if (start == std::string::npos || (dropped_ > 0 && start >= keptHead)) return false;
    return std::string_view(text_).substr(start).starts_with(set_->text(promptIndex(id)));
}

bool LineBuffer::holds(PromptQuestion question) const {
    switch (question.test) {
    case PromptTest::contains:
        return contains(question.id);
    case PromptTest::endsWith:
        return endsWith(question.id);
    case PromptTest::startsAtSecond:
        return startsAtSecond(question.id);
    case PromptTest::startsAfterBlanks:
        return startsAfterBlanks(question.id);
    case PromptTest::cursorRow:
    case PromptTest::onScreen:
        return false; // the screen's questions, not the line's
    }
    return false;
}

std::size_t LineBuffer::firstOf(std::span<const PromptQuestion> questions) const {
    for (std::size_t i = 0; i < questions.size(); ++i)
        if (holds(questions[i])) return i;
    return questions.size();
}

} // namespace nrover
