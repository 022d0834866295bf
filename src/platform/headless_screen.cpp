#include "platform/headless_screen.h"

#include "platform/cp437.h"

#include <string>

namespace nrover {

void HeadlessScreen::note(std::string_view line) {
    std::string text;
    text.reserve(line.size() + 1);
    for (char byte : line)
        text += cp437ToUtf8(static_cast<std::uint8_t>(byte));
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), out_);
    std::fflush(out_);
}

} // namespace nrover
