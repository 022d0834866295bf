#pragma once
// The automatic answers: tested in their order on the current line at the end
// of every receive pass; the first that matches answers and empties the line,
// so at most one answer is given per pass. They log the user in, page through
// welcome screens and bulletins, and notice a dropped line ("NO CARRIER").
namespace nrover {

struct Run;

// May end the call (throws CallEnded) when the line holds "NO CARRIER".
void applyAutomaticAnswers(Run& run);

} // namespace nrover
