#include "session/board_results.h"

namespace nrover {

std::string sizeText(std::uint64_t bytes) {
    std::string digits = std::to_string(bytes);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), ",");
    return digits + (bytes == 1 ? " byte" : " bytes");
}

} // namespace nrover
