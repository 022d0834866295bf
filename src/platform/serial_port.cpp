#include "platform/serial_port.h"

#include <poll.h>

namespace nrover {

namespace {
constexpr std::int64_t setUpSettleMs = 2000;
constexpr std::int64_t hangUpStepMs = 1000;
} // namespace

std::int64_t SerialPort::pauseAfter(ModemStep step) const {
    return step == ModemStep::setUp ? setUpSettleMs : hangUpStepMs;
}

void SerialPort::serviceChild(int timeoutMs) {
    ::poll(nullptr, 0, timeoutMs);
}

} // namespace nrover
