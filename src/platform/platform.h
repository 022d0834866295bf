#pragma once
// The six services of the outside world, handed to the program as one bundle.
#include "platform/clock.h"
#include "platform/command_runner.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/serial_port.h"
#include "platform/text_screen.h"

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
// blocks until the line or the keyboard has input, the next second or the
// timer's deadline.
void idle(Platform& platform);

} // namespace nrover
