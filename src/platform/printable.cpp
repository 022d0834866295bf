/*
 * Walks the text from the front, cutting off one unit per turn: a well-formed UTF-8 sequence of
 * two to four bytes, or else a single byte. Each unit's code point decides whether its bytes are
 * copied unchanged or give way to one question mark. A byte that starts no valid sequence is
 * judged by its own value, so the loop gets through malformed input too.
 */
#include "platform/printable.h"

#include <cstdint>

namespace nrover {

namespace {
constexpr char replacement = '?';

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The length and code point of a well-formed UTF-8 sequence of two to four
// bytes at the start of text, or 0 when there is none.
std::size_t sequenceAt(std::string_view text, char32_t& code) {
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 0;
    char32_t min = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
        min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (!isContinuation(byte)) return 0;
        code = (code << 6) | (byte & 0x3F);
    }
    // Turns down overlong forms, surrogates and values past the last code point. E0 80 80 decodes
    // to 0, below the 0x800 minimum, so its bytes are then judged one at a time.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

bool isControl(char32_t code) {
    return code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x061C || code == 0x200E ||
           code == 0x200F || (code >= 0x202A && code <= 0x202E) ||
           (code >= 0x2066 && code <= 0x2069);
}
} // namespace

std::string printable(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    while (!text.empty()) {
        char32_t code = 0;
        std::size_t length = sequenceAt(text, code);
        if (length == 0) { // a byte on its own
            length = 1;
            code = static_cast<unsigned char>(text[0]);
        }
        // E2 80 AE decodes to U+202E, so three bytes become a single "?".
        if (isControl(code))
            shown += replacement;
        else
            shown.append(text.substr(0, length));
        text.remove_prefix(length);
    }
    return shown;
}

} // namespace nrover
