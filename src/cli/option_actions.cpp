#include "cli/option_actions.h"

#include "check/check_host.h"
#include "check/file_check.h"
#include "cli/help_text.h"
#include "cli/version_text.h"
#include "platform/posix_files.h"

#include <cstdio>

namespace nrover {

namespace {
constexpr int exitSuccess = 0;
constexpr int exitRefused = 1;
} // namespace

int runOption(const CommandLine& line) {
    switch (line.action) {
    case CommandAction::help:
        // In one write: a reader that stops at its first line (grep -q, head)
        // is not left to a second write into a pipe it has closed.
        static char whole[1 << 16];
        std::setvbuf(stdout, whole, _IOFBF, sizeof whole);
        std::fputs(helpText, stdout);
        return exitSuccess;
    case CommandAction::version:
        std::fputs(versionText().c_str(), stdout);
        return exitSuccess;
    case CommandAction::refused:
        if (!line.refusedValue.empty())
            std::fprintf(stderr, "nrover: %s %s\n%s", line.refusedOption.c_str(),
                         line.refusedValue.c_str(), usageText);
        else
            std::fprintf(stderr, "nrover: unknown option %s\n%s", line.refusedOption.c_str(),
                         usageText);
        return exitRefused;
    case CommandAction::check: {
        PosixFiles files;
        PosixCheckHost host;
        return reportFindings(checkFiles(files, host, line.sessionTail, line.lines), stdout);
    }
    case CommandAction::run:
        break;
    }
    return exitRefused;
}

} // namespace nrover
