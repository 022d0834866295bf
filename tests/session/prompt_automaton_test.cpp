#include "session/prompt_automaton.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace nrover {
namespace {

using namespace std::string_literals;

// Every byte value spelt by some text, so that no byte is left over for the
// class the others share.
std::vector<std::string> textsOfEveryByte() {
    std::vector<std::string> texts;
    for (int t = 0; t < 8; ++t) {
        std::string text;
        for (int c = t * 32; c < (t + 1) * 32; ++c)
            text += static_cast<char>(c);
        texts.push_back(text.substr(0, 3 + t));
        texts.push_back(text.substr(3 + t));
    }
    return texts;
}

// Fed any bytes in pieces of any length, the automaton says which texts the
// input holds and which it ends with, as a plain search of the whole input
// does: for the texts of a board's prompts (most bytes in none of them), for
// texts that overlap and nest, and for texts that use every byte value.
TEST(PromptAutomaton, AgreesWithPlainSearchOfTheWholeInput) {
    const std::vector<std::vector<std::string>> cases{
        {"NO CARRIER", "NO C", "NO", "CARRIER", "FIRST NAME? "},
        {"A", "AA", "AAA", "ABA", "BAB"},
        {"\xff\x00 X"s, "\x80\x7f", "\r\n", "X"},
        textsOfEveryByte(),
    };
    std::mt19937 random(20261225);
    for (const std::vector<std::string>& texts : cases) {
        std::vector<std::string_view> views(texts.begin(), texts.end());
        const PromptAutomaton automaton(views);
        std::string alphabet; // the texts' bytes and a few in none of them
        for (const std::string& text : texts)
            alphabet += text;
        alphabet += "\x01z~";
        std::string whole;
        PromptAutomaton::State state = PromptAutomaton::start;
        PromptAutomaton::Mask seen = 0;
        for (int round = 0; round < 2000; ++round) {
            std::string piece;
            if (random() % 4 == 0) {
                piece = texts[random() % texts.size()];
            } else {
                piece.resize(random() % 12);
                for (char& c : piece)
                    c = random() % 3 == 0 ? static_cast<char>(random() % 256)
                                          : alphabet[random() % alphabet.size()];
            }
            if (random() % 40 == 0) {
                whole.clear();
                state = PromptAutomaton::start;
                seen = 0;
            }
            state = automaton.feed(state, piece, seen);
            whole += piece;
            for (std::size_t t = 0; t < texts.size(); ++t) {
                SCOPED_TRACE(::testing::Message() << "round " << round << ", text " << t);
                ASSERT_EQ((seen >> t & 1) != 0, whole.find(texts[t]) != std::string::npos);
                ASSERT_EQ((automaton.endingAt(state) >> t & 1) != 0, whole.ends_with(texts[t]));
            }
        }
    }
}

} // namespace
} // namespace nrover
