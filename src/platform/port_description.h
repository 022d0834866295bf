#pragma once
// The port description "COMn:SPEED,N,8,1" that every serial backend opens: it
// names port 1 or 2 and one of the speeds 75 to 9600. A description may leave
// the line format off; when it has one, it must be N,8,1.
#include <optional>
#include <string>
#include <string_view>

namespace nrover {

struct PortRequest {
    int port = 0;  // 1 or 2
    int speed = 0; // bits per second
};

// The speeds a port offers, slowest first.
inline constexpr int portSpeeds[] = {75, 110, 150, 300, 600, 1200, 1800, 2400, 4800, 9600};
// The one line format a port takes, as it follows the speed.
inline constexpr const char* portLineFormat = ",N,8,1";

bool isPortSpeed(int bitsPerSecond);

// Reads a port description; empty, with why set to what is wrong (when given),
// for a port other than 1 or 2, a speed the port does not offer or a line
// format other than N,8,1.
std::optional<PortRequest> readPortDescription(std::string_view description,
                                               std::string* why = nullptr);
// The same, throwing ProgramError 68 that names the description and the fault.
PortRequest parsePortDescription(std::string_view description);

} // namespace nrover
