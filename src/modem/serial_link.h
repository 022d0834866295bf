#pragma once
// The program's one connection to the modem and the board behind it. Every
// text sent goes through here, and what arrives is handed out in the batches
// the run's PortInput (session/port_input.h) cuts it into.
#include <cstddef>
#include <string>
#include <string_view>

namespace nrover {

struct Run;
struct Settings;
class BoardRecord;

// "COM" + comPort + ":" + the first four characters of baud + ",N,8,1".
std::string portDescriptionFor(const Settings& settings, const BoardRecord& board);

void openPort(Run& run);
void closePort(Run& run);
void reopenPort(Run& run);
void sendLine(Run& run, std::string_view text);
void sendRaw(Run& run, std::string_view text);
// Characters of the next batch, at most 255. May raise the port's receive error.
std::size_t waitingCount(Run& run);
// Removes and returns exactly n characters, n not above waitingCount(); they
// are the link's, and last until it is next asked for waitingCount().
std::string_view readChars(Run& run, std::size_t n);

// The modem's set-up string, then the pause the port's modem needs to settle
// (2 s on a device).
void initModem(Run& run);
void dial(Run& run);
// The fixed hang-up sequence, after each command the pause the port's modem
// needs (a second on a device), whole also after a termination request. Sent
// whether or not a connection exists; nothing is sent while the port is closed.
void hangUpModem(Run& run);

} // namespace nrover
