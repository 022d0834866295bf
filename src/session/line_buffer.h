#pragma once
// The current line as prompts are matched against it. It only ever grows by
// appended characters or is emptied, so the question whether it holds a text
// is answered from matcher state carried across appends: a board that sends a
// megabyte without a CR costs time in proportion to its bytes. The texts are
// the prompt registry's, all known from the start, so every appended byte
// costs one automaton step and every question is a lookup.
//
// Memory is bounded whatever arrives: of a long line only its start and its
// end are kept (the middle is dropped), which is all that the tests on the
// line look at. The answers stay exact: contains() comes from the automaton,
// which saw every byte; startsAtSecond() looks at the start and endsWith() at
// the end, both far shorter than what is kept; endsWith() comes from the
// automaton too, whose state after the last byte knows which texts end there.
#include "session/prompt_automaton.h"
#include "session/prompt_registry.h"
#include "session/prompt_set.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace nrover {

// One question about the line: where in it the text must stand. The last two
// are asked of the board's screen instead (screen_match.h): the text stands
// in the cursor's row, or anywhere on the screen.
enum class PromptTest {
    contains,
    endsWith,
    startsAtSecond,
    startsAfterBlanks,
    cursorRow,
    onScreen
};

// Whether the question is asked of the board's screen.
constexpr bool asksScreen(PromptTest test) {
    return test == PromptTest::cursorRow || test == PromptTest::onScreen;
}

struct PromptQuestion {
    PromptTest test;
    PromptId id;
    bool operator==(const PromptQuestion&) const = default;
};

class LineBuffer {
public:
    LineBuffer() = default;
    // Looks for the texts of set from now on (and empties the line); the
    // program's set until told otherwise. The set outlives its use here.
    void use(const PromptSet& set);
    const PromptSet& texts() const { return *set_; }

    void append(char c) { append(std::string_view(&c, 1)); }
    void append(std::string_view text);
    void clear();
    // What is kept of the line: all of it while it is short; of a long line its
    // first keptHead characters and at least its last keptTail.
    const std::string& text() const { return text_; }
    // The length of the whole line, the dropped middle included.
    std::size_t size() const { return text_.size() + dropped_; }
    bool empty() const { return size() == 0; }

    static constexpr std::size_t keptHead = 256;
    static constexpr std::size_t keptTail = 4096;

    // The text stands anywhere in the line.
    bool contains(PromptId id) const { return (seen_ >> promptIndex(id) & 1) != 0; }
    // The line ends with the text.
    bool endsWith(PromptId id) const { return (endingNow() >> promptIndex(id) & 1) != 0; }
    // Bit i: the line holds the registry's entry i (seen), or ends with it
    // (endingNow); for asking about many texts at once.
    PromptAutomaton::Mask seen() const { return seen_; }
    PromptAutomaton::Mask endingNow() const { return automaton_->endingAt(state_); }
    // The line, from its second character on, begins with the text.
    bool startsAtSecond(PromptId id) const;
    // The line begins with the text once its leading blanks are passed over
    // (as a modem's result word stands on a line of its own).
    bool startsAfterBlanks(PromptId id) const;
    bool holds(PromptQuestion question) const;
    // The place in questions of the first that holds, tried in their order;
    // questions.size() when none does.
    std::size_t firstOf(std::span<const PromptQuestion> questions) const;

private:
    void dropMiddle();

    const PromptSet* set_ = &PromptSet::program();
    const PromptAutomaton* automaton_ = &set_->automaton();
    std::string text_;
    std::size_t dropped_ = 0; // characters dropped after the first keptHead
    PromptAutomaton::State state_ = PromptAutomaton::start;
    PromptAutomaton::Mask seen_ = 0; // bit i: the registry's entry i is in the line
};

} // namespace nrover
