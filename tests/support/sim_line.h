#pragma once
// Puts the simulated modem on the far end of the fake serial line: what the
// program sends reaches the modem at the fake clock's time, and each poll of
// the line hands the program whatever the modem has due, as one piece. When
// the program has closed and reopened the port since the last look, what the
// modem had due by then is dropped, as a closed port loses it.
#include "sim/sim_modem.h"
#include "support/fake_platform.h"

namespace nrover::test {

class SimLine {
public:
    SimLine(FakePlatform& fake, sim::SimModem& modem) : SimLine(fake.serial, fake.clock, modem) {}
    // The same on a line of its own (a session on several lines).
    SimLine(FakeSerial& serial, FakeClock& clock, sim::SimModem& modem);
    ~SimLine();
    SimLine(const SimLine&) = delete;
    SimLine& operator=(const SimLine&) = delete;

private:
    void catchUpWithReopen();

    FakeSerial& serial_;
    FakeClock& clock_;
    sim::SimModem& modem_;
    int closesSeen_ = 0;
};

} // namespace nrover::test
