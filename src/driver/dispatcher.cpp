/*
 * Picks entries by scanning the session table up to its first empty name. The dispatcher keeps
 * only a cursor between calls; the done marks, redial times and entries in flight come from the
 * caller each time.
 */
#include "driver/dispatcher.h"

#include "session/session_table.h"

#include <algorithm>

namespace nrover {

namespace {
// One past the last entry of the pass.
int passEnd(const SessionTable& table) {
    int i = 1;
    while (i <= maxEntries && !table.entry(i).boardName.empty())
        ++i;
    // Gives 1 for an empty pass and maxEntries + 1 for a full table.
    return i;
}
} // namespace

int Dispatcher::next(const SessionTable& table, const std::set<int>& inFlight, std::int64_t nowMs) {
    const int end = passEnd(table);
    auto callable = [&](int i) {
        const SessionEntry& e = table.entry(i);
        return !e.done() && !inFlight.contains(i) && e.redialAtMs <= nowMs;
    };
    auto firstCallable = [&](int from, int to) {
        for (int i = from; i < to; ++i)
            if (callable(i)) return i;
        return 0;
    };
    // When the pass is over, the next one begins at the first entry.
    int index = firstCallable(cursor_, end);
    // With the cursor at 3 and the end at 5, entries 3 and 4 are tried first, then 1 and 2. The
    // min keeps this search inside the pass.
    if (index == 0) index = firstCallable(1, std::min(cursor_, end));
    // When nothing is callable, index is 0 and the cursor returns to 1.
    cursor_ = index + 1;
    return index;
}

bool passComplete(const SessionTable& table) {
    for (int i = 1; i < passEnd(table); ++i)
        if (!table.entry(i).done()) return false;
    return true;
}

int earliestRedial(const SessionTable& table, const std::set<int>& inFlight) {
    int earliest = 0;
    for (int i = 1; i < passEnd(table); ++i) {
        const SessionEntry& e = table.entry(i);
        if (e.done() || inFlight.contains(i)) continue;
        // On equal times the lower entry number stays.
        if (earliest == 0 || e.redialAtMs < table.entry(earliest).redialAtMs) earliest = i;
    }
    return earliest;
}

} // namespace nrover
