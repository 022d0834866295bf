#include "driver/dispatcher.h"

#include "session/session_table.h"

namespace nrover {

namespace {
// One past the last entry of the pass.
int passEnd(const SessionTable& table) {
    int i = 1;
    while (i <= maxEntries && !table.entry(i).boardName.empty())
        ++i;
    return i;
}
} // namespace

int Dispatcher::next(const SessionTable& table, const std::set<int>& inFlight, std::int64_t nowMs) {
    const int end = passEnd(table);
    auto callable = [&](int i) {
        const SessionEntry& e = table.entry(i);
        return !e.done() && !inFlight.contains(i) && e.redialAtMs <= nowMs;
    };
    for (int i = cursor_; i < end; ++i) {
        if (callable(i)) {
            cursor_ = i + 1;
            return i;
        }
    }
    // The pass is over: the next one begins at the first entry.
    for (int i = 1; i < std::min(cursor_, end); ++i) {
        if (callable(i)) {
            cursor_ = i + 1;
            return i;
        }
    }
    cursor_ = 1;
    return 0;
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
        if (earliest == 0 || e.redialAtMs < table.entry(earliest).redialAtMs) earliest = i;
    }
    return earliest;
}

} // namespace nrover
