#include "session/line_buffer.h"

#include <gtest/gtest.h>

namespace nrover {
namespace {

void appendAll(LineBuffer& line, std::string_view text) {
    for (char c : text) line.append(c);
}

// contains() must agree with a plain search however the line was built and
// whenever a pattern is first asked for.
TEST(LineBuffer, ContainsAgreesWithPlainSearch) {
    const std::vector<std::string> patterns{"NO C", "NO CARRIER", "MSG ", "[ENTER]", "MM-DD", "MM-DD-YYYY",
                                            "YY-MM", "A", "AAB"};
    const std::vector<std::string> lines{"", " NO CARRIER", "XXNO CHANGES", "PRESS [ENTER] MSG ",
                                         " 12 MM-DD-YYYY", "AAAAB", "YY-M", "NO CARRIE"};
    for (const auto& text : lines) {
        LineBuffer early;
        for (const auto& p : patterns) early.contains(p); // learnt before the text
        appendAll(early, text);
        LineBuffer late;
        appendAll(late, text); // learnt after the text
        for (const auto& p : patterns) {
            SCOPED_TRACE(text + " / " + p);
            bool expected = text.find(p) != std::string::npos;
            EXPECT_EQ(early.contains(p), expected);
            EXPECT_EQ(late.contains(p), expected);
        }
    }
}

// containsWhich() gives the same answers as contains(), one bit per text in
// list order, whether the list is learnt before or after the text, and keeps
// two lists apart.
TEST(LineBuffer, ContainsWhichAgreesWithPlainSearch) {
    const std::vector<std::string_view> first{"NO C", "NO CARRIER", "MSG ", "[ENTER]", "MM-DD"};
    const std::vector<std::string_view> second{"MM-DD", "AAB", "A"};
    const std::vector<std::string> lines{
        "",      " NO CARRIER", "XXNO CHANGES", "PRESS [ENTER] MSG ", " 12 MM-DD-YYYY",
        "AAAAB", "NO CARRIE"};
    auto expected = [](const std::string& text, const std::vector<std::string_view>& list) {
        std::uint64_t bits = 0;
        for (std::size_t i = 0; i < list.size(); ++i)
            if (text.find(list[i]) != std::string::npos) bits |= std::uint64_t{1} << i;
        return bits;
    };
    LineBuffer line; // one buffer through all the lines, as in a call
    for (const auto& text : lines) {
        SCOPED_TRACE(text);
        line.clear();
        appendAll(line, text.substr(0, text.size() / 2));
        EXPECT_EQ(line.containsWhich(first), expected(text.substr(0, text.size() / 2), first));
        appendAll(line, text.substr(text.size() / 2));
        EXPECT_EQ(line.containsWhich(first), expected(text, first));
        EXPECT_EQ(line.containsWhich(second), expected(text, second));
        LineBuffer late;
        appendAll(late, text);
        EXPECT_EQ(late.containsWhich(second), expected(text, second));
    }
}

TEST(LineBuffer, ClearForgetsWhatWasSeen) {
    LineBuffer line;
    appendAll(line, " NO CARRIER");
    ASSERT_TRUE(line.contains("NO CARRIER"));
    line.clear();
    EXPECT_FALSE(line.contains("NO CARRIER"));
    appendAll(line, "NO CAR");
    EXPECT_FALSE(line.contains("NO CARRIER"));
    appendAll(line, "RIER");
    EXPECT_TRUE(line.contains("NO CARRIER"));
}

TEST(LineBuffer, EndsWithAndMenuPrefix) {
    LineBuffer line;
    appendAll(line, " MAIN MENU [A B]: ");
    EXPECT_TRUE(line.startsAtSecond("MAIN MENU"));
    EXPECT_FALSE(line.startsAtSecond("AIN MENU"));
    EXPECT_TRUE(line.endsWith("]: "));
    EXPECT_FALSE(line.endsWith("]:"));
    LineBuffer shortLine;
    appendAll(shortLine, " MAIN");
    EXPECT_FALSE(shortLine.startsAtSecond("MAIN MENU"));
}

TEST(LineBuffer, PatternsLearntBetweenAppendsKeepTheirPlace) {
    LineBuffer line;
    line.contains("AB");
    appendAll(line, "XA");
    EXPECT_FALSE(line.contains("BC")); // learnt with the line half-way
    EXPECT_TRUE(line.contains("XA"));
    appendAll(line, "B");
    EXPECT_TRUE(line.contains("AB"));
    EXPECT_FALSE(line.contains("BC"));
    appendAll(line, "C");
    EXPECT_TRUE(line.contains("BC"));
    line.clear();
    EXPECT_FALSE(line.contains("NEW")); // learnt on an empty line
    appendAll(line, "NEW");
    EXPECT_TRUE(line.contains("NEW"));
    EXPECT_FALSE(line.contains("AB"));
}

} // namespace
} // namespace nrover
