#pragma once
// The address a virtual modem dials: "[user@]host[:port]", where host is a
// name, an IPv4 address or an IPv6 address in brackets. One reader for the
// modem's dial command and for the checks made before a run.
#include <string>
#include <string_view>

namespace nrover {

struct DialAddress {
    std::string user; // empty when the text names none (or users are not allowed)
    std::string host;
    int port = 0;
};

struct DialAddressReading {
    bool ok = false;
    DialAddress address; // valid when ok
    std::string problem; // when not ok: why, in a few words ("port is not a number")
};

// The address in what follows a modem's D command: blanks are dropped as a
// modem drops them from a number, and a leading T or P is the tone or pulse
// modifier, not part of the address.
std::string dialStringAddress(std::string_view dialString);

// Reads text as it stands (no blanks dropped, no T/P prefix). A missing port
// is defaultPort; a port is 1 to 65535. "user@" is taken only when allowUser.
DialAddressReading readDialAddress(std::string_view text, int defaultPort, bool allowUser = false);

} // namespace nrover
