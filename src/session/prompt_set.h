#pragma once
// The texts one call looks for in the current line and on the board's screen,
// each at its place, with the automaton built from them. The program's own
// set is the prompt registry's; a dialect brings a set of its own, where the
// registry's places hold its texts and its own answers' texts follow them.
#include "session/prompt_automaton.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace nrover {

class PromptSet {
public:
    static constexpr std::size_t maxTexts = 64; // one bit each in a mask

    // texts.size() from 1 to maxTexts, none empty.
    explicit PromptSet(std::vector<std::string> texts);
    PromptSet(const PromptSet&) = delete;
    PromptSet& operator=(const PromptSet&) = delete;

    // The registry's texts, on the program's automaton.
    static const PromptSet& program();

    std::string_view text(std::size_t index) const { return texts_[index]; }
    std::size_t size() const { return texts_.size(); }
    const PromptAutomaton& automaton() const { return *automaton_; }

private:
    struct Program {};
    explicit PromptSet(Program);

    std::vector<std::string> texts_;
    std::unique_ptr<PromptAutomaton> own_;
    const PromptAutomaton* automaton_ = nullptr;
};

} // namespace nrover
