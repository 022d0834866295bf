#include "session/line_buffer.h"

#include <algorithm>
#include <queue>

namespace nrover {

LineBuffer::LineBuffer() {
    build();
}

void LineBuffer::append(char c) {
    text_ += c;
    step(static_cast<unsigned char>(c));
}

void LineBuffer::clear() {
    text_.clear();
    state_ = 0;
    std::fill(seen_.begin(), seen_.end(), false);
}

void LineBuffer::step(unsigned char c) {
    state_ = nodes_[state_].next[c];
    for (int p : nodes_[state_].ends)
        seen_[p] = true;
}

int LineBuffer::learn(std::string_view pattern) {
    // The texts come in the same order pass after pass (the answers' table, then
    // the wait's target), so the search starts after the one found last and
    // normally hits at once.
    for (std::size_t k = 0, n = known_.size(); k < n; ++k) {
        std::size_t i = knownNext_ + k < n ? knownNext_ + k : knownNext_ + k - n;
        const auto& [data, index] = known_[i];
        if (data == pattern.data() && patterns_[index] == pattern) {
            knownNext_ = i + 1 < n ? i + 1 : 0;
            return index;
        }
    }
    auto it = std::find(patterns_.begin(), patterns_.end(), pattern);
    if (it != patterns_.end()) {
        const int index = static_cast<int>(it - patterns_.begin());
        if (known_.size() < 64) known_.emplace_back(pattern.data(), index);
        return index;
    }
    patterns_.emplace_back(pattern);
    build();
    // Replay the line once so that the new pattern's state is as if it had been
    // known all along.
    state_ = 0;
    std::fill(seen_.begin(), seen_.end(), false);
    for (unsigned char c : text_)
        step(c);
    const int index = static_cast<int>(patterns_.size() - 1);
    if (known_.size() < 64) known_.emplace_back(pattern.data(), index);
    return index;
}

void LineBuffer::build() {
    nodes_.assign(1, Node{});
    std::fill(std::begin(nodes_[0].next), std::end(nodes_[0].next), -1);
    for (int p = 0; p < static_cast<int>(patterns_.size()); ++p) {
        int node = 0;
        for (unsigned char c : patterns_[p]) {
            if (nodes_[node].next[c] < 0) {
                nodes_[node].next[c] = static_cast<int>(nodes_.size());
                nodes_.push_back(Node{});
                std::fill(std::begin(nodes_.back().next), std::end(nodes_.back().next), -1);
            }
            node = nodes_[node].next[c];
        }
        nodes_[node].ends.push_back(p);
    }
    std::queue<int> order;
    for (int& child : nodes_[0].next) {
        if (child < 0) {
            child = 0;
        } else {
            nodes_[child].fail = 0;
            order.push(child);
        }
    }
    while (!order.empty()) {
        int node = order.front();
        order.pop();
        const int fail = nodes_[node].fail;
        for (int p : nodes_[fail].ends)
            nodes_[node].ends.push_back(p);
        for (int c = 0; c < 256; ++c) {
            int child = nodes_[node].next[c];
            if (child < 0) {
                nodes_[node].next[c] = nodes_[fail].next[c];
            } else {
                nodes_[child].fail = nodes_[fail].next[c];
                order.push(child);
            }
        }
    }
    seen_.assign(patterns_.size(), false);
}

bool LineBuffer::contains(std::string_view pattern) {
    if (pattern.empty()) return true;
    return seen_[learn(pattern)];
}

bool LineBuffer::endsWith(std::string_view suffix) const {
    return text_.size() >= suffix.size() &&
           std::string_view(text_).substr(text_.size() - suffix.size()) == suffix;
}

bool LineBuffer::startsAtSecond(std::string_view title) const {
    std::string_view rest =
        text_.size() > 1 ? std::string_view(text_).substr(1) : std::string_view();
    return rest.substr(0, title.size()) == title;
}

} // namespace nrover
