#pragma once
// The current line as prompts are matched against it. It only ever grows by
// appended characters or is emptied, so "contains" is answered from matcher
// state carried across appends: a board that sends a megabyte without a CR
// costs time in proportion to its bytes. A pattern is learnt the first time it
// is asked for; from then on each appended byte costs one automaton step.
//
// Memory is bounded whatever arrives: of a long line only its start and its
// end are kept (the middle is dropped), which is all that the tests on the
// line look at. The answers stay exact: contains() comes from the automaton,
// which saw every byte; startsAtSecond() looks at the start and endsWith() at
// the end, both far shorter than what is kept. Only a pattern learnt while a
// long line is held is looked for in the kept text alone.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nrover {

class LineBuffer {
public:
    LineBuffer();

    void append(char c);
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

    bool contains(std::string_view pattern);
    // For a caller that asks about one list of fixed texts on every pass (the
    // automatic answers): bit i is set when texts[i] occurs in the line. The
    // list is learnt the first time; after that it is recognised by where its
    // views point, without reading the texts again, so they must be texts that
    // never change (literals, constants). At most 64 texts, none empty.
    std::uint64_t containsWhich(std::span<const std::string_view> texts);
    bool endsWith(std::string_view suffix) const;
    // True when the line, from its second character on, begins with title.
    bool startsAtSecond(std::string_view title) const;

private:
    // The pattern's index; a new one is added, and the automaton built for it
    // unless the caller builds once after adding several.
    int learn(std::string_view pattern, bool buildNow = true);
    void build();
    void step(unsigned char c) {
        const std::uint32_t to = next_[state_ * 256 + c];
        state_ = to & nodeMask;
        if (to & endsHere)
            for (std::uint32_t i = endsStart_[state_]; i < endsStart_[state_ + 1]; ++i)
                if (!seen_[ends_[i]]) {
                    seen_[ends_[i]] = 1;
                    ++seenCount_;
                }
    }
    void replay();
    void dropMiddle();

    // The automaton of every pattern learnt: for each state and byte the next
    // state, with a flag when some pattern ends there. One table lookup per byte.
    static constexpr std::uint32_t endsHere = 0x80000000u;
    static constexpr std::uint32_t nodeMask = 0x7fffffffu;

    std::string text_;
    std::size_t dropped_ = 0; // characters dropped after the first keptHead
    std::vector<std::string> patterns_;
    // The program asks for its fixed texts again and again: remember where each
    // one's characters live, so the common lookup compares one pattern only.
    std::vector<std::pair<const char*, int>> known_;
    std::size_t knownNext_ = 0; // where the next search of known_ starts
    std::vector<std::uint32_t> next_;
    std::vector<std::uint32_t> endsStart_; // per state, into ends_; one extra at the end
    std::vector<int> ends_;                // patterns ending at each state, by suffix too
    std::vector<std::uint8_t> seen_;       // per pattern: it occurs in the line
    std::size_t seenCount_ = 0;            // how many patterns occur in the line
    std::uint32_t state_ = 0;

    // Lists learnt by containsWhich(), with the views they were learnt from.
    struct TextList {
        std::vector<std::string_view> views;
        std::vector<int> patterns;
    };
    std::vector<TextList> lists_;
};

} // namespace nrover
