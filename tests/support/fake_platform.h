#pragma once
// The six fakes wired together on one fake clock, ready to build a Run on.
// The program sees the files through `faults`, where a test sets file faults.
#include "platform/platform.h"
#include "support/fake_clock.h"
#include "support/fake_command_runner.h"
#include "support/fake_files.h"
#include "support/fake_keyboard.h"
#include "support/fake_screen.h"
#include "support/fake_serial.h"
#include "support/faulty_files.h"

namespace nrover::test {

struct FakePlatform {
    FakeClock clock;
    FakeFiles files;
    FakeScreen screen;
    FakeKeyboard keyboard{[this] { return clock.monotonicMs(); }};
    FakeSerial serial{[this] { return clock.monotonicMs(); }};
    FakeCommandRunner commands{[this] { return clock.monotonicMs(); }};
    FaultyFiles faults{files};
    Platform platform{clock, faults, screen, keyboard, serial, commands};
};

} // namespace nrover::test
