/*
 * Reads the address to dial, either a URL with a scheme or a bare host with an optional port, into
 * its kind, account, host and port. readDialAddress() is the way in: schemeLength() decides
 * between readUrl() and the bare form, and both end in readHostPort(). The first thing wrong ends
 * the reading, with its reason in problem; ok is set only once everything has been read.
 * dialStringAddress() prepares a modem dial string for this, and shownAddress() makes a URL fit to
 * display.
 */
#include "vmodem/dial_address.h"

#include <cctype>

namespace nrover {

namespace {

constexpr std::string_view schemeEnd = "://";
constexpr std::string_view hiddenPassword = "***";

// One table serves both directions: from a scheme word to its kind, and from a kind to its word
// and usual port.
struct KindName {
    LineKind kind;
    const char* word;
    int defaultPort;
};
// A bare address on a raw port keeps telnet's port, as it always had.
constexpr KindName kindNames[] = {
    {LineKind::telnet, "telnet", 23},
    {LineKind::raw, "raw", 23},
    {LineKind::ssh, "ssh", 22},
};

// The cast matters: isalnum() is undefined for a negative char, which a byte above 127 can be.
bool isHostChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_';
}

bool isSchemeChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

DialAddressReading refuse(std::string problem) {
    DialAddressReading r;
    r.problem = std::move(problem);
    return r;
}

// Compares without regard to case. The sizes must agree first, so "tel" does not pass for "telnet"
// and b is never read past its end.
bool sameWord(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

const KindName* schemeKind(std::string_view scheme) {
    for (const KindName& k : kindNames)
        if (sameWord(scheme, k.word)) return &k;
    return nullptr;
}

// Where "://" ends the scheme of a URL, or npos when the text is none.
std::size_t schemeLength(std::string_view text) {
    const std::size_t end = text.find(schemeEnd);
    if (end == std::string_view::npos) return end;
    for (std::size_t i = 0; i < end; ++i)
        if (!isSchemeChar(text[i])) return std::string_view::npos;
    return end;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes the percent-escapes of a user or password; false with problem set
// when one is bad.
bool unescape(std::string_view text, const char* what, std::string& out, std::string& problem) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\0') {
            problem = std::string("the ") + what + " holds a NUL";
            return false;
        }
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // A missing digit counts as a bad one, so an escape cut off by the end of the text, such
        // as "%4", is refused without reading beyond it.
        const int high = i + 1 < text.size() ? hexValue(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? hexValue(text[i + 2]) : -1;
        if (high < 0 || low < 0) {
            problem = std::string("bad percent-escape in the ") + what +
                      " (% and two hex digits, as %40 for @)";
            return false;
        }
        if (high == 0 && low == 0) {
            problem = std::string("the ") + what + " holds a NUL (%00)";
            return false;
        }
        // "%40" gives 4 * 16 + 0 = 64, the "@". The two digits are skipped here and the "%" by the
        // loop itself.
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return true;
}

// host[:port], host a name, an IPv4 address or an IPv6 address in brackets.
bool readHostPort(std::string_view s, int defaultPort, DialAddress& address, std::string& problem) {
    if (s.empty()) {
        problem = "empty address";
        return false;
    }
    std::string_view host;
    std::string_view portText;
    bool hasPort = false;
    // Brackets keep the colons of an IPv6 address apart from the one before the port: "[::1]:2323"
    // gives host "::1" and port text "2323".
    if (s[0] == '[') {
        auto close = s.find(']');
        if (close == std::string_view::npos) {
            problem = "no closing bracket";
            return false;
        }
        host = s.substr(1, close - 1);
        for (char c : host)
            if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') {
                problem = "bad character in IPv6 address";
                return false;
            }
        std::string_view after = s.substr(close + 1);
        if (!after.empty()) {
            if (after[0] != ':') {
                problem = "text after the address";
                return false;
            }
            portText = after.substr(1);
            hasPort = true;
        }
    } else {
        // Without brackets the first colon ends the host. When there is none, substr() with npos
        // takes the whole text.
        auto colon = s.find(':');
        host = s.substr(0, colon);
        if (colon != std::string_view::npos) {
            portText = s.substr(colon + 1);
            hasPort = true;
        }
        for (char c : host)
            if (!isHostChar(c)) {
                problem = "bad character in host name";
                return false;
            }
    }
    if (host.empty()) {
        problem = "no host";
        return false;
    }

    int port = defaultPort;
    if (hasPort) {
        if (portText.empty()) {
            problem = "empty port";
            return false;
        }
        port = 0;
        for (char c : portText) {
            if (c < '0' || c > '9') {
                problem = "port is not a number";
                return false;
            }
            // Digits stop being added once the value is past 65535, so a long number cannot
            // overflow the int: it never exceeds 655359. The remaining characters are still
            // checked to be digits.
            if (port <= 65535) port = port * 10 + (c - '0');
        }
        if (port < 1 || port > 65535) {
            problem = "port out of range 1-65535";
            return false;
        }
    }
    // Only a defaultPort of 0 gets here, as a written port of 0 was refused above.
    if (port == 0) {
        problem = "no port (raw:// needs one)";
        return false;
    }
    // The address is filled in only after every check has passed.
    address.host = std::string(host);
    address.port = port;
    return true;
}

DialAddressReading readUrl(std::string_view text, std::size_t schemeSize) {
    const std::string_view scheme = text.substr(0, schemeSize);
    if (scheme.empty()) return refuse("no scheme before ://");
    const KindName* kind = schemeKind(scheme);
    if (!kind) return refuse("unknown scheme '" + std::string(scheme) + "' (telnet, raw or ssh)");

    DialAddressReading r;
    r.address.url = true;
    r.address.kind = kind->kind;
    std::string_view rest = text.substr(schemeSize + schemeEnd.size());
    // The last @ ends the account, so an unescaped @ in a password still reads.
    if (const std::size_t at = rest.rfind('@'); at != std::string_view::npos) {
        if (kind->kind != LineKind::ssh) return refuse("a user name is only for ssh://");
        const std::string_view account = rest.substr(0, at);
        // The first colon splits the account, so "joe:a:b" is user "joe" with password "a:b"; a
        // colon within the user name has to be written %3A.
        const std::size_t colon = account.find(':');
        if (!unescape(account.substr(0, colon), "user name", r.address.user, r.problem)) return r;
        if (r.address.user.empty()) return refuse("empty user name");
        if (colon != std::string_view::npos) {
            if (!unescape(account.substr(colon + 1), "password", r.address.password, r.problem))
                return r;
            // Tells an empty password ("joe:@host") from none at all ("joe@host").
            r.address.hasPassword = true;
        }
        rest.remove_prefix(at + 1);
    }
    if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
    if (rest.find('/') != std::string_view::npos) return refuse("a path after the address");
    // The 0 makes readHostPort() insist on a written port for raw URLs, while a bare raw address
    // gets the table's 23.
    const int defaultPort = kind->kind == LineKind::raw ? 0 : kind->defaultPort;
    if (!readHostPort(rest, defaultPort, r.address, r.problem)) return r;
    r.ok = true;
    return r;
}

} // namespace

// Unlike a URL's scheme, the word must match exactly, in lower case; whatever is not "telnet" or
// "ssh" counts as raw.
LineKind lineKindFor(std::string_view word) {
    if (word == "telnet") return LineKind::telnet;
    if (word == "ssh") return LineKind::ssh;
    return LineKind::raw;
}

const char* lineKindWord(LineKind kind) {
    for (const KindName& k : kindNames)
        if (k.kind == kind) return k.word;
    return "raw";
}

int defaultPortFor(LineKind kind) {
    for (const KindName& k : kindNames)
        if (k.kind == kind) return k.defaultPort;
    return 23;
}

std::string dialStringAddress(std::string_view dialString) {
    std::string s;
    for (char c : dialString)
        if (c != ' ') s += c;
    // A URL's scheme stays whole: "telnet://" begins with a T.
    const std::size_t scheme = schemeLength(s);
    // Only a known scheme keeps the text whole. Otherwise one leading T or P, the tone or pulse
    // letter of a dial command, is taken off: "T bbs.example:23" becomes "bbs.example:23".
    if (scheme != std::string::npos && schemeKind(std::string_view(s).substr(0, scheme))) return s;
    if (!s.empty() && (s[0] == 'T' || s[0] == 't' || s[0] == 'P' || s[0] == 'p')) s.erase(0, 1);
    return s;
}

bool looksLikeUrl(std::string_view text) {
    return schemeLength(text) != std::string_view::npos;
}

// A scheme in the text overrides portKind, which decides only for a bare address.
DialAddressReading readDialAddress(std::string_view text, LineKind portKind) {
    if (const std::size_t scheme = schemeLength(text); scheme != std::string_view::npos)
        return readUrl(text, scheme);
    DialAddressReading r;
    r.address.kind = portKind;
    std::string_view s = text;
    const auto at = s.rfind('@');
    // Just ssh takes an account here, and all before the last @ is the user name, with no password
    // split off. For the other kinds the @ stays in the text and readHostPort() refuses it.
    if (portKind == LineKind::ssh && at != std::string_view::npos) {
        if (at == 0) return refuse("empty user name");
        if (!unescape(s.substr(0, at), "user name", r.address.user, r.problem)) return r;
        s.remove_prefix(at + 1);
    }
    if (!readHostPort(s, defaultPortFor(portKind), r.address, r.problem)) return r;
    r.ok = true;
    return r;
}

std::string shownAddress(std::string_view text) {
    const std::size_t scheme = schemeLength(text);
    if (scheme == std::string_view::npos) return std::string(text);
    const std::size_t accountStart = scheme + schemeEnd.size();
    const std::size_t at = text.rfind('@');
    if (at == std::string_view::npos || at < accountStart) return std::string(text);
    const std::size_t colon = text.find(':', accountStart);
    if (colon == std::string_view::npos || colon > at) return std::string(text);
    return std::string(text.substr(0, colon + 1)) + std::string(hiddenPassword) +
           std::string(text.substr(at));
}

} // namespace nrover
