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

// What an idle wait watches besides the keyboard: the line (unless it is left
// to a transfer program that has yet to start), and one descriptor more.
struct IdleSources {
    bool line = true;
    int other = -1;
};

// Called when a pass of a wait found nothing to do: shows the screen, then
// blocks until the keyboard or a source has input, a signal or a stop
// request, or the earliest deadline of the parts: the call's timer, the
// keyboard's escape time, the waiter's own (wake.atMs) and, only while a clock
// is shown, the next second.
void idle(Platform& platform, IdleWake wake = {}, IdleSources sources = {});

// A blocking pause of the whole time given (a stoppable one ends at a stop
// request). The screen is shown first: nothing draws it while the program
// sleeps. eachSecond, when given, is called at each whole second within the
// pause, and the screen is shown again after it.
void pause(Platform& platform, std::int64_t ms, const std::function<void()>& eachSecond = {},
           PauseKind kind = PauseKind::stoppable);

} // namespace nrover
