/*
 * Sums up a session for its closing line. tallySession turns the run's counters and table into a
 * SessionOutcome, sorting the named entries into done, unfinished and not called; allWell and
 * summaryLine then work from that outcome alone. The tally copies the counters, so it has to be
 * taken once they no longer change.
 */
#include "session/session_outcome.h"

#include "session/run.h"

#include <algorithm>

namespace nrover {

namespace {
constexpr const char* summaryStart = "nrover: ";
constexpr const char* completedWord = " completed: ";
constexpr const char* abortedWord = " aborted: ";

// "3 boards", "1 board"; the parts after the first two are left out at 0.
void addPart(std::string& line, int count, const std::string& one, const std::string& many,
             bool always = false) {
    if (count == 0 && !always) return;
    // The opening text ends in a blank, so the first part gets no comma; the line must not be
    // empty here, as back() needs a character.
    if (line.back() != ' ') line += ", ";
    line += std::to_string(count) + (count == 1 ? one : many);
}

void addPart(std::string& line, int count, const std::string& text) {
    addPart(line, count, text, text);
}

std::string inFile(const char* name) {
    return std::string(" (") + name + ")";
}
} // namespace

SessionOutcome tallySession(const Run& run, bool aborted) {
    SessionOutcome o;
    o.aborted = aborted;
    o.unfinishedLost = !run.inProgressFailure.empty();
    o.boards = run.table.numbersToCall() + run.table.unusedNames();
    o.connected = run.counters.connected;
    o.cutShort = run.counters.cutShort;
    o.givenUp = run.counters.givenUp;
    o.notInDirectory = run.counters.notInDirectory;
    o.failedTransfers = run.counters.failedTransfers;
    o.captureProblems = run.counters.captureProblems;
    // Entries that are done and were not cut by an abort. Taking the counted endings from it
    // leaves the skipped ones: 6 done with 4 connected and 1 given up leave 1.
    int done = 0;
    for (int i = 1; i <= maxEntries; ++i) {
        const SessionEntry& e = run.table.entry(i);
        // An empty name does not end the loop, and numbersToCall counts names, not positions.
        // After an abort with A, an empty line, C and D it is 3, so an undone C is unfinished and
        // an undone D not called.
        if (e.boardName.empty()) continue;
        if (e.done() && run.cutEntries.contains(i)) {
            // It answered, but the abort cut its call: it waits in "s-i-p.ses".
            ++o.unfinished;
            // The connected counter already holds this entry; taking it back here keeps the entry
            // from being told twice.
            --o.connected;
        } else if (e.done())
            ++done;
        else if (aborted && i <= run.table.numbersToCall())
            ++o.unfinished; // as "s-i-p.ses" holds them
        else
            ++o.notCalled;
    }
    // Names beyond the 50th have no table entry, so the loop could not see them.
    o.notCalled += run.table.unusedNames();
    // Every other way to be done is the user's "-" before an answer.
    o.skipped = std::max(0, done - o.connected - o.givenUp - o.notInDirectory);
    return o;
}

bool allWell(const SessionOutcome& o) {
    return !o.aborted && o.cutShort == 0 && o.givenUp == 0 && o.notInDirectory == 0 &&
           o.unfinished == 0 && o.notCalled == 0 && o.failedTransfers == 0 &&
           o.captureProblems == 0;
}

std::string summaryLine(const std::string& sessionName, const SessionOutcome& o) {
    std::string line = summaryStart + sessionName + (o.aborted ? abortedWord : completedWord);
    addPart(line, o.boards, " board", " boards", true);
    addPart(line, o.connected, " connected", " connected", true);
    addPart(line, o.cutShort, " cut short");
    addPart(line, o.skipped, " skipped");
    addPart(line, o.givenUp, " given up" + inFile(givenUpFileName));
    addPart(line, o.notInDirectory, std::string(" not in ") + directoryFileName);
    addPart(line, o.unfinished,
            " unfinished" + (o.unfinishedLost
                                 ? std::string(" (") + inProgressFileName + " could not be written)"
                                 : inFile(inProgressFileName)));
    addPart(line, o.notCalled, " not called");
    addPart(line, o.failedTransfers, " transfer failed", " transfers failed");
    addPart(line, o.captureProblems, " capture log with a file in the way",
            " capture logs with a file in the way");
    return line;
}

} // namespace nrover
