/*
 * Fixed texts for the ways a call can end, kept as inline constants so that including files share
 * one definition of each.
 */
#pragma once
// The reasons shown after "Disconnecting " when a call ends.
namespace nrover {

inline constexpr const char* reasonBusy = "Busy";
inline constexpr const char* reasonNoCarrier = "No Carrier";
inline constexpr const char* reasonAborted = "Aborted";
inline constexpr const char* reasonSkip = "Skip";
// The shown text is a plain OK, with no mention of time.
inline constexpr const char* reasonTimeLimit = "OK";
inline constexpr const char* reasonLoggedOff = "Logged off";
inline constexpr const char* reasonCarrierLost = "Carrier Lost";
inline constexpr const char* reasonLoginRefused = "Login refused by the board";
inline constexpr const char* reasonNoResponse = "No response from the board";

} // namespace nrover
