/*
 * Shapes values for fixed places on the screen: fitField both pads and cuts, whereas writeField
 * only cuts, leaving what stood beyond a shorter text.
 */
#include "screen/field_format.h"

#include "platform/text_screen.h"

namespace nrover {

std::string formatNumber(long value) {
    std::string digits = std::to_string(value);
    if (value >= 0) digits.insert(0, 1, ' ');
    return digits + ' ';
}

std::string fitField(std::string_view text, std::size_t width) {
    std::string field(text.substr(0, width));
    field.resize(width, ' ');
    return field;
}

void writeField(TextScreen& screen, Field field, std::string_view text) {
    screen.writeAt(field.row, field.col, text.substr(0, field.room));
}

} // namespace nrover
