/*
 * Pairs a list of texts with an automaton over them, either its own or the program's shared one.
 */
#include "session/prompt_set.h"

#include "session/prompt_registry.h"

namespace nrover {

PromptSet::PromptSet(std::vector<std::string> texts) : texts_(std::move(texts)) {
    // The views read the member, as the parameter has already been moved from.
    const std::vector<std::string_view> views(texts_.begin(), texts_.end());
    own_ = std::make_unique<PromptAutomaton>(views);
    automaton_ = own_.get();
}

PromptSet::PromptSet(Program) : automaton_(&PromptAutomaton::program()) {
    for (const PromptEntry& entry : promptRegistry)
        texts_.emplace_back(entry.text);
}

const PromptSet& PromptSet::program() {
    static const PromptSet set{Program{}};
    return set;
}

} // namespace nrover
