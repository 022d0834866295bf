#include "session/program_conf.h"

#include "platform/text.h"

namespace nrover {

const BoardSection* ProgramConf::board(std::string_view name) const {
    for (const BoardSection& section : boards)
        if (sameIgnoringCase(section.name, name)) return &section;
    return nullptr;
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
