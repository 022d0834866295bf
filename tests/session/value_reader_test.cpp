#include "session/value_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nrover {
namespace {

std::vector<std::string> allValues(std::string_view text) {
    ValueReader reader(text);
    std::vector<std::string> values;
    while (!reader.atEnd())
        values.push_back(reader.readValue());
    return values;
}

std::vector<std::string> allLines(std::string_view text) {
    ValueReader reader(text);
    std::vector<std::string> lines;
    while (!reader.atEnd())
        lines.push_back(reader.readLine());
    return lines;
}

struct Case {
    const char* text;
    std::vector<std::string> expected;
};

TEST(ValueReader, SplitsValuesAsTheDataFilesNeed) {
    const Case cases[] = {
        // Commas and each kind of line end separate values alike.
        {"A,B,C", {"A", "B", "C"}},
        {"A\r\nB\r\nC\r\n", {"A", "B", "C"}},
        {"A\rB\rC\r", {"A", "B", "C"}},
        {"A\nB\nC\n", {"A", "B", "C"}},
        {"A,B\r\nC", {"A", "B", "C"}},
        // Leading blanks go, trailing ones stay.
        {"   A,  B  ,C", {"A", "B  ", "C"}},
        // Quotes protect commas and leading blanks.
        {"\"A,B\",\"  C\"", {"A,B", "  C"}},
        {"  \"x\"\r\n", {"x"}},
        // Whatever follows the closing quote up to the separator is dropped.
        {"\"A\"junk,B", {"A", "B"}},
        {"\"A\" more junk\r\nB", {"A", "B"}},
        // A quoted value runs to the next quote, line ends included.
        {"\"A\r\nB\",C", {"A\r\nB", "C"}},
        {"\"open to the end", {"open to the end"}},
        {"\"\",B", {"", "B"}},
        // A quote inside an unquoted value is an ordinary character.
        {"A\"B\",C", {"A\"B\"", "C"}},
        // Empty lines and empty values between commas are values of their own.
        {"A\r\n\r\nB", {"A", "", "B"}},
        {"A\n\nB", {"A", "", "B"}},
        {"A\r\rB", {"A", "", "B"}},
        {",,", {"", ""}},
        {"\r\n", {""}},
        {"   ", {""}},
        {"", {}},
        // A CR takes every LF after it: one separator, not an empty line.
        {"A\r\n\n\nB", {"A", "B"}},
        {"A\r\n\r\n\nB", {"A", "", "B"}},
        // Code page 437 bytes pass untouched.
        {"\xCD\x84\xFF,\x01", {"\xCD\x84\xFF", "\x01"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        EXPECT_EQ(allValues(c.text), c.expected);
    }
}

TEST(ValueReader, KeepsAtMost255CharactersAndDropsTheRest) {
    const std::string longText(300, 'x');
    const std::string kept(maxValueLength, 'x');
    for (const std::string& text :
         {longText + ",next", "\"" + longText + "\",next", longText + "\r\nnext"}) {
        SCOPED_TRACE(text.substr(0, 2));
        EXPECT_EQ(allValues(text), (std::vector<std::string>{kept, "next"}));
    }
    EXPECT_EQ(allValues(std::string(maxValueLength, 'y')),
              std::vector<std::string>{std::string(maxValueLength, 'y')});
}

TEST(ValueReader, PositionIsJustAfterTheSeparator) {
    ValueReader reader("\"A\" x,B\r\n\nC");
    reader.readValue();
    EXPECT_EQ(reader.position(), 6u);
    reader.readValue();
    EXPECT_EQ(reader.position(), 10u);
}

TEST(ValueReader, ReadLineTakesWholeLinesWithOneLineEndEach) {
    const Case cases[] = {
        {"A\r\nB", {"A", "B"}},
        {"A\rB\r", {"A", "B"}},
        {"A\nB\n", {"A", "B"}},
        // Commas, quotes and blanks belong to the line.
        {"  \"To\", Sysop \r\n", {"  \"To\", Sysop "}},
        // Empty lines are lines, however the line ends are written.
        {"A\r\n\r\nB", {"A", "", "B"}},
        {"A\r\n\nB", {"A", "", "B"}},
        {"A\r\rB", {"A", "", "B"}},
        {"\r\n", {""}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        EXPECT_EQ(allLines(c.text), c.expected);
    }
    // Lines are not cut at the value length.
    EXPECT_EQ(allLines(std::string(400, 'z')), std::vector<std::string>{std::string(400, 'z')});
}

} // namespace
} // namespace nrover
