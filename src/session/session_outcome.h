#pragma once
// How a session ended, entry by entry, told as one line for the user who
// reads the log in the morning, and whether all of it went well.
#include <string>

namespace nrover {

struct Run;

struct SessionOutcome {
    bool aborted = false;
    int boards = 0;              // non-empty names of the session file
    int connected = 0;           // the board answered and the login worked
    int cutShort = 0;            // of those, calls that ended before their log-off
    int skipped = 0;             // "-" before the board answered
    int givenUp = 0;             // at the redial limit, to ZOZEDED.SES
    int notInDirectory = 0;      // named no record of bbsinfo.nr
    int unfinished = 0;          // not yet done when the session was aborted
    bool unfinishedLost = false; // and "s-i-p.ses" could not be written
    int notCalled = 0;           // never reached: after an empty line, or beyond the 50th
    int failedTransfers = 0;
    int captureProblems = 0; // calls whose capture log met a file in the way
};

SessionOutcome tallySession(const Run& run, bool aborted);

// True when the session was completed and every entry ended connected, its
// call not cut short, or was skipped, with no transfer failed and no capture
// log that met a file in the way.
bool allWell(const SessionOutcome& outcome);

// "nrover: TEST.SES completed: 3 boards, 2 connected, 1 given up (ZOZEDED.SES)"
std::string summaryLine(const std::string& sessionName, const SessionOutcome& outcome);

} // namespace nrover
