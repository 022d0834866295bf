#pragma once
// One automaton for a fixed set of texts (Aho-Corasick): fed a line byte by
// byte, it tells which of the texts the line holds so far, at one table
// lookup per byte, whatever the line's length. It never changes once built;
// the program's, built from the prompt registry, is shared by every line
// buffer.
//
// Most of a line is in no text. While the automaton stands at its start it
// skips, with independent lookups rather than its chain of dependent ones, to
// the next place where a text can begin: a byte that begins one followed by
// a byte that can come second (or the end of what was fed). Nothing a text
// needs is skipped, so the answers are those of feeding every byte.
#include <array>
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
    // Its cells point at one another: it stays where it was built.
    PromptAutomaton(const PromptAutomaton&) = delete;
    PromptAutomaton& operator=(const PromptAutomaton&) = delete;

    // The program's: every text of the prompt registry, bit i for the entry
    // with index i. Built the first time it is asked for (when the run's line
    // buffer is made, at start-up) and never again.
    static const PromptAutomaton& program();

    // Feeds text from state on; the bits of every text that ends within it are
    // added to seen. Returns the state after the last byte.
    State feed(State state, std::string_view text, Mask& seen) const {
        // From one byte to the next the walk is a single load: the cell of the
        // row and the byte's class holds the next row itself; the class and
        // the texts that end are looked up beside it.
        const Cell* const root = cells_.data();
        const Cell* row = root + state * classes_;
        const auto* p = reinterpret_cast<const unsigned char*>(text.data());
        const auto* const end = p + text.size();
        Mask found = 0;
        while (p != end) {
            if (row == root && (p = nextStart(p, end)) == end) break;
            const Cell& cell = row[classOf_[*p++]];
            row = cell.next;
            found |= cell.ends;
        }
        seen |= found;
        return static_cast<State>(static_cast<std::size_t>(row - cells_.data()) / classes_);
    }

    // The texts that end where the state stands: those the text fed so far
    // ends with.
    Mask endingAt(State state) const { return endsAt_[state]; }

private:
    // The first place from p on where a text can begin, or end.
    const unsigned char* nextStart(const unsigned char* p, const unsigned char* end) const {
        for (; end - p >= 2; ++p) {
            const unsigned pair = static_cast<unsigned>(p[0]) << 8 | p[1];
            if (pairs_[pair >> 6] >> (pair & 63) & 1) return p;
        }
        return p != end && begins_[*p] ? p : end;
    }

    // Per state and class: the next state's row, and the texts that end there.
    struct Cell {
        const Cell* next;
        Mask ends;
    };

    // Each byte that some text holds has a class of its own; all others share one.
    std::array<std::uint8_t, 256> classOf_{};
    std::size_t classes_ = 0;
    std::vector<Cell> cells_;        // state by state, classes_ cells each
    std::vector<Mask> endsAt_;       // per state: the texts that end there, by suffix too
    std::array<bool, 256> begins_{}; // the bytes that begin a text
    std::array<std::uint64_t, 65536 / 64> pairs_{}; // the two bytes a text can begin with
};

} // namespace nrover
