#include "modem/serial_link.h"

#include "modem/call_timer.h"
#include "screen/live_fields.h"
#include "session/run.h"

#include <algorithm>

namespace nrover {

namespace {
constexpr const char* hangUpEscape = "+++";
constexpr const char* hangUpCommand = "ATH0";
constexpr const char* modemSetup = "ATE1 S11=55 S7=45 S0=0 V1 X4 M0";
// How far ahead of the batches the link reads from the port: a fast line's
// whole queue in one read, up to this.
constexpr std::size_t readAhead = 64 * 1024;
} // namespace

void SerialLinkDeleter::operator()(SerialLink* link) const {
    delete link;
}

SerialLink& serialLink(Run& run) {
    if (!run.link) run.link.reset(new SerialLink);
    return *run.link;
}

void SerialLink::clear() {
    pending_.clear();
    start_ = 0;
}

std::size_t SerialLink::nextBatch(SerialPort& port) {
    if (pending().size() < maxBatch) {
        if (start_ > 0) {
            pending_.erase(0, start_);
            start_ = 0;
        }
        port.readSome(pending_, readAhead);
    }
    return pending().empty() ? 0 : std::min(batch_(pending()), maxBatch);
}

std::string_view SerialLink::take(std::size_t n) {
    const std::string_view batch = pending().substr(0, n);
    start_ += batch.size();
    return batch;
}

std::string portDescriptionFor(const Settings& settings, const BoardRecord& board) {
    return "COM" + settings.comPort + ":" + board.baud().substr(0, 4) + ",N,8,1";
}

void openPort(Run& run) {
    serialLink(run).clear();
    run.platform.serial.open(run.portDescription);
}

void closePort(Run& run) {
    run.platform.serial.close();
    serialLink(run).clear();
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

std::size_t slowLineBatch(std::string_view pending) {
    std::size_t limit = std::min(pending.size(), maxBatch);
    if (limit == 0) return 0;
    if (pending[0] == '\r') limit = std::min<std::size_t>(limit, 4);
    const std::size_t cr = pending.substr(0, limit).find('\r', 1);
    return cr == std::string_view::npos ? limit : cr;
}

std::size_t wholeBatch(std::string_view pending) {
    return std::min(pending.size(), maxBatch);
}

std::size_t waitingCount(Run& run) {
    SerialPort& port = run.platform.serial;
    if (!port.isOpen()) return 0;
    return serialLink(run).nextBatch(port);
}

std::string_view readChars(Run& run, std::size_t n) {
    return serialLink(run).take(n);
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
    const std::string_view steps[] = {hangUpEscape, hangUpCommand, modemSetup, hangUpEscape,
                                      hangUpCommand};
    SerialPort& port = run.platform.serial;
    for (std::string_view step : steps) {
        const bool escape = step == hangUpEscape;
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
