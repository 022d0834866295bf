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

std::unique_ptr<TextScreen> openScreenOn(std::FILE* out, std::FILE* in, const char* termName,
                                         std::string* notice) {
    std::string said;
    std::unique_ptr<TextScreen> screen;
    if (::isatty(::fileno(out))) {
        std::string name = termName != nullptr ? termName : "";
        TerminalScreen::OpenFailure failure = TerminalScreen::OpenFailure::none;
        if (!name.empty()) screen = TerminalScreen::open(out, in, name, &failure);
        if (name.empty()) {
            said = noTermNotice;
        } else if (failure == TerminalScreen::OpenFailure::unknownTerminal) {
            said = terminalNotice(name, unknownTerminalProblem);
        } else if (failure == TerminalScreen::OpenFailure::noCursorAddressing) {
            said = terminalNotice(name, noCursorProblem);
        }
    }
    if (notice != nullptr) *notice = said;
    if (!screen) screen = std::make_unique<HeadlessScreen>(out);
    return screen;
}

std::unique_ptr<TextScreen> openScreen(std::string* notice) {
    return openScreenOn(stdout, stdin, std::getenv("TERM"), notice);
}

} // namespace nrover
