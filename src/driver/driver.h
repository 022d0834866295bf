#pragma once
// The run of the program: start-up, the passes over the session's entries,
// and the end of the session with the directory rewrite and the report box.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace nrover {

class CommandRunner;
class SerialPort;
struct Run;
struct Settings;

enum ExitStatus : int {
    exitCompleted = 0,
    exitStartupError = 1, // also: the session could not be closed properly
    exitSessionNotFound = 2,
    exitAborted = 3,
    // Completed, but not every entry ended connected or skipped with "-", or a
    // transfer failed.
    exitIncomplete = 4,
};

// Makes one call for run.entryIndex. The program's is callEntry; tests put a
// stand-in here. It ends by CallEnded, EntryPassedOver or a ProgramError.
using CallFunction = std::function<void(Run&)>;

// One call of run.entryIndex and its end: the call, what its end means for
// the entry (modem/call_outcome.h), the hang-up path, and the pause before the
// entry's redial. An error before the first dial of the run propagates.
void makeCall(Run& run, const CallFunction& call);

// What each line of a session on several has of its own, made by whoever
// knows the platform (main, or a test's fakes).
struct LineDevices {
    std::shared_ptr<SerialPort> serial;
    std::shared_ptr<CommandRunner> commands;
};
// The session's port when it is a modem device, which can have one line only.
struct PortOnDevice {
    std::string variable; // "NROVER_COM1"
    std::string device;   // "/dev/ttyS0"; empty: the port is a virtual modem's
};
struct LineSupply {
    std::function<LineDevices()> make;
    std::function<PortOnDevice(const Settings&)> portOnDevice;
};

// Runs the whole session. Start-up errors (a missing or short settings or
// directory file, a first call whose port or capture log cannot be opened)
// propagate as StartupError or ProgramError, with nothing dialled or written.
// A session that ran leaves its one-line summary in run.summary. A session
// on several lines (nrover.conf's "lines", or --lines) calls on the lines
// the supply makes; without one, or on a port that is a device, that is a
// start-up error naming the setting.
int runSession(Run& run, std::string_view commandTail, const CallFunction& call,
               const LineSupply* supply = nullptr);

} // namespace nrover
