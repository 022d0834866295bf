/*
 * Checks that upper-casing changes only a to z, leaving bytes above 127 and neighbouring
 * punctuation alone.
 */
#include "session/upper_case.h"

#include <gtest/gtest.h>

namespace nrover {
namespace {

TEST(UpperCase, OnlyAsciiLettersAreUpperCased) {
    EXPECT_EQ(upperCase("report.txt"), "REPORT.TXT");
    EXPECT_EQ(upperCase("\x84z{`@["), "\x84Z{`@[");
    EXPECT_EQ(upperCase('q'), 'Q');
    EXPECT_EQ(upperCase('\xe4'), '\xe4');
}

} // namespace
} // namespace nrover
