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
class SerialPort;

inline constexpr std::size_t maxBatch = 255;

// How the link cuts what has arrived into batches: the length of the first
// batch of the pending bytes (not empty), at most maxBatch.
using BatchPolicy = std::size_t (*)(std::string_view pending);
// Cut as a slow line delivers (above); what the program runs with.
std::size_t slowLineBatch(std::string_view pending);
// As it arrived, up to maxBatch at a time: for tests of the receive step's
// own batch rules, where each piece a test delivers is one batch.
std::size_t wholeBatch(std::string_view pending);

// What the link has read from the port and not yet handed out, and how it
// cuts it.
class SerialLink {
public:
    void setBatching(BatchPolicy policy) { batch_ = policy; }
    // True while read bytes wait to be handed out.
    bool holding() const { return start_ < pending_.size(); }
    // Drops what was read and not handed out.
    void clear();
    // Reads ahead from the port, then the length of the next batch.
    std::size_t nextBatch(SerialPort& port);
    // Hands out up to n pending bytes, which stay where they are until the
    // next nextBatch() or clear().
    std::string_view take(std::size_t n);

private:
    std::string_view pending() const { return std::string_view(pending_).substr(start_); }

    std::string pending_;
    std::size_t start_ = 0; // what is before it has been handed out
    BatchPolicy batch_ = slowLineBatch;
};

// The run's link, made at its first use.
SerialLink& serialLink(Run& run);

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
