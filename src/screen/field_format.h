#pragma once
// How values are put into the screen's fields.
#include <cstddef>
#include <string>
#include <string_view>

namespace nrover {

class TextScreen;

// A number in decimal with a space in place of a plus sign and one space
// after it: " 3 ", "-2 ".
std::string formatNumber(long value);
// The text filled with spaces or cut to exactly width characters.
std::string fitField(std::string_view text, std::size_t width);

// A field of a screen: where its value starts and the room it has up to the
// next label or the frame's line.
struct Field {
    int row;
    int col;
    std::size_t room;
};
// Writes the text into the field, cut to its room so that no value ever
// writes over a label or the frame, in the colours in effect.
void writeField(TextScreen& screen, Field field, std::string_view text);

} // namespace nrover
