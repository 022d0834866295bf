/*
 * Checks a port description from left to right: prefix, port, speed, then line format. The first
 * part that does not fit decides the reason, and no half-filled request is returned. One parser
 * serves both entry points, which differ only in reporting failure by an empty result or by an
 * exception.
 */
#include "platform/port_description.h"

#include "platform/program_error.h"
#include "platform/text.h"

#include <algorithm>
#include <iterator>

namespace nrover {

namespace {

constexpr const char* textNotDescription = "not a port description";
constexpr const char* textNoSuchPort = "no such port";
constexpr const char* textBadSpeed = "speed not available";
constexpr const char* textBadFormat = "line format not available";
constexpr const char* portPrefix = "COM";
constexpr std::size_t speedDigits = 4; // 9600 is the fastest

} // namespace

bool isPortSpeed(int bitsPerSecond) {
    return std::find(std::begin(portSpeeds), std::end(portSpeeds), bitsPerSecond) !=
           std::end(portSpeeds);
}

std::optional<PortRequest> readPortDescription(std::string_view description, std::string* why) {
    // Every refusal leaves through here, so the reason is set exactly when the result is empty; on
    // success the caller's text stays untouched.
    auto refuse = [&](const char* text) -> std::optional<PortRequest> {
        if (why) *why = text;
        return std::nullopt;
    };
    const std::string_view prefix = portPrefix;
    std::string_view rest = description;
    if (rest.size() < prefix.size() || !sameIgnoringCase(rest.substr(0, prefix.size()), prefix))
        return refuse(textNotDescription);
    rest.remove_prefix(prefix.size());
    std::size_t colon = rest.find(':');
    if (colon == std::string_view::npos) return refuse(textNotDescription);

    PortRequest request;
    std::string_view port = trimmed(rest.substr(0, colon));
    if (port == "1" || port == "2")
        request.port = port[0] - '0';
    else
        return refuse(textNoSuchPort);

    rest.remove_prefix(colon + 1);
    std::size_t comma = rest.find(',');
    std::string_view speed = trimmed(rest.substr(0, comma));
    // The format keeps its leading comma, as portLineFormat has one: "COM1:300,N,8,1" splits into
    // "300" and ",N,8,1".
    std::string_view format = comma == std::string_view::npos ? "" : rest.substr(comma);
    // At most four digits keep the sum below from overflowing, and "09600" is refused for its
    // length.
    if (speed.empty() || speed.size() > speedDigits) return refuse(textBadSpeed);
    for (char c : speed) {
        if (c < '0' || c > '9') return refuse(textBadSpeed);
        request.speed = request.speed * 10 + (c - '0');
    }
    // Digits alone are not enough: "1000" parses but is not in portSpeeds.
    if (!isPortSpeed(request.speed)) return refuse(textBadSpeed);
    if (!format.empty() && !sameIgnoringCase(format, portLineFormat)) return refuse(textBadFormat);
    return request;
}

PortRequest parsePortDescription(std::string_view description) {
    std::string why;
    std::optional<PortRequest> request = readPortDescription(description, &why);
    if (!request)
        throw ProgramError(errDeviceUnavailable, siteSerialOpen,
                           std::string(description) + ": " + why);
    return *request;
}

} // namespace nrover
