#pragma once
// The user upgrade run of the QUILLBY board: for every name left in "UPGRADE",
// the upgrade keystrokes, and a welcome message appended to "quillby.REP" for
// posting. The list is deleted when the run is over.
namespace nrover {

struct Run;

// The run's own files in the current directory: the names still to upgrade
// and the note welcomed with.
inline constexpr const char* upgradeListFile = "upgrade";
inline constexpr const char* upgradeNoteFile = "upnote";

// True when the run is due: "UPGRADE" exists and the entry names QUILLBY.
bool upgradeRunDue(Run& run);
void runUserUpgrade(Run& run);

} // namespace nrover
