/*
 * Chooses between a terminal display and a headless one, and words the notice for the user. Only
 * an output that is a terminal is tried; a missing type name, or a failure reported by the
 * terminal display, then picks the text. When no terminal display was opened, the headless one
 * takes its place.
 */
#include "platform/screen_factory.h"

#include "platform/headless_screen.h"
#include "platform/terminal_screen.h"

#include <cstdlib>
#include <unistd.h>

namespace nrover {

namespace {
constexpr std::string_view noTermNotice = "nrover: TERM is not set, running without a screen";
constexpr std::string_view terminalNoticeStart = "nrover: terminal '";
constexpr std::string_view unknownTerminalProblem = "' unknown";
constexpr std::string_view noCursorProblem = "' cannot place the cursor";
constexpr std::string_view terminalNoticeEnd = ", running without a screen";

std::string terminalNotice(const std::string& name, std::string_view problem) {
    return std::string{terminalNoticeStart} + name + std::string{problem} +
           std::string{terminalNoticeEnd};
}
} // namespace

std::unique_ptr<Display> openDisplayOn(std::FILE* out, std::FILE* in, const char* termName,
                                       std::string* notice) {
    std::string said;
    std::unique_ptr<Display> display;
    if (::isatty(::fileno(out))) {
        // A null type name becomes an empty one, so unset and empty both skip the open and give
        // the same notice.
        std::string name = termName != nullptr ? termName : "";
        TerminalDisplay::OpenFailure failure = TerminalDisplay::OpenFailure::none;
        if (!name.empty()) display = TerminalDisplay::open(out, in, name, &failure);
        if (name.empty()) {
            said = noTermNotice;
        } else if (failure == TerminalDisplay::OpenFailure::unknownTerminal) {
            said = terminalNotice(name, unknownTerminalProblem);
        } else if (failure == TerminalDisplay::OpenFailure::noCursorAddressing) {
            said = terminalNotice(name, noCursorProblem);
        }
    }
    // Assigned even when empty, so text left from an earlier call does not survive.
    if (notice != nullptr) *notice = said;
    if (!display) display = std::make_unique<HeadlessDisplay>(out);
    return display;
}

std::unique_ptr<Display> openDisplay(std::string* notice) {
    return openDisplayOn(stdout, stdin, std::getenv("TERM"), notice);
}

} // namespace nrover
