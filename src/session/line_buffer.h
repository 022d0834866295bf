#pragma once
// The current line as prompts are matched against it. It only ever grows by
// appended characters or is emptied, so "contains" is answered from matcher
// state carried across appends: a board that sends a megabyte without a CR
// costs time in proportion to its bytes. A pattern is learnt the first time it
// is asked for; from then on each appended byte costs one automaton step.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nrover {

class LineBuffer {
public:
    LineBuffer();

    void append(char c);
    void clear();
    const std::string& text() const { return text_; }
    std::size_t size() const { return text_.size(); }
    bool empty() const { return text_.empty(); }

    bool contains(std::string_view pattern);
    bool endsWith(std::string_view suffix) const;
    // True when the line, from its second character on, begins with title.
    bool startsAtSecond(std::string_view title) const;

private:
    struct Node {
        int next[256];
        int fail = 0;
        std::vector<int> ends; // patterns that end here (own and by suffix links)
    };
    int learn(std::string_view pattern);
    void build();
    void step(unsigned char c);

    std::string text_;
    std::vector<std::string> patterns_;
    // The program asks for its fixed texts again and again: remember where each
    // one's characters live, so the common lookup compares one pattern only.
    std::vector<std::pair<const char*, int>> known_;
    std::size_t knownNext_ = 0; // where the next search of known_ starts
    std::vector<Node> nodes_;
    std::vector<bool> seen_;
    int state_ = 0;
};

} // namespace nrover
