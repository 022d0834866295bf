/*
 * Judges a port or a speed by building a port description, such as "COM1:2400" followed by the
 * line format, and letting readPortDescription parse it, so the values accepted here are those the
 * parser accepts. Problems are returned as text, and an empty string means there is none.
 */
#include "check/port_checks.h"

#include "check/field_names.h"
#include "platform/port_description.h"
#include "session/board_record.h"
#include "session/settings.h"

#include <iterator>
#include <optional>
#include <string>

namespace nrover {

namespace {

constexpr int comPortValue = 13;
constexpr int baudField = 3;
constexpr std::size_t baudDigits = 4; // what the port description takes of the baud
constexpr const char* comPortRule = ": must be 1 or 2";
// Port and speed are judged one at a time, each with a known-good other half.
constexpr const char* goodSpeed = "2400";
constexpr const char* goodPort = "1";

// request is written only on success, and may be null when just the yes or no matters.
bool opens(const std::string& description, PortRequest* request = nullptr) {
    std::optional<PortRequest> r = readPortDescription(description);
    if (r && request) *request = *r;
    return r.has_value();
}

// "75, 110, ... or 9600".
std::string speedList() {
    std::string text;
    const std::size_t count = std::size(portSpeeds);
    for (std::size_t i = 0; i < count; ++i)
        text += (i == 0 ? "" : i + 1 == count ? " or " : ", ") + std::to_string(portSpeeds[i]);
    return text;
}

} // namespace

int comPortNumber(const Settings& settings) {
    PortRequest request;
    if (!opens("COM" + settings.comPort + ":" + goodSpeed + portLineFormat, &request)) return 0;
    return request.port;
}

std::string comPortProblem(const Settings& settings) {
    if (comPortNumber(settings) != 0) return {};
    return std::string(settingsFileName) + ": " + settingLabel(comPortValue) + " " +
           isValue(settings.comPort) + comPortRule;
}

std::string baudProblem(const BoardRecord& board, int number) {
    // Cut first, then judged: "96000" becomes "9600" and passes, while "19200" becomes "1920" and
    // fails, with the cut explained in the message.
    const std::string speed = board.baud().substr(0, baudDigits);
    if (opens(std::string("COM") + goodPort + ":" + speed + portLineFormat)) return {};
    std::string text = recordLabel(number, board) + " " + fieldLabel(baudField) + " " +
                       isValue(board.baud()) + ": ";
    if (board.baud().size() > baudDigits)
        text += "only its first four characters are used, " + speed + "; ";
    return text + "must be " + speedList();
}

// comPort comes first, as it is shared by all boards; the baud is looked at only when the port is
// good.
std::string portOpenProblem(const Settings& settings, const BoardRecord& board, int number) {
    std::string problem = comPortProblem(settings);
    return problem.empty() ? baudProblem(board, number) : problem;
}

} // namespace nrover
