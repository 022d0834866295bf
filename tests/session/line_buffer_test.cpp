#include "session/line_buffer.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace nrover {
namespace {

void appendAll(LineBuffer& line, std::string_view text) {
    for (char c : text)
        line.append(c);
}

// Every text of the registry is found exactly where a plain search finds it,
// whether the line came in one piece or by characters and halves.
TEST(LineBuffer, ContainsAgreesWithPlainSearch) {
    const std::vector<std::string> lines{"",
                                         " NO CARRIER",
                                         "XXNO CHANGES",
                                         "PRESS [ENTER] MSG ",
                                         " 12 MM-DD-YYYY",
                                         "MM-DMM-DD-YYY",
                                         " NO CNO CARRIE",
                                         "BULLETIN MENU? [Y/N]?",
                                         " TOMCAT MENU [D U R H G Q]: "};
    LineBuffer line; // one buffer through all the lines, as in a call
    for (const auto& text : lines) {
        line.clear();
        appendAll(line, text.substr(0, text.size() / 2));
        line.append(std::string_view(text).substr(text.size() / 2));
        LineBuffer whole;
        whole.append(text);
        for (const PromptEntry& entry : promptRegistry) {
            SCOPED_TRACE(text + " / " + std::string(entry.text));
            const bool expected = text.find(entry.text) != std::string::npos;
            EXPECT_EQ(line.contains(entry.id), expected);
            EXPECT_EQ(whole.contains(entry.id), expected);
        }
    }
}

TEST(LineBuffer, ClearForgetsWhatWasSeen) {
    LineBuffer line;
    appendAll(line, " NO CARRIER");
    ASSERT_TRUE(line.contains(PromptId::noCarrier));
    line.clear();
    EXPECT_FALSE(line.contains(PromptId::noCarrier));
    EXPECT_FALSE(line.contains(PromptId::carrierDrop));
    appendAll(line, "NO CAR");
    EXPECT_FALSE(line.contains(PromptId::noCarrier));
    EXPECT_TRUE(line.contains(PromptId::carrierDrop));
    appendAll(line, "RIER");
    EXPECT_TRUE(line.contains(PromptId::noCarrier));
}

TEST(LineBuffer, EndsWithAndMenuPrefix) {
    LineBuffer line;
    appendAll(line, " MAIN MENU FIRST NAME? ");
    EXPECT_TRUE(line.startsAtSecond(PromptId::mainMenu));
    EXPECT_FALSE(line.startsAtSecond(PromptId::fileMenu));
    EXPECT_TRUE(line.endsWith(PromptId::firstName));
    line.append("X");
    EXPECT_FALSE(line.endsWith(PromptId::firstName));
    LineBuffer shifted;
    appendAll(shifted, "  MAIN MENU");
    EXPECT_FALSE(shifted.startsAtSecond(PromptId::mainMenu));
    LineBuffer shortLine;
    appendAll(shortLine, " MAIN");
    EXPECT_FALSE(shortLine.startsAtSecond(PromptId::mainMenu));
    LineBuffer exact;
    appendAll(exact, "BU"); // one character short of " BU"
    EXPECT_FALSE(exact.startsAtSecond(PromptId::dialBusy));
}

// A line without end keeps only a bounded start and end in memory, and the
// answers for it are those of the whole line.
TEST(LineBuffer, LongLineIsBoundedWithTheSameAnswers) {
    LineBuffer line;
    appendAll(line, " MAIN MENU");
    const std::string junk(1 << 20, 'X');
    for (int i = 0; i < 8; ++i) {
        line.append(junk);
        if (i == 3) appendAll(line, "NO CARRIER"); // deep in the dropped middle
    }
    appendAll(line, "SELECT:");
    EXPECT_LE(line.text().size(), LineBuffer::keptHead + 2 * LineBuffer::keptTail);
    EXPECT_EQ(line.size(), 10 + 8 * junk.size() + 10 + 7);
    EXPECT_FALSE(line.empty());
    EXPECT_TRUE(line.contains(PromptId::noCarrier));
    EXPECT_TRUE(line.startsAtSecond(PromptId::mainMenu));
    EXPECT_TRUE(line.endsWith(PromptId::select));
    EXPECT_TRUE(line.contains(PromptId::select));
    EXPECT_TRUE(line.contains(PromptId::carrierDrop));
    EXPECT_FALSE(line.contains(PromptId::phoneNumber)); // the run of X has no "-" after it
    line.clear();
    EXPECT_TRUE(line.empty());
    EXPECT_FALSE(line.contains(PromptId::noCarrier));
    EXPECT_FALSE(line.startsAtSecond(PromptId::mainMenu));
}

// Random appends and clears, lines far longer than what is kept: every
// question about the line, asked by id of the registry, agrees with the same
// question about the whole line held as a string.
TEST(LineBuffer, AgreesWithTheWholeLineOverRandomAppends) {
    std::set<char> chars; // every character of the texts, so any of them can be spelt
    for (const PromptEntry& entry : promptRegistry)
        chars.insert(entry.text.begin(), entry.text.end());
    const std::string alphabet(chars.begin(), chars.end());
    // Mixed tests in one list, as the automatic answers ask them.
    std::vector<PromptQuestion> questions;
    for (const PromptEntry& entry : promptRegistry)
        questions.push_back({PromptTest::contains, entry.id});
    for (PromptId id : {PromptId::firstName, PromptId::lastName, PromptId::select})
        questions.insert(questions.begin() + 3, {PromptTest::endsWith, id});
    questions.insert(questions.begin(), {PromptTest::startsAtSecond, PromptId::mainMenu});
    questions.insert(questions.begin() + 1, {PromptTest::startsAfterBlanks, PromptId::noCarrier});
    // The same questions of the whole line; what it contains is found once a round.
    std::vector<bool> contained(promptCount);
    std::string whole;
    auto plain = [&](PromptQuestion q) {
        const std::string_view text = promptText(q.id);
        switch (q.test) {
        case PromptTest::contains:
            return static_cast<bool>(contained[promptIndex(q.id)]);
        case PromptTest::endsWith:
            return whole.ends_with(text);
        case PromptTest::startsAtSecond:
            return whole.size() > 1 && std::string_view(whole).substr(1).starts_with(text);
        case PromptTest::startsAfterBlanks: {
            const std::size_t start = whole.find_first_not_of(' ');
            return start != std::string::npos &&
                   std::string_view(whole).substr(start).starts_with(text);
        }
        case PromptTest::cursorRow:
        case PromptTest::onScreen:
            break; // the screen's tests
        }
        return false;
    };

    std::mt19937 random(20261224);
    LineBuffer buffer;
    const LineBuffer& line = buffer; // every question is asked of a const buffer
    for (int round = 0; round < 4000; ++round) {
        const unsigned pick = random() % 100;
        if (pick < 3) {
            buffer.clear();
            whole.clear();
        } else if (pick < 15) {
            // A text cut in two, at times with a clear between its halves:
            // the second half alone must not complete it.
            const std::string_view p = promptRegistry[random() % promptCount].text;
            const std::size_t cut = random() % p.size();
            buffer.append(p.substr(0, cut));
            whole += p.substr(0, cut);
            if (random() % 2 == 0) {
                buffer.clear();
                whole.clear();
            }
            appendAll(buffer, p.substr(cut));
            whole += p.substr(cut);
        } else if (pick < 35) {
            std::string_view p = promptRegistry[random() % promptCount].text;
            p = p.substr(0, 1 + random() % p.size()); // whole or a prefix
            buffer.append(p);
            whole += p;
        } else {
            std::string piece(random() % 300, ' ');
            for (char& c : piece)
                c = alphabet[random() % alphabet.size()];
            if (random() % 50 == 0) piece.assign(20000, 'B');
            if (random() % 2 == 0) {
                appendAll(buffer, piece);
            } else {
                buffer.append(piece);
            }
            whole += piece;
        }
        ASSERT_EQ(line.size(), whole.size());
        ASSERT_EQ(line.empty(), whole.empty());
        for (const PromptEntry& entry : promptRegistry) {
            contained[promptIndex(entry.id)] = whole.find(entry.text) != std::string::npos;
            for (PromptTest test :
                 {PromptTest::contains, PromptTest::endsWith, PromptTest::startsAtSecond})
                ASSERT_EQ(line.holds({test, entry.id}), plain({test, entry.id}))
                    << round << " " << static_cast<int>(test) << " " << entry.text;
            ASSERT_EQ(line.contains(entry.id), contained[promptIndex(entry.id)]);
        }
        std::size_t first = 0;
        while (first < questions.size() && !plain(questions[first]))
            ++first;
        ASSERT_EQ(line.firstOf(questions), first) << round;
        ASSERT_LE(line.text().size(), LineBuffer::keptHead + 2 * LineBuffer::keptTail);
    }
}

} // namespace
} // namespace nrover
