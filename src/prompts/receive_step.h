#pragma once
// One pass of taking in what the line brings: read the waiting batch, poll one
// key, show and capture the text, keep the current line, apply the automatic
// answers. A pass never waits. It may end the call (Esc, "-", the time limit,
// the idle limit, a lost carrier) by throwing CallEnded.
#include <cstddef>
#include <string>

namespace nrover {

struct Run;

inline constexpr int recentTextLength = 70;
// A line longer than this goes to the capture log in pieces as it comes, so
// that a board sending without CR cannot make the program hold it all.
inline constexpr std::size_t rawLineKeep = 4096;

// Returns whether the pass had anything to do (a batch or a key); a wait that
// gets false may idle before the next pass.
bool receiveStep(Run& run);

// The controls that end a call wherever the program waits: Esc ends it with
// "Aborted", "-" with "Skip" (the entry done), by throwing CallEnded; any
// other key is left to the caller.
bool isCallControl(const std::string& key);
void endCallForKey(Run& run, const std::string& key);
// A termination request ends the call as Esc does.
void endCallIfStopped(Run& run);

} // namespace nrover
