#include "session/program_conf.h"

#include "platform/text.h"

namespace nrover {

const BoardSection* ProgramConf::board(std::string_view name) const {
    for (const BoardSection& section : boards)
        if (sameIgnoringCase(section.name, name)) return &section;
    return nullptr;
}

} // namespace nrover
