#pragma once
// The six fakes wired together on one fake clock, ready to build a Run on.
#include "platform/platform.h"
#include "support/fake_clock.h"
#include "support/fake_command_runner.h"
#include "support/fake_files.h"
#include "support/fake_keyboard.h"
#include "support/fake_screen.h"
#include "support/fake_serial.h"

namespace nrover::test {

struct FakePlatform {
    FakeClock clock;
    FakeFiles files;
    FakeScreen screen;
    FakeKeyboard keyboard{[this] { return clock.monotonicMs(); }};
    FakeSerial serial{[this] { return clock.monotonicMs(); }};
    FakeCommandRunner commands;
    Platform platform{clock, files, screen, keyboard, serial, commands};
};

} // namespace nrover::test
