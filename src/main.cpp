// Wires the POSIX platform to the session driver.
#include "check/port_checks.h"
#include "cli/command_line.h"
#include "cli/option_actions.h"
#include "driver/call_entry.h"
#include "driver/driver.h"
#include "platform/directory_lock.h"
#include "platform/headless_screen.h"
#include "platform/platform.h"
#include "platform/posix_clock.h"
#include "platform/posix_command_runner.h"
#include "platform/posix_files.h"
#include "platform/posix_serial.h"
#include "platform/printable.h"
#include "platform/program_error.h"
#include "platform/screen_factory.h"
#include "platform/screen_text.h"
#include "platform/terminal_keyboard.h"
#include "platform/terminal_restore.h"
#include "platform/termination.h"
#include "platform/text_screen.h"
#include "session/run.h"
#include "session/startup_error.h"
#include "vmodem/virtual_modem.h"

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// Errors that end the program are told on standard error once the terminal is back.
int fail(const std::string& message) {
    // The terminal comes back before the message is written, because a message printed onto the
    // drawn screen could be lost with it.
    nrover::restoreTerminal();
    std::fprintf(stderr, "nrover: %s\n", nrover::printable(message).c_str());
    return nrover::exitStartupError;
}

} // namespace

// The objects below are declared so that each comes after those it is built from. They are
// destroyed in reverse, so the directory lock is given up only after the run, the devices and the
// display are gone.
int main(int argc, char** argv) {
    using namespace nrover;
    // Skips the program name. With argc 3 the list holds argv[1] and argv[2]; with argc 0 it is
    // empty instead of starting past the end.
    const CommandLine commandLine = readCommandLine({argv + (argc > 0 ? 1 : 0), argv + argc});
    if (commandLine.action != CommandAction::run) return runOption(commandLine);
    // Before anything is drawn or opened: a second run here leaves everything as it was.
    DirectoryLock lock;
    // Nothing has touched the terminal yet, so this exit needs no restoring.
    if (lock.state() != DirectoryLock::State::held) {
        std::fprintf(stderr, "nrover: %s\n", lock.problem().c_str());
        return exitStartupError;
    }
    installTerminationHandlers();
    std::string notice;
    std::unique_ptr<Display> display = openDisplay(&notice);
    if (!notice.empty()) std::fprintf(stderr, "%s\n", notice.c_str());

    // A termination signal ends every pause and wait but the hang-up's guard
    // times, and starts no command.
    PosixClock clock(terminationSignal());
    PosixFiles files;
    TerminalKeyboard keyboard;
    // The line supply below holds this factory by reference, so it has to be a named object that
    // lives until runSession has returned.
    const SerialPortSwitch::VirtualModemFactory virtualModem = [](const std::string& word) {
        return makeVirtualModem(lineKindFor(word));
    };
    SerialPortSwitch serial(virtualModem);
    PosixCommandRunner commands(terminationSignal());
    TextScreen screen(*display);
    Platform platform{clock, files, screen, keyboard, serial, commands};

    // The lines of a session on several: each its own virtual modem and runner.
    const LineSupply lines{
        [&virtualModem] {
            // Called once for each line, so a session on three lines gets three ports and three
            // runners, none shared with another line or with the platform above.
            return LineDevices{std::make_unique<SerialPortSwitch>(virtualModem),
                               std::make_unique<PosixCommandRunner>(terminationSignal())};
        },
        [](const Settings& settings) {
            const int port = comPortNumber(settings);
            const std::string device = serialDeviceFor(port);
            // Port 1 gives "NROVER_COM1". A virtual modem word is turned into an empty device,
            // which marks the port as one that may have several lines.
            return PortOnDevice{"NROVER_COM" + std::to_string(port),
                                isVirtualModemWord(device) ? std::string() : device};
        }};

    Run run(platform);
    run.session().linesOption = commandLine.lines;
    // The run gets the addresses, not the present values, so a signal that arrives later is seen
    // through them.
    run.stopRequested = &terminationRequested();
    run.stopSignal = &lastTerminationSignal();
    // Both ends have to be a terminal: with input from a pipe the run is not interactive, even on
    // a terminal screen.
    run.interactive = ::isatty(STDIN_FILENO) && display->terminal();
    // The board is looked up when the prefix is made. Outside a call of this run it is noteBoard,
    // which a line of a session on several sets just around its own note.
    display->setNotePrefix([&clock, &run] {
        return headlessLinePrefix(clock.timeOfDay(), run.inCall ? run.currentEntry().boardName
                                                                : run.session().noteBoard);
    });

    int status = exitStartupError;
    try {
        status = runSession(run, commandLine.sessionTail, callEntry, &lines);
    } catch (const StartupError& error) {
        // Leaves main at once, so none of the closing messages below are printed after a start-up
        // error.
        return fail(error.what());
    } catch (const ProgramError& error) {
        return fail(error.what());
    }
    // Has to be asked before the reset, which leaves no display to ask.
    const bool onTerminal = display->terminal();
    // The screen object outlives its display, so from here on only its model is read and nothing
    // is drawn.
    display.reset();
    restoreTerminal();
    // The report box stays in the terminal given back, above the summary.
    if (onTerminal && !run.summary.empty())
        std::fputs(screenLines(screen.model(), localeTakesUtf8()).c_str(), stdout);
    if (!run.summary.empty()) std::printf("%s\n", printable(run.summary).c_str());
    // The troubles from here on are independent of each other: several may be told in one run, and
    // none changes the exit status.
    if (!run.closingError.empty())
        std::fprintf(stderr, "nrover: %s\n", printable(run.closingError).c_str());
    if (!run.inProgressFailure.empty())
        std::fprintf(stderr, "nrover: s-i-p.ses could not be written: %s\n",
                     printable(run.inProgressFailure).c_str());
    if (!run.errorNote.empty())
        std::fprintf(stderr, "nrover: %s\n", printable(run.errorNote).c_str());
    if (!run.report.failure().empty())
        std::fprintf(stderr, "nrover: the session report stopped early: %s\n",
                     printable(run.report.failure()).c_str());
    return status;
}
