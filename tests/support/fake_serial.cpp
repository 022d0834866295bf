#include "support/fake_serial.h"

#include "platform/posix_serial.h"
#include "platform/program_error.h"

#include <algorithm>

namespace nrover::test {

namespace {
// What had arrived is discarded with the port, as a real port does.
template <typename Queue>
void discardArrived(Queue& incoming, std::int64_t now) {
    while (!incoming.empty() && incoming.front().atMs <= now)
        incoming.pop_front();
}
} // namespace

void FakeSerial::open(const std::string& description) {
    opens_.push_back(description);
    // A port or speed the real ports do not offer is refused as they refuse it.
    parsePortDescription(description);
    if (failOpenAt_ != 0 && opens_.size() >= failOpenAt_)
        throw ProgramError(errDeviceUnavailable, siteSerialOpen, "cannot open " + description);
    if (open_) discardArrived(incoming_, now()); // a reopen
    open_ = true;
    errorPending_ = errNone;
}

void FakeSerial::close() {
    if (open_) ++closes_;
    discardArrived(incoming_, now());
    open_ = false;
    errorPending_ = errNone;
}

void FakeSerial::send(std::string_view bytes) {
    if (!open_) throw ProgramError(errBadFileMode, siteSerialNotOpen, "serial port not open");
    if (failSends_) throw ProgramError(errDeviceUnavailable, siteSerialSend, "send failed");
    sends_.push_back({now(), std::string(bytes)});
    if (onSend) onSend(bytes);
}

std::size_t FakeSerial::available() {
    if (onPoll) onPoll();
    if (!open_ || incoming_.empty() || incoming_.front().atMs > now()) return 0;
    return incoming_.front().bytes.size();
}

std::string FakeSerial::read(std::size_t n) {
    if (errorPending_ != errNone)
        throw ProgramError(errorPending_, siteSerialRead, "receive error");
    std::string out;
    while (n > 0 && !incoming_.empty() && incoming_.front().atMs <= now()) {
        std::string& piece = incoming_.front().bytes;
        std::size_t take = std::min(n, piece.size());
        out += piece.substr(0, take);
        piece.erase(0, take);
        n -= take;
        if (piece.empty()) incoming_.pop_front();
        break; // one piece per read keeps the pieces' shapes
    }
    return out;
}

void FakeSerial::deliver(std::string bytes, std::int64_t atMs) {
    if (bytes.empty()) return;
    // Pieces stay in the order of their times, and of their delivery for equal times.
    auto later = std::find_if(incoming_.begin(), incoming_.end(),
                              [&](const Piece& p) { return p.atMs > atMs; });
    incoming_.insert(later, Piece{std::move(bytes), atMs});
}

void FakeSerial::deliverSlowly(const std::string& bytes, std::int64_t atMs) {
    for (char c : bytes)
        deliver(std::string(1, c), atMs);
}

std::string FakeSerial::sentText() const {
    std::string all;
    for (const auto& s : sends_)
        all += s.bytes;
    return all;
}

} // namespace nrover::test
