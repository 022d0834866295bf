#include "session/startup_error.h"

#include "platform/program_error.h"
#include "platform/text.h"

namespace nrover {

namespace {
constexpr const char* notFoundText = ": file not found";

// True when text begins with "<name>:", the name's letters in either case, as
// the file service words its own messages.
bool namesFile(std::string_view text, std::string_view name) {
    if (text.size() <= name.size() || text[name.size()] != ':') return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (upperCase(text[i]) != upperCase(name[i])) return false;
    return true;
}
} // namespace

StartupError unreadableFileError(std::string_view fileName, const ProgramError& error) {
    const std::string name(fileName);
    if (error.number() == errFileNotFound) return StartupError(name + notFoundText);
    const std::string_view detail = error.what();
    if (namesFile(detail, fileName)) return StartupError(std::string(detail));
    return StartupError(name + ": " + std::string(detail));
}

} // namespace nrover
