#include "vmodem/dial_address.h"

#include <cctype>

namespace nrover {

namespace {

bool isHostChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_';
}

DialAddressReading refuse(const char* problem) {
    DialAddressReading r;
    r.problem = problem;
    return r;
}

} // namespace

std::string dialStringAddress(std::string_view dialString) {
    std::string s;
    for (char c : dialString)
        if (c != ' ') s += c;
    if (!s.empty() && (s[0] == 'T' || s[0] == 't' || s[0] == 'P' || s[0] == 'p')) s.erase(0, 1);
    return s;
}

DialAddressReading readDialAddress(std::string_view text, int defaultPort, bool allowUser) {
    std::string_view s = text;
    DialAddressReading r;
    if (allowUser) {
        auto at = s.rfind('@');
        if (at != std::string_view::npos) {
            if (at == 0) return refuse("empty user name");
            r.address.user = std::string(s.substr(0, at));
            s.remove_prefix(at + 1);
        }
    }
    if (s.empty()) return refuse("empty address");

    std::string_view host;
    std::string_view portText;
    bool hasPort = false;
    if (s[0] == '[') {
        auto close = s.find(']');
        if (close == std::string_view::npos) return refuse("no closing bracket");
        host = s.substr(1, close - 1);
        for (char c : host)
            if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.')
                return refuse("bad character in IPv6 address");
        std::string_view after = s.substr(close + 1);
        if (!after.empty()) {
            if (after[0] != ':') return refuse("text after the address");
            portText = after.substr(1);
            hasPort = true;
        }
    } else {
        auto colon = s.find(':');
        host = s.substr(0, colon);
        if (colon != std::string_view::npos) {
            portText = s.substr(colon + 1);
            hasPort = true;
        }
        for (char c : host)
            if (!isHostChar(c)) return refuse("bad character in host name");
    }
    if (host.empty()) return refuse("no host");

    int port = defaultPort;
    if (hasPort) {
        if (portText.empty()) return refuse("empty port");
        port = 0;
        for (char c : portText) {
            if (c < '0' || c > '9') return refuse("port is not a number");
            if (port <= 65535) port = port * 10 + (c - '0');
        }
        if (port < 1 || port > 65535) return refuse("port out of range 1-65535");
    }
    r.ok = true;
    r.address.host = std::string(host);
    r.address.port = port;
    return r;
}

} // namespace nrover
