#include "screen/field_format.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace nrover {
namespace {

// A space stands where a plus sign would, so digits of signed and unsigned
// values line up; one space follows.
TEST(FieldFormat, NumbersHaveASignPlaceAndATrailingSpace) {
    const std::vector<std::pair<long, std::string>> cases{
        {0, " 0 "},
        {3, " 3 "},
        {12, " 12 "},
        {-2, "-2 "},
        {-10, "-10 "},
        {std::numeric_limits<long>::min(), std::to_string(std::numeric_limits<long>::min()) + " "},
    };
    for (const auto& [value, text] : cases) {
        SCOPED_TRACE(value);
        EXPECT_EQ(formatNumber(value), text);
    }
}

} // namespace
} // namespace nrover
