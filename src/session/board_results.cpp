/*
 * Turns a byte count into text, placing a comma wherever the digits still to come number a
 * multiple of three.
 */
#include "session/board_results.h"

namespace nrover {

std::string sizeText(std::uint64_t bytes) {
    const std::string digits = std::to_string(bytes);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    return grouped + (bytes == 1 ? " byte" : " bytes");
}

} // namespace nrover
