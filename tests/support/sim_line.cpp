/*
 * Connects the modem to the serial line through two callbacks, which the destructor clears because
 * they capture this object.
 */
#include "support/sim_line.h"

namespace nrover::test {

SimLine::SimLine(FakeSerial& serial, FakeClock& clock, sim::SimModem& modem)
    : serial_(serial), clock_(clock), modem_(modem), closesSeen_(serial.closes()) {
    serial_.onSend = [this](std::string_view bytes) {
        // Must come before the new bytes, so that only output due from before the reopening is
        // dropped, not the answer to them.
        catchUpWithReopen();
        modem_.fromProgram(bytes, clock_.monotonicMs());
    };
    serial_.onPoll = [this] {
        if (!serial_.isOpen()) return;
        catchUpWithReopen();
        std::int64_t now = clock_.monotonicMs();
        serial_.deliver(modem_.toProgram(now), now);
    };
}

SimLine::~SimLine() {
    serial_.onSend = nullptr;
    serial_.onPoll = nullptr;
}

void SimLine::catchUpWithReopen() {
    if (serial_.closes() == closesSeen_) return;
    closesSeen_ = serial_.closes();
    modem_.discardOutput(clock_.monotonicMs());
}

} // namespace nrover::test
