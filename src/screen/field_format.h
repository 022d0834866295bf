#pragma once
// How values are put into the screen's fields.
#include <cstddef>
#include <string>
#include <string_view>

namespace nrover {

// A number in decimal with a space in place of a plus sign and one space
// after it: " 3 ", "-2 ".
std::string formatNumber(long value);
// The text filled with spaces or cut to exactly width characters.
std::string fitField(std::string_view text, std::size_t width);

} // namespace nrover
