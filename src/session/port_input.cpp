#include "session/port_input.h"

#include "platform/serial_port.h"

#include <algorithm>

namespace nrover {

namespace {
// How far ahead of the batches the input is read from the port: a fast
// line's whole queue in one read, up to this.
constexpr std::size_t readAhead = 64 * 1024;
} // namespace

std::size_t slowLineBatch(std::string_view pending) {
    std::size_t limit = std::min(pending.size(), maxBatch);
    if (limit == 0) return 0;
    if (pending[0] == '\r') limit = std::min<std::size_t>(limit, 4);
    const std::size_t cr = pending.substr(0, limit).find('\r', 1);
    return cr == std::string_view::npos ? limit : cr;
}

std::size_t wholeBatch(std::string_view pending) {
    return std::min(pending.size(), maxBatch);
}

void PortInput::clear() {
    pending_.clear();
    start_ = 0;
}

std::size_t PortInput::nextBatch(SerialPort& port) {
    if (pending().size() < maxBatch) {
        if (start_ > 0) {
            pending_.erase(0, start_);
            start_ = 0;
        }
        port.readSome(pending_, readAhead);
    }
    return pending().empty() ? 0 : std::min(batch_(pending()), maxBatch);
}

std::string_view PortInput::take(std::size_t n) {
    const std::string_view batch = pending().substr(0, n);
    start_ += batch.size();
    return batch;
}

} // namespace nrover
