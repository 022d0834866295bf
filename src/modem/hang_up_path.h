#pragma once
// Where every call ends: the capture log is kept when the call got through,
// the reason is shown, the modem is hung up and every file is closed. After
// Esc the unfinished entries are saved as the session in progress.
namespace nrover {

struct Run;

// An error inside the path gives the call up; what must still happen (files
// and port closed, the session in progress saved) happens all the same.
void hangUpPath(Run& run);
// The pop-up, two seconds, and "s-i-p.ses" with the entries not yet done and
// those whose calls the abort cut short (run.cutEntries). A list
// that cannot be written is told on the screen and in the report and kept
// in run.inProgressFailure.
void saveSessionInProgress(Run& run);

} // namespace nrover
