#include "session/board_results.h"

#include <gtest/gtest.h>

namespace nrover {
namespace {

// Sizes as the report gives them: digits grouped by three, one byte singular.
TEST(SizeText, GroupsDigitsByThree) {
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0 bytes"},
        {1, "1 byte"},
        {999, "999 bytes"},
        {1000, "1,000 bytes"},
        {12345, "12,345 bytes"},
        {123456, "123,456 bytes"},
        {1234567, "1,234,567 bytes"},
    };
    for (auto [bytes, text] : cases) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(sizeText(bytes), text);
    }
}

} // namespace
} // namespace nrover
