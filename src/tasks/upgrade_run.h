#pragma once
// The user upgrade run of the QUILLBY board: for every name left in "UPGRADE",
// the upgrade keystrokes, and a welcome message appended to "quillby.REP" for
// posting. The list is deleted when the run is over.
namespace nrover {

struct Run;

// True when the run is due: "UPGRADE" exists and the entry names QUILLBY.
bool upgradeRunDue(Run& run);
void runUserUpgrade(Run& run);

} // namespace nrover
