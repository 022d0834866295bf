#include "platform/serial_port.h"

#include <poll.h>

namespace nrover {

void SerialPort::serviceChild(int timeoutMs) {
    ::poll(nullptr, 0, timeoutMs);
}

} // namespace nrover
