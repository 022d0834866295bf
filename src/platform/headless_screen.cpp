#include "platform/headless_screen.h"

#include "platform/cp437.h"

#include <cerrno>

namespace nrover {

namespace {
constexpr std::string_view boardSeparator = ": ";
} // namespace

std::string headlessLinePrefix(std::string_view timeOfDay, std::string_view board) {
    std::string prefix(timeOfDay);
    prefix += ' ';
    if (!board.empty()) {
        prefix += board;
        prefix += boardSeparator;
    }
    return prefix;
}

void HeadlessDisplay::note(std::string_view line) {
    const std::string prefix = prefix_ ? prefix_() : std::string();
    std::string text;
    text.reserve(prefix.size() + line.size() + 1);
    for (std::string_view part : {std::string_view(prefix), line})
        for (char byte : part)
            text += cp437ToUtf8(static_cast<std::uint8_t>(byte));
    text += '\n';
    if (outputGone_) return;
    // A reader that has gone (`| head -1`) takes no more lines; the run goes
    // on without them and ends as it would have.
    if (std::fwrite(text.data(), 1, text.size(), out_) != text.size() || std::fflush(out_) != 0) {
        outputGone_ = errno == EPIPE;
        std::clearerr(out_);
    }
}

} // namespace nrover
