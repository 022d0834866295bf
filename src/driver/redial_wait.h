#pragma once
// The spacing of redials: two attempts at the same board are at least
// redial_pause seconds of nrover.conf apart. While a board must wait, its
// pass goes on with the others; when only waiting boards are left, the
// program waits for the earliest of them, its keys and signals working
// throughout.
namespace nrover {

struct Run;
struct SessionEntry;

// After a call: an entry it left not done may be dialled again once the pause
// has run from now.
void startRedialPause(Run& run, SessionEntry& entry);
// The entry has to wait before it is dialled again.
bool waitingToRedial(Run& run, const SessionEntry& entry);
// At the end of a pass that left entries not done: waits until the earliest of
// them may be dialled, when none may be yet. Meanwhile Esc or a termination
// signal aborts the session (returns false), "-" skips the board waited for
// and "+" switches the view.
bool waitForRedial(Run& run);

} // namespace nrover
