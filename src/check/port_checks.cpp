#include "check/port_checks.h"

#include "check/field_names.h"
#include "platform/posix_serial.h"
#include "platform/program_error.h"
#include "session/board_record.h"
#include "session/settings.h"

namespace nrover {

namespace {

constexpr int comPortValue = 13;
constexpr int baudField = 3;
constexpr std::size_t baudDigits = 4; // what the port description takes of the baud
constexpr const char* comPortRule = ": must be 1 or 2";
constexpr const char* speedList = "75, 110, 150, 300, 600, 1200, 1800, 2400, 4800 or 9600";
// Port and speed are judged one at a time, each with a known-good other half.
constexpr const char* goodSpeed = "2400";
constexpr const char* goodPort = "1";
constexpr const char* lineFormat = ",N,8,1";

bool opens(const std::string& description, PortRequest* request = nullptr) {
    try {
        PortRequest r = parsePortDescription(description);
        if (request) *request = r;
        return true;
    } catch (const ProgramError&) {
        return false;
    }
}

} // namespace

int comPortNumber(const Settings& settings) {
    PortRequest request;
    if (!opens("COM" + settings.comPort + ":" + goodSpeed + lineFormat, &request)) return 0;
    return request.port;
}

std::string comPortProblem(const Settings& settings) {
    if (comPortNumber(settings) != 0) return {};
    return std::string(settingsFileName) + ": " + settingLabel(comPortValue) + " " +
           isValue(settings.comPort) + comPortRule;
}

std::string baudProblem(const BoardRecord& board, int number) {
    const std::string speed = board.baud().substr(0, baudDigits);
    if (opens(std::string("COM") + goodPort + ":" + speed + lineFormat)) return {};
    std::string text = recordLabel(number, board) + " " + fieldLabel(baudField) + " " +
                       isValue(board.baud()) + ": ";
    if (board.baud().size() > baudDigits)
        text += "only its first four characters are used, " + speed + "; ";
    return text + "must be " + speedList;
}

std::string portOpenProblem(const Settings& settings, const BoardRecord& board, int number) {
    std::string problem = comPortProblem(settings);
    return problem.empty() ? baudProblem(board, number) : problem;
}

} // namespace nrover
