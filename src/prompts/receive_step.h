#pragma once
// One pass of taking in what the line brings: read the waiting batch, poll one
// key, show and capture the text, keep the current line, apply the automatic
// answers. A pass never waits. It may end the call (Esc, "-", the time limit,
// a lost carrier) by throwing CallEnded.
namespace nrover {

struct Run;

inline constexpr int recentTextLength = 70;

// Returns whether the pass had anything to do (a batch or a key); a wait that
// gets false may idle before the next pass.
bool receiveStep(Run& run);

} // namespace nrover
