#pragma once
// One automaton for a fixed set of texts (Aho-Corasick): fed a line byte by
// byte, it tells which of the texts the line holds so far, at one table
// lookup per byte, whatever the line's length. It never changes once built;
// the program's, built from the prompt registry, is shared by every line
// buffer.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace nrover {

class PromptAutomaton {
public:
    // Bit i stands for texts[i]; hence at most 64 texts, none empty.
    using Mask = std::uint64_t;
    using State = std::uint32_t;
    static constexpr State start = 0;

    explicit PromptAutomaton(std::span<const std::string_view> texts);

    // The program's: every text of the prompt registry, bit i for the entry
    // with index i. Built the first time it is asked for (when the run's line
    // buffer is made, at start-up) and never again.
    static const PromptAutomaton& program();

    // Feeds text from state on; the bits of every text that ends within it are
    // added to seen. Returns the state after the last byte.
    State feed(State state, std::string_view text, Mask& seen) const {
        const std::uint32_t* next = next_.data();
        for (unsigned char c : text) {
            const std::uint32_t to = next[state * 256 + c];
            state = to & nodeMask;
            if (to & endsHere) seen |= endsAt_[state];
        }
        return state;
    }

    // The texts that end where the state stands: those the text fed so far
    // ends with.
    Mask endingAt(State state) const { return endsAt_[state]; }

private:
    // Per state and byte the next state, flagged when some text ends there.
    static constexpr std::uint32_t endsHere = 0x80000000u;
    static constexpr std::uint32_t nodeMask = 0x7fffffffu;

    std::vector<std::uint32_t> next_;
    std::vector<Mask> endsAt_; // per state: the texts that end there, by suffix too
};

} // namespace nrover
