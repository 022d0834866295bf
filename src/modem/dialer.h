#pragma once
// The modem's answer to a dial, and what a failed attempt does to the entry.
#include <string_view>

namespace nrover {

struct Run;

enum class DialResult { none, busy, noCarrier, connected };

// The result words, tested in order: characters 2 and 3 of the current line
// "BU" / "NO" / "CO", and "BUSY" / "NO CAR" anywhere in the recent text.
DialResult testDialResult(Run& run);

// Counts a busy or no-carrier attempt, gives the entry up at the redial limit
// and ends the call (throws CallEnded). reason is shown after "Disconnecting ".
[[noreturn]] void failDialAttempt(Run& run, DialResult result, std::string_view reason);

} // namespace nrover
