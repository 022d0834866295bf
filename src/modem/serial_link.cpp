/*
 * Opens, feeds, reads and hangs up the modem's port, pairing the port with the run's input buffer.
 * Opening and closing both empty that buffer, so characters of one connection are not handed out
 * in the next. Reading takes two steps: waitingCount fetches a batch, readChars then takes from
 * it.
 */
#include "modem/serial_link.h"

#include "modem/call_timer.h"
#include "screen/run_screen.h"
#include "session/run.h"

#include <algorithm>

namespace nrover {

namespace {
constexpr const char* hangUpEscape = "+++";
constexpr const char* hangUpCommand = "ATH0";
constexpr const char* modemSetup = "ATE1 S11=55 S7=45 S0=0 V1 X4 M0";
} // namespace

std::string portDescriptionFor(const Settings& settings, const BoardRecord& board) {
    // Port "1" with baud "2400" gives "COM1:2400,N,8,1"; a shorter baud such as "300" is taken
    // whole.
    return "COM" + settings.comPort + ":" + board.baud().substr(0, 4) + ",N,8,1";
}

void openPort(Run& run) {
    run.input.clear();
    run.platform.serial.open(run.portDescription);
}

void closePort(Run& run) {
    run.platform.serial.close();
    run.input.clear();
}

void reopenPort(Run& run) {
    closePort(run);
    openPort(run);
}

void sendLine(Run& run, std::string_view text) {
    std::string line(text);
    line += '\r';
    run.platform.serial.send(line);
}

void sendRaw(Run& run, std::string_view text) {
    if (!text.empty()) run.platform.serial.send(text);
}

std::size_t waitingCount(Run& run) {
    SerialPort& port = run.platform.serial;
    if (!port.isOpen()) return 0;
    return run.input.nextBatch(port);
}

std::string_view readChars(Run& run, std::size_t n) {
    return run.input.take(n);
}

void initModem(Run& run) {
    sendLine(run, run.settings.modemInit);
    pauseFor(run, run.platform.serial.pauseAfter(SerialPort::ModemStep::setUp));
}

void dial(Run& run) {
    sendLine(run, run.settings.dialPrefix + run.board->phone());
}

void hangUpModem(Run& run) {
    using Step = SerialPort::ModemStep;
    // The hang-up is sent twice, with the set-up string between the two rounds.
    const std::string_view steps[] = {hangUpEscape, hangUpCommand, modemSetup, hangUpEscape,
                                      hangUpCommand};
    SerialPort& port = run.platform.serial;
    for (std::string_view step : steps) {
        // The escape goes out raw, since sendLine would add a carriage return to it; the commands
        // need that return.
        const bool escape = step == hangUpEscape;
        // Only the sending depends on an open port; the pauses run either way.
        if (port.isOpen()) {
            if (escape)
                sendRaw(run, step);
            else
                sendLine(run, step);
        }
        // Guard times: cut short, they would leave the modem on the line.
        pauseShowingClock(run, port.pauseAfter(escape ? Step::escape : Step::command),
                          PauseKind::guard);
    }
}

} // namespace nrover
