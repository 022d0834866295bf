#pragma once
// The state of one run of the program, shared by every part of it and passed
// by reference. main builds it on the real platform; a test builds it on fakes.
#include "platform/platform.h"
#include "session/bbs_directory.h"
#include "session/board_results.h"
#include "session/call_state.h"
#include "session/capture_log.h"
#include "session/dialect.h"
#include "session/port_input.h"
#include "session/program_conf.h"
#include "session/receive_state.h"
#include "session/session_counters.h"
#include "session/session_report.h"
#include "session/session_table.h"
#include "session/settings.h"

#include <atomic>
#include <map>
#include <string>

namespace nrover {

struct Run {
    explicit Run(Platform& p) : platform(p), capture(p.files, p.clock) {}

    Platform& platform;

    // Session data.
    Settings settings;
    ProgramConf conf; // nrover.conf
    // The dialects the board sections of nrover.conf name, read at start-up.
    std::map<std::string, Dialect> dialects;
    BbsDirectory directory;
    BoardRecord* board = nullptr; // the record selected for the current entry
    SessionTable table;
    std::string sessionName;
    SessionCounters counters;
    SessionReport report;
    CaptureLog capture;
    BoardResults results; // what each entry came to, for the report's results table

    // Driver state.
    int entryIndex = 1;
    bool captureOn = true;
    bool fullScreenMode = false;
    bool maxTimeExceeded = false;
    std::string disconnectReason;
    bool inCall = false; // from the board's lookup to the end of its hang-up path
    CallState call;      // the call being made, fresh for each
    bool errorTrapArmed = false;
    // Set by a termination signal; the next receive step ends the call as Esc does.
    const std::atomic<bool>* stopRequested = nullptr;
    bool abortPending() const { return stopRequested && stopRequested->load(); }
    // Which termination signal it was (0: none), to say what ended the session.
    const std::atomic<int>* stopSignal = nullptr;
    bool interactive = true;       // false without a terminal: nobody can type a session name
    std::string closingError;      // why the session could not be closed properly
    std::string errorNote;         // a line for standard error once the terminal is back
    std::string inProgressFailure; // why "s-i-p.ses" could not be written, or ""
    std::string summary;           // how the session ended, one line for standard output
    int cutEntry = 0;              // the entry whose call an abort cut short (0: none)

    // The call's derived values.
    std::string portDescription;
    std::string loginLine;
    std::string cmdEnd;
    const Dialect* dialect = &builtInDialect(); // how the board of the call speaks

    // What the receive step keeps between passes.
    ReceiveState receive;
    // What the serial link (modem/serial_link.h) has read ahead of its batches.
    PortInput input;

    SessionEntry& currentEntry() { return table.entry(entryIndex); }
    BoardResult& currentResult() { return results.entry(entryIndex); }
};

} // namespace nrover
