#pragma once
// What a session holds once, whatever number of lines call its boards: the
// user's files as read, the session table, the counters, the report, the
// results of every entry and how the session came to its end. Each line's
// Run refers to it.
#include "session/bbs_directory.h"
#include "session/board_results.h"
#include "session/dialect.h"
#include "session/program_conf.h"
#include "session/session_counters.h"
#include "session/session_report.h"
#include "session/session_table.h"
#include "session/settings.h"

#include <atomic>
#include <map>
#include <set>
#include <string>

namespace nrover {

struct Session {
    Settings settings;
    ProgramConf conf; // nrover.conf
    // The dialects the board sections of nrover.conf name, read at start-up.
    std::map<std::string, Dialect> dialects;
    BbsDirectory directory;
    SessionTable table;
    std::string sessionName;
    SessionCounters counters;
    SessionReport report;
    BoardResults results; // what each entry came to, for the report's results table

    // Set by a termination signal; the next receive step ends the call as Esc does.
    const std::atomic<bool>* stopRequested = nullptr;
    // Which termination signal it was (0: none), to say what ended the session.
    const std::atomic<int>* stopSignal = nullptr;
    bool interactive = true;       // false without a terminal: nobody can type a session name
    std::string closingError;      // why the session could not be closed properly
    std::string errorNote;         // a line for standard error once the terminal is back
    std::string inProgressFailure; // why "s-i-p.ses" could not be written, or ""
    std::string summary;           // how the session ended, one line for standard output
    std::set<int> cutEntries;      // the entries whose calls an abort cut short
    // The lines the session calls on: --lines (linesOption, 0 when not
    // given) or nrover.conf's "lines", set at start-up.
    int linesOption = 0;
    int lineCount = 1;
    // The board of the line whose note is being told, on a session of several.
    std::string noteBoard;
};

} // namespace nrover
