#pragma once
// The idle limit: a connected board that sends nothing for idle_limit seconds
// of nrover.conf has stopped answering, and its call ends with "No response
// from the board". Silence counts from the board's last byte, or from when
// the line last started afresh (the connection, the end of a transfer, whose
// program held the line meanwhile).
#include <cstdint>

namespace nrover {

struct Run;

// The board was heard now, or the line starts afresh.
void heardFromBoard(Run& run);
// The moment the silence ends the call (monotonicMs()), or -1 for none: no
// connection, or no limit.
std::int64_t silenceDeadlineMs(const Run& run);
// Ends the call (throws CallEnded) once the deadline has passed.
void checkSilence(Run& run);

} // namespace nrover
