#pragma once
// The counters of a session, shown on the status screen.
#include <string>

namespace nrover {

struct SessionCounters {
    int newLogsCreated = 0;
    int filesDownloaded = 0;
    int filesUploaded = 0;
    int messagesSent = 0;
    // Transfers whose command failed this session; any makes the run's outcome "not all well".
    int failedTransfers = 0;
    // Calls whose capture log met something in the way of its generations;
    // any makes the outcome "not all well" too.
    int captureProblems = 0;
    // How the entries ended, each counted once, when it became done: the
    // board answered, it was given up at the redial limit, or it named no
    // record of the directory.
    int connected = 0;
    int givenUp = 0;
    int notInDirectory = 0;
    // Calls of boards reached that ended before their log-off: through the
    // error trap, a lost carrier, the time limit or the idle limit.
    int cutShort = 0;
    std::string startTime;
};

} // namespace nrover
