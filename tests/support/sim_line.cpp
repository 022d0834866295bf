#include "support/sim_line.h"

namespace nrover::test {

SimLine::SimLine(FakePlatform& fake, sim::SimModem& modem)
    : fake_(fake), modem_(modem), closesSeen_(fake.serial.closes()) {
    fake_.serial.onSend = [this](std::string_view bytes) {
        catchUpWithReopen();
        modem_.fromProgram(bytes, fake_.clock.monotonicMs());
    };
    fake_.serial.onPoll = [this] {
        if (!fake_.serial.isOpen()) return;
        catchUpWithReopen();
        std::int64_t now = fake_.clock.monotonicMs();
        fake_.serial.deliver(modem_.toProgram(now), now);
    };
}

SimLine::~SimLine() {
    fake_.serial.onSend = nullptr;
    fake_.serial.onPoll = nullptr;
}

void SimLine::catchUpWithReopen() {
    if (fake_.serial.closes() == closesSeen_) return;
    closesSeen_ = fake_.serial.closes();
    modem_.discardOutput(fake_.clock.monotonicMs());
}

} // namespace nrover::test
