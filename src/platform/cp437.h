#pragma once
// Code page 437, the character set of the screen model and of the boards' text.
#include <cstdint>
#include <string>
#include <string_view>

namespace nrover {

// The glyph of a code-page-437 byte as UTF-8 (control codes have glyphs too).
std::string_view cp437ToUtf8(std::uint8_t byte);
// The code-page-437 bytes of a UTF-8 text; characters without a byte become "?".
// Lets the program's box-drawing texts be written legibly in the source.
std::string utf8ToCp437(std::string_view utf8);

} // namespace nrover
