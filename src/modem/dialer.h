#pragma once
// The modem's answer to a dial, and what a failed attempt does to the entry.
#include <cstdint>
#include <string_view>

namespace nrover {

struct Run;

// noAnswer: nothing came within resultWaitMs of the dial. modemError and
// noAnswer fail the attempt as no carrier does.
enum class DialResult { none, busy, noCarrier, connected, modemError, noAnswer };

// How long the dial's result wait lasts without a result word: longer than
// any modem's carrier wait, so a working modem always says NO CARRIER first.
inline constexpr std::int64_t resultWaitMs = 90'000;

// The result words, tested in order: characters 2 and 3 of the current line
// "BU" / "NO" / "CO", and "BUSY" / "NO CAR" anywhere in the recent text; then
// characters 2 to 4 "ERR".
DialResult testDialResult(Run& run);

// What the activity line says ahead of "Disconnecting " about a failed
// attempt: the port's own reason when it gave one, else the modem's error or
// silence, else nothing.
void showDialFailure(Run& run, DialResult result, std::string_view portReason);

// Counts a failed attempt with the entry's new status ("Busy", "NoCa" or
// "NoLg") and gives the entry up at the redial limit, or at once when the
// failure is permanent (no redial can mend it).
void countFailedAttempt(Run& run, std::string_view status, bool permanent);

// Counts a failed dial (busy, or one of the no-carrier kinds) as above and
// ends the call (throws CallEnded). reason is shown after "Disconnecting ".
[[noreturn]] void failDialAttempt(Run& run, DialResult result, std::string_view reason,
                                  bool permanent = false);

} // namespace nrover
