#include "session/line_buffer.h"

#include <gtest/gtest.h>

#include <random>

namespace nrover {
namespace {

void appendAll(LineBuffer& line, std::string_view text) {
    for (char c : text)
        line.append(c);
}

// contains() must agree with a plain search however the line was built and
// whenever a pattern is first asked for.
TEST(LineBuffer, ContainsAgreesWithPlainSearch) {
    const std::vector<std::string> patterns{"NO C",       "NO CARRIER", "MSG ", "[ENTER]", "MM-DD",
                                            "MM-DD-YYYY", "YY-MM",      "A",    "AAB"};
    const std::vector<std::string> lines{
        "",      " NO CARRIER", "XXNO CHANGES", "PRESS [ENTER] MSG ", " 12 MM-DD-YYYY",
        "AAAAB", "YY-M",        "NO CARRIE"};
    for (const auto& text : lines) {
        LineBuffer early;
        for (const auto& p : patterns)
            early.contains(p); // learnt before the text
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

// A line without end keeps only a bounded start and end in memory, and the
// answers for it are those of the whole line.
TEST(LineBuffer, LongLineIsBoundedWithTheSameAnswers) {
    LineBuffer line;
    line.contains("NO CARRIER");
    appendAll(line, " MAIN MENU");
    const std::string junk(1 << 20, 'X');
    for (int i = 0; i < 8; ++i) {
        line.append(junk);
        if (i == 3) appendAll(line, "NO CARRIER"); // deep in the dropped middle
    }
    appendAll(line, "SELECT: ");
    EXPECT_LE(line.text().size(), LineBuffer::keptHead + 2 * LineBuffer::keptTail);
    EXPECT_EQ(line.size(), 10 + 8 * junk.size() + 10 + 8);
    EXPECT_FALSE(line.empty());
    EXPECT_TRUE(line.contains("NO CARRIER"));
    EXPECT_TRUE(line.startsAtSecond("MAIN MENU"));
    EXPECT_TRUE(line.endsWith("SELECT: "));
    EXPECT_TRUE(line.contains("SELECT:")); // learnt now: found in the kept end
    line.clear();
    EXPECT_TRUE(line.empty());
    EXPECT_FALSE(line.contains("NO CARRIER"));
    EXPECT_FALSE(line.startsAtSecond("MAIN MENU"));
}

// Random appends and clears, lines far longer than what is kept: every test on
// the line agrees with the same test on the whole line held as a string.
TEST(LineBuffer, AgreesWithTheWholeLineOverRandomAppends) {
    const std::vector<std::string_view> patterns{"NO C",    "NO CARRIER", "MAIN MENU", "[Y/N/G]?",
                                                 "SELECT:", "A",          "ABAB",      "BAA"};
    const std::string_view alphabet = "AB NOCRIE[]/?:";
    std::mt19937 random(20261224);
    LineBuffer line;
    line.containsWhich(patterns);
    std::string whole;
    for (int round = 0; round < 4000; ++round) {
        const unsigned pick = random() % 100;
        if (pick < 2) {
            line.clear();
            whole.clear();
        } else if (pick < 20) {
            std::string_view p = patterns[random() % patterns.size()];
            p = p.substr(0, 1 + random() % p.size()); // whole or a prefix
            line.append(p);
            whole += p;
        } else {
            std::string piece(random() % 300, ' ');
            for (char& c : piece)
                c = alphabet[random() % alphabet.size()];
            if (random() % 50 == 0) piece.assign(20000, 'B');
            line.append(piece);
            whole += piece;
        }
        std::uint64_t expected = 0;
        for (std::size_t i = 0; i < patterns.size(); ++i) {
            const bool found = whole.find(patterns[i]) != std::string::npos;
            if (found) expected |= std::uint64_t{1} << i;
            ASSERT_EQ(line.contains(patterns[i]), found) << round << " " << patterns[i];
        }
        ASSERT_EQ(line.containsWhich(patterns), expected) << round;
        ASSERT_EQ(line.size(), whole.size());
        for (std::string_view p : patterns) {
            ASSERT_EQ(line.endsWith(p), whole.ends_with(p)) << round << " " << p;
            ASSERT_EQ(line.startsAtSecond(p), whole.size() > 1 && whole.substr(1).starts_with(p))
                << round << " " << p;
        }
        ASSERT_LE(line.text().size(), LineBuffer::keptHead + 2 * LineBuffer::keptTail);
    }
}

} // namespace
} // namespace nrover
