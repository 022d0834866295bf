#include "vmodem/dial_address.h"

#include <gtest/gtest.h>

namespace nrover {
namespace {

struct AddressCase {
    const char* text;
    bool allowUser;
    bool ok;
    const char* user;
    const char* host;
    int port;
    const char* problem;
};

// Every form the dial command and the checks accept, and each kind of mistake.
TEST(DialAddress, ReadsOrNamesTheProblem) {
    const AddressCase cases[] = {
        {"bbs.example.org", false, true, "", "bbs.example.org", 23, ""},
        {"127.0.0.1:2323", false, true, "", "127.0.0.1", 2323, ""},
        {"[::1]:2323", false, true, "", "::1", 2323, ""},
        {"[::1]", false, true, "", "::1", 23, ""},
        {"john@bbs:2222", true, true, "john", "bbs", 2222, ""},
        {"john@bbs", false, false, "", "", 0, "bad character in host name"},
        {"@bbs", true, false, "", "", 0, "empty user name"},
        {"", false, false, "", "", 0, "empty address"},
        {":23", false, false, "", "", 0, "no host"},
        {"127.0.0.1:notaport", false, false, "", "", 0, "port is not a number"},
        {"host:", false, false, "", "", 0, "empty port"},
        {"host:0", false, false, "", "", 0, "port out of range 1-65535"},
        {"host:99999", false, false, "", "", 0, "port out of range 1-65535"},
        {"host:99999999999", false, false, "", "", 0, "port out of range 1-65535"},
        {"[::1", false, false, "", "", 0, "no closing bracket"},
        {"[::1]x", false, false, "", "", 0, "text after the address"},
        {"[fe80::g]", false, false, "", "", 0, "bad character in IPv6 address"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        DialAddressReading r = readDialAddress(c.text, 23, c.allowUser);
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_EQ(r.problem, c.problem);
        if (!c.ok) continue;
        EXPECT_EQ(r.address.user, c.user);
        EXPECT_EQ(r.address.host, c.host);
        EXPECT_EQ(r.address.port, c.port);
    }
}

// What follows a modem's D: blanks dropped, one leading T or P taken as the
// dialling modifier and only then.
TEST(DialAddress, DialStringDropsBlanksAndTheToneOrPulseModifier) {
    EXPECT_EQ(dialStringAddress("T 127.0.0.1 : 2323"), "127.0.0.1:2323");
    EXPECT_EQ(dialStringAddress("pbbs.example.org"), "bbs.example.org");
    EXPECT_EQ(dialStringAddress("TTbbs"), "Tbbs");
    EXPECT_EQ(dialStringAddress("bbs"), "bbs");
    EXPECT_EQ(dialStringAddress(""), "");
}

} // namespace
} // namespace nrover
