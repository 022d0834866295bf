#include "session/prompt_automaton.h"

#include "session/prompt_registry.h"

#include <array>
#include <queue>

namespace nrover {

PromptAutomaton::PromptAutomaton(std::span<const std::string_view> texts) {
    // The trie of the texts, then the failure links that make it an
    // automaton, then the flat table.
    std::vector<std::array<int, 256>> go(1);
    go[0].fill(-1);
    std::vector<Mask> ends(1, 0);
    for (std::size_t t = 0; t < texts.size() && t < 64; ++t) {
        int node = 0;
        for (unsigned char c : texts[t]) {
            if (go[node][c] < 0) {
                go[node][c] = static_cast<int>(go.size());
                go.emplace_back().fill(-1);
                ends.push_back(0);
            }
            node = go[node][c];
        }
        ends[node] |= Mask{1} << t;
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
        ends[node] |= ends[fail[node]];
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

    // The classes, then the cells. A byte of each class stands for it: the
    // bytes of one class lead every state to the same next state.
    std::array<bool, 256> used{};
    for (std::size_t t = 0; t < texts.size() && t < 64; ++t)
        for (unsigned char c : texts[t])
            used[c] = true;
    std::vector<int> byteOfClass;
    for (int c = 0; c < 256; ++c)
        if (!used[c]) {
            byteOfClass.push_back(c); // class 0: every byte that no text holds
            break;
        }
    for (int c = 0; c < 256; ++c) {
        if (!used[c]) continue;
        classOf_[c] = static_cast<std::uint8_t>(byteOfClass.size());
        byteOfClass.push_back(c);
    }
    classes_ = byteOfClass.size();
    cells_.resize(go.size() * classes_);
    for (std::size_t node = 0; node < go.size(); ++node)
        for (std::size_t k = 0; k < classes_; ++k) {
            const auto to = static_cast<std::size_t>(go[node][byteOfClass[k]]);
            cells_[node * classes_ + k] = {cells_.data() + to * classes_, ends[to]};
        }
    endsAt_ = std::move(ends);

    // Where a text can begin: its first byte, and its second or, for a text of
    // one byte, any byte after it.
    for (std::size_t t = 0; t < texts.size() && t < 64; ++t) {
        const std::string_view text = texts[t];
        const auto first = static_cast<unsigned char>(text[0]);
        begins_[first] = true;
        for (unsigned second = 0; second < 256; ++second)
            if (text.size() == 1 || static_cast<unsigned char>(text[1]) == second) {
                const unsigned pair = unsigned{first} << 8 | second;
                pairs_[pair >> 6] |= std::uint64_t{1} << (pair & 63);
            }
    }
}

const PromptAutomaton& PromptAutomaton::program() {
    static const PromptAutomaton automaton{[] {
        std::array<std::string_view, promptCount> texts{};
        for (std::size_t i = 0; i < promptCount; ++i)
            texts[i] = promptRegistry[i].text;
        return texts;
    }()};
    return automaton;
}

} // namespace nrover
