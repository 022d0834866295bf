#pragma once
// The error trap of a call. The serial line's device input/output error (57)
// is recovered from: noise filter on, the port reopened, the board nudged
// with a CR after every third. Every other error ends the call.
namespace nrover {

struct Run;
class ProgramError;

inline constexpr const char* noiseFilterOff = "Noise Filter:[OFF]";
inline constexpr const char* noiseFilterOn = "Noise Filter:[ON ]";
inline constexpr int noiseIndicatorRow = 25;
inline constexpr int noiseIndicatorCol = 60;

// Writes the noise-filter indicator at row 25, column 60, in both screen modes.
void showNoiseIndicator(Run& run, bool on);

// For a 57 raised while the receive step read the line: sets the reason
// (but keeps "Logged off" during the log-off) and recovers; the caller starts
// the receive step over.
void recoverFromLineError(Run& run, const ProgramError& error);
// For any other error of a call: shows the error's text on the activity line
// (and so in the report) and sets the reason "..." with the error's number
// and site; the call then ends in the hang-up path.
void takeCallError(Run& run, const ProgramError& error);

} // namespace nrover
