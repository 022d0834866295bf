/*
 * Checks case-blind wildcard matching through a table of names and patterns, then the split of a
 * path into directory and last part.
 */
#include "platform/name_match.h"

#include <gtest/gtest.h>

namespace nrover {
namespace {

TEST(NameMatch, CaseAndWildcards) {
    struct Case {
        const char* name;
        const char* pattern;
        bool match;
    };
    // A pattern must cover the whole name: L? leaves the G of LOG over and fails, while the star
    // in *.c takes a.b, dot included.
    const Case cases[] = {
        {"upgrade", "UPGRADE", true},
        {"ABC.REP", "*.rep", true},
        {"ABC.REP", "*.QWK", false},
        {"LOG", "L?G", true},
        {"LOG", "L?", false},
        {"a.b.c", "*.c", true},
        {"", "*", true},
        {"abc", "", false},
        {"ABC.0", "ABC.?", true},
        {"aXbXc", "a*b*c", true},
        {"aXbXd", "a*b*c", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " vs " + c.pattern);
        EXPECT_EQ(nameMatches(c.name, c.pattern), c.match);
    }
}

// A bare name gives an empty directory, but one directly under the root gives the slash, which
// keeps the two apart.
TEST(NameMatch, PathParts) {
    EXPECT_EQ(directoryPart("mail/ABC.REP"), "mail");
    EXPECT_EQ(lastPart("mail/ABC.REP"), "ABC.REP");
    EXPECT_EQ(directoryPart("ABC.REP"), "");
    EXPECT_EQ(directoryPart("/ABC"), "/");
}

} // namespace
} // namespace nrover
