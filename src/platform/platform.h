#pragma once
// The six services of the outside world, handed to the program as one bundle.
#include "platform/clock.h"
#include "platform/command_runner.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/serial_port.h"
#include "platform/text_screen.h"

#include <cstdint>

namespace nrover {

struct Platform {
    Clock& clock;
    Files& files;
    TextScreen& screen;
    Keyboard& keyboard;
    SerialPort& serial;
    CommandRunner& commands;
};

// Called when a pass of a wait found nothing to do: shows the screen, then
// blocks until the line or the keyboard has input, a signal, or the earliest
// deadline of the parts: the call's timer, the keyboard's escape time, the
// waiter's own (wake.atMs) and, only while a clock is shown, the next second.
void idle(Platform& platform, IdleWake wake = {});

// A blocking pause of the whole time given. The screen is shown first: nothing
// draws it while the program sleeps. eachSecond, when given, is called at each
// whole second within the pause, and the screen is shown again after it.
void pause(Platform& platform, std::int64_t ms, const std::function<void()>& eachSecond = {});

} // namespace nrover
