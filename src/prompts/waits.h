#pragma once
// Waiting for the board: the receive step run pass after pass until what is
// expected stands in the current line. A wait has no time limit of its own;
// it may end the call instead of returning (the receive step's CallEnded).
#include <cstdint>
#include <functional>
#include <string_view>

namespace nrover {

struct Run;

// Empties the current line, then runs receive passes until found() holds after
// a pass. A pass with nothing to do idles until input, a signal or the timer's
// deadline, and while the status screen shows the clock the next second too.
// wakeAtMs (monotonicMs(), -1 for none) is one more moment to wake at, for a
// found() that looks at the clock.
void waitUntil(Run& run, const std::function<bool()>& found, std::int64_t wakeAtMs = -1);
// Returns when the current line contains the target anywhere.
void waitForPrompt(Run& run, std::string_view target);
// Returns when the current line, from its second character on, begins with the title.
void waitForMenu(Run& run, std::string_view title);

inline constexpr const char* mainMenu = "MAIN MENU";
inline constexpr const char* messageMenu = "MESSAGE MENU";
inline constexpr const char* fileMenu = "FILE MENU";
inline constexpr const char* selectPrompt = "SELECT:";
inline constexpr const char* readyToSendPrompt = "READY TO SEND";
inline constexpr const char* readyToReceivePrompt = "READY TO RECEIVE";
inline constexpr const char* packetConfirmPrompt = "[Y/N/G]?";
inline constexpr const char* doorMenuPrompt = "TOMCAT MENU [D U R H G Q]:";
inline constexpr const char* enterDoorPrompt = "ENTER DOOR";
inline constexpr const char* enterBulletinPrompt = "ENTER BULLETIN";
inline constexpr const char* saveFolderPrompt = "SAVE TO WHICH FOLDER";
inline constexpr const char* carrierDropPrompt = "NO C";

} // namespace nrover
