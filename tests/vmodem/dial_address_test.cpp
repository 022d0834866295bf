#include "vmodem/dial_address.h"

#include <gtest/gtest.h>

namespace nrover {
namespace {

using K = LineKind;
using namespace std::string_view_literals;

struct AddressCase {
    const char* text;
    LineKind portKind;
    LineKind kind;
    const char* user;
    const char* password; // nullptr: none given
    const char* host;
    int port;
};

struct BadAddressCase {
    std::string_view text;
    LineKind portKind;
    const char* problem;
};

// Every form the dial command and the checks accept: bare on the port's own
// kind, URLs of their own kind on any port.
TEST(DialAddress, ReadsEachForm) {
    const AddressCase cases[] = {
        {"bbs.example.org", K::telnet, K::telnet, "", nullptr, "bbs.example.org", 23},
        {"127.0.0.1:2323", K::raw, K::raw, "", nullptr, "127.0.0.1", 2323},
        {"[::1]:2323", K::telnet, K::telnet, "", nullptr, "::1", 2323},
        {"[::1]", K::telnet, K::telnet, "", nullptr, "::1", 23},
        {"bbs", K::ssh, K::ssh, "", nullptr, "bbs", 22},
        {"john@bbs:2222", K::ssh, K::ssh, "john", nullptr, "bbs", 2222},
        {"telnet://bbs.example.org", K::ssh, K::telnet, "", nullptr, "bbs.example.org", 23},
        {"TELNET://bbs:2323/", K::raw, K::telnet, "", nullptr, "bbs", 2323},
        {"telnet://[2001:db8::7]:23", K::ssh, K::telnet, "", nullptr, "2001:db8::7", 23},
        {"raw://10.0.0.1:6400", K::telnet, K::raw, "", nullptr, "10.0.0.1", 6400},
        {"raw://[::1]:6400", K::telnet, K::raw, "", nullptr, "::1", 6400},
        {"ssh://bbs.example.org", K::telnet, K::ssh, "", nullptr, "bbs.example.org", 22},
        {"ssh://bbs@host", K::telnet, K::ssh, "bbs", nullptr, "host", 22},
        {"ssh://bbs:bbs@host:2222", K::telnet, K::ssh, "bbs", "bbs", "host", 2222},
        {"ssh://bbs:@host", K::telnet, K::ssh, "bbs", "", "host", 22},
        {"ssh://guest:pa%3As%40w%25rd@[::1]:2022", K::telnet, K::ssh, "guest", "pa:s@w%rd", "::1",
         2022},
        {"ssh://me%40home:x@host", K::telnet, K::ssh, "me@home", "x", "host", 22},
        {"ssh://u:p@ss@host", K::telnet, K::ssh, "u", "p@ss", "host", 22},
        {"ssh://u:a:b@host", K::telnet, K::ssh, "u", "a:b", "host", 22},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        DialAddressReading r = readDialAddress(c.text, c.portKind);
        ASSERT_TRUE(r.ok) << r.problem;
        EXPECT_EQ(r.address.kind, c.kind);
        EXPECT_EQ(r.address.url, std::string_view(c.text).find("://") != std::string_view::npos);
        EXPECT_EQ(r.address.user, c.user);
        EXPECT_EQ(r.address.hasPassword, c.password != nullptr);
        EXPECT_EQ(r.address.password, c.password ? c.password : "");
        EXPECT_EQ(r.address.host, c.host);
        EXPECT_EQ(r.address.port, c.port);
    }
}

// Each kind of mistake, named in a few words.
TEST(DialAddress, NamesTheProblem) {
    const BadAddressCase cases[] = {
        {"john@bbs", K::telnet, "bad character in host name"},
        {"@bbs", K::ssh, "empty user name"},
        {"", K::telnet, "empty address"},
        {":23", K::telnet, "no host"},
        {"127.0.0.1:notaport", K::telnet, "port is not a number"},
        {"host:", K::telnet, "empty port"},
        {"host:0", K::telnet, "port out of range 1-65535"},
        {"host:99999", K::telnet, "port out of range 1-65535"},
        {"host:99999999999", K::telnet, "port out of range 1-65535"},
        {"[::1", K::telnet, "no closing bracket"},
        {"[::1]x", K::telnet, "text after the address"},
        {"[fe80::g]", K::telnet, "bad character in IPv6 address"},
        {"http://bbs", K::telnet, "unknown scheme 'http' (telnet, raw or ssh)"},
        {"://bbs", K::telnet, "no scheme before ://"},
        {"telnet://", K::telnet, "empty address"},
        {"ssh://bbs@", K::telnet, "empty address"},
        {"ssh://:pw@host", K::telnet, "empty user name"},
        {"telnet://john@bbs", K::ssh, "a user name is only for ssh://"},
        {"raw://bbs", K::telnet, "no port (raw:// needs one)"},
        {"raw://bbs:70000", K::telnet, "port out of range 1-65535"},
        {"ssh://host:0", K::telnet, "port out of range 1-65535"},
        {"telnet://bbs:x", K::telnet, "port is not a number"},
        {"telnet://bbs/menu", K::telnet, "a path after the address"},
        {"telnet://[::1", K::telnet, "no closing bracket"},
        {"ssh://u:p%4@host", K::telnet,
         "bad percent-escape in the password (% and two hex digits, as %40 for @)"},
        {"ssh://u%zz:p@host", K::telnet,
         "bad percent-escape in the user name (% and two hex digits, as %40 for @)"},
        {"ssh://u:p%@host", K::telnet,
         "bad percent-escape in the password (% and two hex digits, as %40 for @)"},
        {"ssh://u:p%00@host", K::telnet, "the password holds a NUL (%00)"},
        {"ssh://u:p\0w@host"sv, K::telnet, "the password holds a NUL"},
        {"ssh://u\0:pw@host"sv, K::telnet, "the user name holds a NUL"},
        {"u\0@host"sv, K::ssh, "the user name holds a NUL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        DialAddressReading r = readDialAddress(c.text, c.portKind);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.problem, c.problem);
    }
}

// What follows a modem's D: blanks dropped, one leading T or P taken as the
// dialling modifier and only then; a URL's scheme is never taken for one.
TEST(DialAddress, DialStringDropsBlanksAndTheToneOrPulseModifier) {
    EXPECT_EQ(dialStringAddress("T 127.0.0.1 : 2323"), "127.0.0.1:2323");
    EXPECT_EQ(dialStringAddress("pbbs.example.org"), "bbs.example.org");
    EXPECT_EQ(dialStringAddress("TTbbs"), "Tbbs");
    EXPECT_EQ(dialStringAddress("bbs"), "bbs");
    EXPECT_EQ(dialStringAddress(""), "");
    EXPECT_EQ(dialStringAddress("telnet://bbs"), "telnet://bbs");
    EXPECT_EQ(dialStringAddress("Ttelnet://bbs"), "telnet://bbs");
    EXPECT_EQ(dialStringAddress("TELNET://bbs"), "TELNET://bbs");
    EXPECT_EQ(dialStringAddress("Pssh://u:p w@bbs"), "ssh://u:pw@bbs");
    EXPECT_EQ(dialStringAddress("Tfoo://bbs"), "foo://bbs");
}

// A URL's password is out of sight wherever an address is shown; nothing
// else is changed.
TEST(DialAddress, ShownAddressHidesThePasswordOnly) {
    const std::pair<const char*, const char*> cases[] = {
        {"ssh://bbs:secret@host:2222", "ssh://bbs:***@host:2222"},
        {"ssh://bbs:s:e@c@host", "ssh://bbs:***@host"},
        {"ssh://bbs:@host", "ssh://bbs:***@host"},
        {"ssh://bbs@host:22", "ssh://bbs@host:22"},
        {"ssh://host:22", "ssh://host:22"},
        {"xyz://u:pw@host:1", "xyz://u:***@host:1"}, // bad URLs are shown too
        {"john@bbs:2222", "john@bbs:2222"},
        {"telnet://h:23", "telnet://h:23"},
        {"", ""},
    };
    for (const auto& [text, shown] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(shownAddress(text), shown);
    }
}

} // namespace
} // namespace nrover
