#include "platform/text.h"

#include <gtest/gtest.h>

namespace nrover {
namespace {

TEST(Text, OnlyAsciiLettersHaveACase) {
    EXPECT_EQ(upperCase("report.txt"), "REPORT.TXT");
    EXPECT_EQ(upperCase("\x84z{`@["), "\x84Z{`@[");
    EXPECT_EQ(upperCase('q'), 'Q');
    EXPECT_EQ(upperCase('\xe4'), '\xe4');
    EXPECT_EQ(lowerCase("Telnet\xc4[Z@"), "telnet\xc4[z@");
    EXPECT_EQ(lowerCase('\xc4'), '\xc4');
}

TEST(Text, ComparingWithoutCase) {
    EXPECT_TRUE(sameIgnoringCase("CoM", "com"));
    EXPECT_TRUE(sameIgnoringCase("", ""));
    EXPECT_FALSE(sameIgnoringCase("com", "coms"));
    EXPECT_FALSE(sameIgnoringCase("@", "`")); // a byte apart, as a and A are
    EXPECT_FALSE(sameIgnoringCase("\xe4", "\xc4"));
}

TEST(Text, TrimmingBlanks) {
    EXPECT_EQ(trimmed("  2400 "), "2400");
    EXPECT_EQ(trimmed("   "), "");
    EXPECT_EQ(trimmed(""), "");
    EXPECT_EQ(trimmed("\t a b\t"), "\t a b\t"); // a tab is not a blank by default
    EXPECT_EQ(trimmed("\t a b\r", " \t\r"), "a b");
}

} // namespace
} // namespace nrover
