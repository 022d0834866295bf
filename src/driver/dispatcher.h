#pragma once
// Which entry a free line calls next, on a session of several lines. The
// entries are handed out in passes, as one line calls them: from the entry
// after the last one handed out to the end of the pass (the first empty
// name), then from entry 1 again. An entry is handed out when it is not done,
// not being called on another line and not waiting out its redial pause, so
// on one line the order of the calls is that of the passes.
#include <cstdint>
#include <set>

namespace nrover {

class SessionTable;

class Dispatcher {
public:
    // The entry to call now (0: none may be called now).
    int next(const SessionTable& table, const std::set<int>& inFlight, std::int64_t nowMs);

private:
    int cursor_ = 1;
};

// Whether every entry of the pass is done.
bool passComplete(const SessionTable& table);
// The entry of the pass not done and not in flight whose redial pause ends
// first (0: none).
int earliestRedial(const SessionTable& table, const std::set<int>& inFlight);

} // namespace nrover
