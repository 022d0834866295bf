#pragma once
// What the nrover-board tool says about a call, whichever way it serves it
// (telnet, a pty modem, standard input and output).

namespace nrover::sim {

inline constexpr const char* toolName = "nrover-board: ";
inline constexpr const char* callerHungUpText = "the caller hung up";
inline constexpr const char* boardHungUpText = "the board hung up";
inline constexpr const char* droppedInTransferText = "the board dropped the line during a transfer";
inline constexpr const char* stoppedText = "the board tool was stopped";

} // namespace nrover::sim
