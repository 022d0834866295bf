/*
 * Gives the port's default behaviour: modem pauses, a read built from available() and read(), and
 * a plain sleep while a child runs.
 */
#include "platform/serial_port.h"

#include <poll.h>

#include <algorithm>

namespace nrover {

namespace {
constexpr std::int64_t setUpSettleMs = 2000;
constexpr std::int64_t hangUpStepMs = 1000;
} // namespace

std::int64_t SerialPort::pauseAfter(ModemStep step) const {
    return step == ModemStep::setUp ? setUpSettleMs : hangUpStepMs;
}

std::size_t SerialPort::readSome(std::string& into, std::size_t max) {
    // With 5 characters waiting and a max of 3, read() is asked for 3.
    const std::size_t waiting = std::min(available(), max);
    if (waiting == 0) return 0;
    const std::string got = read(waiting);
    into += got;
    return got.size();
}

void SerialPort::serviceChild(int timeoutMs) {
    ::poll(nullptr, 0, timeoutMs);
}

} // namespace nrover
