/*
 * Walks the table's entries from 1 and reports names that cannot lead to a call: those standing
 * after an empty name and those the directory does not find. An empty status marks the end of what
 * the file supplied and stops the walk. One further finding counts the names left over beyond the
 * table.
 */
#include "check/session_checks.h"

#include "check/findings.h"
#include "session/bbs_directory.h"
#include "session/session_table.h"

namespace nrover {

void checkSession(Findings& findings, const std::string& sessionName, const SessionTable& table,
                  BbsDirectory& directory) {
    bool ended = false; // the run's pass stops at the first empty name
    for (int i = 1; i <= maxEntries; ++i) {
        const SessionEntry& entry = table.entry(i);
        const std::string name = sessionName + ": name " + std::to_string(i);
        if (entry.status.empty()) break; // not read from the file
        if (entry.boardName.empty()) {
            ended = true;
            continue;
        }
        // A name behind the gap gets the warning alone; whether it matches a record is not looked
        // up.
        if (ended) {
            findings.warning(name + " (" + entry.boardName +
                             "): never called, since an empty name comes before it");
        } else if (!directory.find(entry.boardName)) {
            findings.error(name + " (" + entry.boardName + ") matches no record of " +
                           directoryFileName);
        }
    }
    if (table.unusedNames() > 0)
        findings.warning(sessionName + ": " + std::to_string(table.unusedNames()) +
                         " names beyond the 50th are never called");
}

} // namespace nrover
