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

    next_.resize(go.size() * 256);
    for (std::size_t node = 0; node < go.size(); ++node)
        for (int c = 0; c < 256; ++c) {
            const auto to = static_cast<std::uint32_t>(go[node][c]);
            next_[node * 256 + c] = to | (ends[to] != 0 ? endsHere : 0);
        }
    endsAt_ = std::move(ends);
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
