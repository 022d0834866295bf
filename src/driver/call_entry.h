#pragma once
// One call for the current session entry, from the board lookup to the end of
// the board tasks. It never returns: it ends by CallEnded (or an error), and
// the driver continues in the hang-up path. An entry whose board is not in
// the directory is passed over (EntryPassedOver) before anything is opened.
namespace nrover {

struct Run;

void callEntry(Run& run);
// Waits for the modem's answer to the dial; returns only on a connection.
void waitForResult(Run& run);

} // namespace nrover
