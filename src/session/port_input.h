#pragma once
// What has been read from the modem's port and not yet handed out, and how it
// is cut into batches: as a slow line delivers it, a batch ends just before
// any CR that is not its first character and just after the third character
// that follows a CR. So a fast line that hands over "\r\nNO CARRIER\r\n" at
// once is read as "\r\nNO", " CARRIER", "\r\n", and every test of the
// current line sees what it would have seen on the line the program was
// written for. The serial link (modem/serial_link.h) reads and hands out
// through the run's PortInput.
#include <cstddef>
#include <string>
#include <string_view>

namespace nrover {

class SerialPort;

inline constexpr std::size_t maxBatch = 255;

// How the input is cut into batches: the length of the first batch of the
// pending bytes (not empty), at most maxBatch.
using BatchPolicy = std::size_t (*)(std::string_view pending);
// Cut as a slow line delivers (above); what the program runs with.
std::size_t slowLineBatch(std::string_view pending);
// As it arrived, up to maxBatch at a time: for tests of the receive step's
// own batch rules, where each piece a test delivers is one batch.
std::size_t wholeBatch(std::string_view pending);

class PortInput {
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

} // namespace nrover
