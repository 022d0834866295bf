/*
 * Pins down how setting text is read: isYes judges the whole text, while leadingNumber takes only
 * what stands at the front and falls back to 0.
 */
#include "session/yes_setting.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace nrover {
namespace {

TEST(YesSetting, OnlyTheWholeTextYInEitherCaseIsYes) {
    const struct {
        const char* value;
        bool yes;
    } cases[] = {
        {"y", true},   {"Y", true},   {"Yes", false}, {"", false},
        {" Y", false}, {"Y ", false}, {"N", false},   {"YY", false},
    };
    for (const auto& c : cases) {
        // The quotes make a leading or trailing blank visible in a failure message.
        SCOPED_TRACE(std::string("\"") + c.value + "\"");
        EXPECT_EQ(isYes(c.value), c.yes);
    }
}

TEST(YesSetting, LeadingNumberReadsTheNumberAtTheStart) {
    constexpr long maxLong = std::numeric_limits<long>::max();
    constexpr long minLong = std::numeric_limits<long>::min();
    // Leading blanks and one sign are accepted, and reading stops at the first character that is
    // not a digit, so "7x9" gives 7. The sign must touch its digits: "- 4" gives 0.
    const struct {
        std::string value;
        long number;
    } cases[] = {
        {"3", 3},
        {"0", 0},
        {"", 0},
        {"abc", 0},
        {"   12", 12},
        {"5 tries", 5},
        {"7x9", 7},
        {"+4", 4},
        {"-2", -2},
        {"- 4", 0},
        {"+", 0},
        {"007", 7},
        // Too long for a long: the nearest bound, never a wrapped value.
        {std::to_string(maxLong), maxLong},
        {std::to_string(minLong), minLong},
        {"99999999999999999999999999", maxLong},
        {"-99999999999999999999999999", minLong},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("\"" + c.value + "\"");
        EXPECT_EQ(leadingNumber(c.value), c.number);
    }
}

} // namespace
} // namespace nrover
