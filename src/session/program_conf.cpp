/*
 * Finds a board's section by name, checks the line count a setting gives, and words that setting
 * for messages.
 */
#include "session/program_conf.h"

#include "platform/text.h"

#include <charconv>

namespace nrover {

const BoardSection* ProgramConf::board(std::string_view name) const {
    // Of two sections with the same name the first wins; the pointer leads into boards, so
    // changing that vector can invalidate it.
    for (const BoardSection& section : boards)
        if (sameIgnoringCase(section.name, name)) return &section;
    return nullptr;
}

int readLineCount(std::string_view value) {
    int n = 0;
    const char* end = value.data() + value.size();
    const auto [stop, error] = std::from_chars(value.data(), end, n);
    // The whole value must be the number: "3" gives 3, while "3x", " 3" and "17" give 0.
    if (value.empty() || error != std::errc() || stop != end || n < 1 || n > maxLines) return 0;
    return n;
}

std::string linesSetting(int lines, bool byOption) {
    const std::string n = std::to_string(lines);
    return byOption ? "--lines " + n : "lines = " + n + " in " + confFileName;
}

std::string linesOnDeviceProblem(std::string_view setting, std::string_view variable,
                                 std::string_view device) {
    return std::string(setting) +
           " needs the virtual modem (telnet, raw or ssh) on the session's port, but " +
           std::string(variable) + " is the device " + std::string(device);
}

} // namespace nrover
