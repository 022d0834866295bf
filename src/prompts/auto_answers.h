#pragma once
// The automatic answers: tested in their order on the current line at the end
// of every receive pass; the first that matches answers and empties the line,
// so at most one answer is given per pass. They log the user in, page through
// welcome screens and bulletins, and notice a dropped line ("NO CARRIER").
#include <cstdint>

namespace nrover {

struct Run;

// May end the call (throws CallEnded) when the line holds "NO CARRIER". A
// question found on the board's screen is answered only once the board has
// been quiet for screenSettleMs (waits.h).
void applyAutomaticAnswers(Run& run);
// When a question found on the board's screen is due to be answered
// (monotonicMs()), or -1 when none waits: the moment a wait wakes for.
std::int64_t screenAnswerDueMs(const Run& run);

} // namespace nrover
