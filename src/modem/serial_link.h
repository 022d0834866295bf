#pragma once
// The program's one connection to the modem and the board behind it. Every
// text sent goes through here, and what arrives is handed out in batches cut
// as a slow line delivers them: a batch ends just before any CR that is not
// its first character and just after the third character that follows a CR.
// So a fast line that hands over "\r\nNO CARRIER\r\n" at once is read as
// "\r\nNO", " CARRIER", "\r\n", and every test of the current line sees what
// it would have seen on the line the program was written for.
#include <cstddef>
#include <string>
#include <string_view>

namespace nrover {

struct Run;
struct Settings;
class BoardRecord;

inline constexpr std::size_t maxBatch = 255;

// "COM" + comPort + ":" + the first four characters of baud + ",N,8,1".
std::string portDescriptionFor(const Settings& settings, const BoardRecord& board);

void openPort(Run& run);
void closePort(Run& run);
void reopenPort(Run& run);
void sendLine(Run& run, std::string_view text);
void sendRaw(Run& run, std::string_view text);
// Characters of the next batch, at most 255. May raise the port's receive error.
std::size_t waitingCount(Run& run);
// Removes and returns exactly n characters, n not above waitingCount().
std::string readChars(Run& run, std::size_t n);

// The modem's set-up string, then the pause the port's modem needs to settle
// (2 s on a device).
void initModem(Run& run);
void dial(Run& run);
// The fixed hang-up sequence, after each command the pause the port's modem
// needs (a second on a device). Sent whether or not a connection exists;
// nothing is sent while the port is closed.
void hangUpModem(Run& run);

// The length of the first batch of pending bytes under the slow-line rule.
std::size_t slowLineBatch(std::string_view pending);

} // namespace nrover
