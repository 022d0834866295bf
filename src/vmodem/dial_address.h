#pragma once
// The address a virtual modem dials. Bare, "[user@]host[:port]" is dialled the
// way the port's own kind says (a user only on an ssh port). As a URL it says
// the way itself, for that one board:
//   telnet://host[:port]                       port 23 unless given
//   raw://host:port                            the port must be given
//   ssh://[user[:password]@]host[:port]        port 22 unless given
// host is a name, an IPv4 address or an IPv6 address in brackets. The scheme
// is read without regard to case; a user or password may hold any byte but
// NUL as a percent-escape (%40 is "@", %3A is ":"), also in a bare user@. One reader for the
// modem's dial command and for the checks made before a run.
#include <string>
#include <string_view>

namespace nrover {

// The kinds of line: telnet, the raw TCP line for boards behind a plain TCP
// gateway, and SSH.
enum class LineKind { telnet, raw, ssh };

// The kind a port's word names ("telnet", "raw", "ssh"); raw for any other.
LineKind lineKindFor(std::string_view word);
// "telnet", "raw" or "ssh".
const char* lineKindWord(LineKind kind);
// The port an address of the kind dials when it names none.
int defaultPortFor(LineKind kind);

struct DialAddress {
    LineKind kind = LineKind::telnet;
    bool url = false;     // written as a URL, so the kind is the address's own
    std::string user;     // ssh only; empty when the text names none
    std::string password; // ssh URLs only: the ssh account's, when hasPassword
    bool hasPassword = false;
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
// modifier, not part of the address (but the t of "telnet://" is the URL's).
std::string dialStringAddress(std::string_view dialString);

// Whether the text is written as a URL ("scheme://..."), known scheme or not.
bool looksLikeUrl(std::string_view text);

// Reads text as it stands (no blanks dropped, no T/P prefix); a bare address
// is of portKind.
DialAddressReading readDialAddress(std::string_view text, LineKind portKind);

// The text with the password of a URL's "user:password@" put out of sight, as
// every message and echo shows an address.
std::string shownAddress(std::string_view text);

} // namespace nrover
