/*
 * Checks the two conversions between UTF-8 glyphs and CP437 bytes: each frame character both ways,
 * then a mixed string and one control code, one way each.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>

namespace nrover {
namespace {

TEST(Cp437, BoxDrawingRoundTrips) {
    // The frame characters the screens use, with their code-page bytes.
    const std::pair<const char*, int> cases[] = {{"┌", 218}, {"─", 196}, {"┐", 191}, {"│", 179},
                                                 {"└", 192}, {"┘", 217}, {"├", 195}, {"┤", 180},
                                                 {"┬", 194}, {"┴", 193}, {"═", 205}, {"║", 186},
                                                 {"╔", 201}, {"╗", 187}, {"╚", 200}, {"╝", 188}};
    for (auto [glyph, code] : cases) {
        SCOPED_TRACE(glyph);
        EXPECT_EQ(utf8ToCp437(glyph), std::string(1, static_cast<char>(code)));
        EXPECT_EQ(cp437ToUtf8(static_cast<std::uint8_t>(code)), glyph);
    }
    // The expected literal is split because b is a hex digit: unsplit, \xC3b would be read as one
    // escape. 0xB4 is 180, 0xC3 is 195.
    EXPECT_EQ(utf8ToCp437("a┤ Nightrover! ├b"), "a\xB4 Nightrover! \xC3"
                                                "b");
    EXPECT_EQ(cp437ToUtf8(27), "←");
}

} // namespace
} // namespace nrover
