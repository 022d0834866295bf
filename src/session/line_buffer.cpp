#include "session/line_buffer.h"

#include <algorithm>
#include <array>
#include <queue>

namespace nrover {

LineBuffer::LineBuffer() {
    build();
}

void LineBuffer::append(char c) {
    text_ += c;
    step(static_cast<unsigned char>(c));
    dropMiddle();
}

void LineBuffer::append(std::string_view text) {
    text_.append(text);
    for (unsigned char c : text)
        step(c);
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
    state_ = 0;
    std::fill(seen_.begin(), seen_.end(), 0);
    seenCount_ = 0;
}

// Runs the line through the automaton again, after it has learnt a pattern.
void LineBuffer::replay() {
    state_ = 0;
    std::fill(seen_.begin(), seen_.end(), 0);
    seenCount_ = 0;
    for (std::size_t i = 0; i < text_.size(); ++i) {
        // No match may run across the dropped middle.
        if (i == keptHead && dropped_ > 0) state_ = 0;
        step(static_cast<unsigned char>(text_[i]));
    }
}

int LineBuffer::learn(std::string_view pattern, bool buildNow) {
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
    if (buildNow) {
        build();
        replay(); // so that the new pattern's state is as if it had been known all along
    }
    const int index = static_cast<int>(patterns_.size() - 1);
    if (known_.size() < 64) known_.emplace_back(pattern.data(), index);
    return index;
}

void LineBuffer::build() {
    // The trie of the patterns, then the failure links that make it an
    // automaton (Aho-Corasick), then the flat table.
    std::vector<std::array<int, 256>> go(1);
    go[0].fill(-1);
    std::vector<std::vector<int>> endsAt(1);
    for (int p = 0; p < static_cast<int>(patterns_.size()); ++p) {
        int node = 0;
        for (unsigned char c : patterns_[p]) {
            if (go[node][c] < 0) {
                go[node][c] = static_cast<int>(go.size());
                go.emplace_back().fill(-1);
                endsAt.emplace_back();
            }
            node = go[node][c];
        }
        endsAt[node].push_back(p);
    }
    std::vector<int> fail(go.size(), 0);
    std::queue<int> order;
    for (int& child : go[0]) {
        if (child < 0) {
            child = 0;
        } else {
            order.push(child);
        }
    }
    while (!order.empty()) {
        const int node = order.front();
        order.pop();
        const std::vector<int>& inherited = endsAt[fail[node]];
        endsAt[node].insert(endsAt[node].end(), inherited.begin(), inherited.end());
        for (int c = 0; c < 256; ++c) {
            int& child = go[node][c];
            if (child < 0) {
                child = go[fail[node]][c];
            } else {
                fail[child] = go[fail[node]][c];
                order.push(child);
            }
        }
    }

    next_.resize(go.size() * 256);
    endsStart_.assign(1, 0);
    ends_.clear();
    for (std::size_t node = 0; node < go.size(); ++node) {
        for (int c = 0; c < 256; ++c) {
            const auto to = static_cast<std::uint32_t>(go[node][c]);
            next_[node * 256 + c] = to | (endsAt[to].empty() ? 0 : endsHere);
        }
        ends_.insert(ends_.end(), endsAt[node].begin(), endsAt[node].end());
        endsStart_.push_back(static_cast<std::uint32_t>(ends_.size()));
    }
    seen_.assign(patterns_.size(), 0);
    seenCount_ = 0;
}

bool LineBuffer::contains(std::string_view pattern) {
    if (pattern.empty()) return true;
    return seen_[learn(pattern)];
}

std::uint64_t LineBuffer::containsWhich(std::span<const std::string_view> texts) {
    const TextList* list = nullptr;
    for (const TextList& l : lists_) {
        if (std::equal(l.views.begin(), l.views.end(), texts.begin(), texts.end(),
                       [](std::string_view a, std::string_view b) {
                           return a.data() == b.data() && a.size() == b.size();
                       })) {
            list = &l;
            break;
        }
    }
    if (list == nullptr) {
        TextList learnt;
        learnt.views.assign(texts.begin(), texts.end());
        // One build for the whole list: each build costs the size of the automaton.
        const std::size_t before = patterns_.size();
        for (std::string_view text : texts)
            learnt.patterns.push_back(learn(text, false));
        if (patterns_.size() != before) {
            build();
            replay();
        }
        lists_.push_back(std::move(learnt));
        list = &lists_.back();
    }
    if (seenCount_ == 0) return 0;
    std::uint64_t which = 0;
    for (std::size_t i = 0; i < list->patterns.size() && i < 64; ++i)
        if (seen_[list->patterns[i]]) which |= std::uint64_t{1} << i;
    return which;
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
