#include "vmodem/hayes_interpreter.h"

#include <gtest/gtest.h>

namespace nrover {
namespace {

// Feeds everything and renders the actions as "hangUp", "dial host:port as
// ssh user U password P", ...
struct Fed {
    std::string text;
    std::string actions;
    std::string reason;
};

Fed feedAll(HayesInterpreter& modem, std::string_view bytes) {
    Fed fed;
    while (!bytes.empty()) {
        HayesOutput out;
        bytes.remove_prefix(modem.feed(bytes, out));
        fed.text += out.text;
        fed.reason += out.reason;
        for (const auto& a : out.actions) {
            if (!fed.actions.empty()) fed.actions += ", ";
            switch (a.kind) {
            case ModemAction::Kind::hangUp:
                fed.actions += "hangUp";
                break;
            case ModemAction::Kind::reset:
                fed.actions += "reset";
                break;
            case ModemAction::Kind::online:
                fed.actions += "online";
                break;
            case ModemAction::Kind::dial:
                fed.actions += "dial " + a.address.host + ":" + std::to_string(a.address.port);
                if (a.address.kind != LineKind::telnet)
                    fed.actions += std::string(" as ") + lineKindWord(a.address.kind);
                if (!a.address.user.empty()) fed.actions += " user " + a.address.user;
                if (a.address.hasPassword) fed.actions += " password " + a.address.password;
                break;
            }
        }
    }
    return fed;
}

TEST(HayesInterpreter, CommandLines) {
    struct Case {
        const char* input;
        const char* text;
        const char* actions;
        const char* reason = "";
    };
    const Case cases[] = {
        // the hang-up sequence's settings line: several commands, one OK
        {"ATE1 S11=55 S7=45 S0=0 V1 X4 M0\r", "ATE1 S11=55 S7=45 S0=0 V1 X4 M0\r\r\nOK\r\n", ""},
        // echo goes off after the line that turns it off has been echoed
        {"ATE0\rATH0\r", "ATE0\r\r\nOK\r\n\r\nOK\r\n", "hangUp"},
        // numeric results: code and CR, no line feed
        {"ATV0\rATH\r", "ATV0\r0\rATH\r0\r", "hangUp"},
        {"ATYZ\r", "ATYZ\r\r\nERROR\r\n", ""},
        // commands before the bad one stay done
        {"ATE0 J\rATH0\r", "ATE0 J\r\r\nERROR\r\n\r\nOK\r\n", "hangUp"},
        {"ATX5\r", "ATX5\r\r\nERROR\r\n", ""},
        {"ATS7=256\r", "ATS7=256\r\r\nERROR\r\n", ""},
        {"ATS=5\r", "ATS=5\r\r\nERROR\r\n", ""},
        {"ATS7?\r", "ATS7?\r\r\n050\r\n\r\nOK\r\n", ""},
        {"AT&C1&D2&K0\r", "AT&C1&D2&K0\r\r\nOK\r\n", ""},
        {"AT&Q5\r", "AT&Q5\r\r\nERROR\r\n", ""},
        // the escape typed in command mode is skipped up to the AT
        {"+++ATH0\r", "+++ATH0\r\r\nOK\r\n", "hangUp"},
        {"hello\r", "hello\r", ""},
        {"at e0 h0\r", "at e0 h0\r\r\nOK\r\n", "hangUp"},
        {"ATX9\b4\r", "ATX9\b4\r\r\nOK\r\n", ""},
        // ATZ restores E1 V1 before its own OK
        {"ATE0V0\rATZ\r", "ATE0V0\r0\r\r\nOK\r\n", "reset"},
        {"ATO\r", "ATO\r", "online"},
        // a dial string that is no address is refused at once, and says why
        {"ATDT\r", "ATDT\r\r\nERROR\r\n", "", "Bad address '': empty address"},
        {"ATX0DT\r", "ATX0DT\r\r\nERROR\r\n", "", "Bad address '': empty address"},
        {"ATDT bbs.example.org:2323\r", "ATDT bbs.example.org:2323\r", "dial bbs.example.org:2323"},
        {"atdp localhost\r", "atdp localhost\r", "dial localhost:23"},
        {"ATD[::1]:2424\r", "ATD[::1]:2424\r", "dial ::1:2424"},
        {"ATDThost:0\r", "ATDThost:0\r\r\nERROR\r\n", "",
         "Bad address 'host:0': port out of range 1-65535"},
        {"ATDThost:99999\r", "ATDThost:99999\r\r\nERROR\r\n", "",
         "Bad address 'host:99999': port out of range 1-65535"},
        {"ATDThost:\r", "ATDThost:\r\r\nERROR\r\n", "", "Bad address 'host:': empty port"},
        {"ATDT127.0.0.1:notaport\r", "ATDT127.0.0.1:notaport\r\r\nERROR\r\n", "",
         "Bad address '127.0.0.1:notaport': port is not a number"},
        {"ATDT(555) 123-4567\r", "ATDT(555) 123-4567\r\r\nERROR\r\n", "",
         "Bad address '(555)123-4567': bad character in host name"},
        // a URL chooses the kind; the t of telnet:// is no tone modifier
        {"ATDraw://10.0.0.1:6400\r", "ATDraw://10.0.0.1:6400\r", "dial 10.0.0.1:6400 as raw"},
        {"ATDtelnet://bbs\r", "ATDtelnet://bbs\r", "dial bbs:23"},
        {"ATDTssh://bbs@[::1]\r", "ATDTssh://bbs@[::1]\r", "dial ::1:22 as ssh user bbs"},
        // the ssh account's password: dialled, never echoed nor named in a reason
        {"ATDTssh://bbs:s%40cret@h:2222\r", "ATDTssh://bbs:***@h:2222\r",
         "dial h:2222 as ssh user bbs password s@cret"},
        {"ATDTssh://bbs:se cret@h\r", "ATDTssh://bbs:***@h\r",
         "dial h:22 as ssh user bbs password secret"},
        {"ATDTssh://bbs:secret@h:0\r", "ATDTssh://bbs:***@h:0\r\r\nERROR\r\n", "",
         "Bad address 'ssh://bbs:***@h:0': port out of range 1-65535"},
        {"ATDTgopher://h\r", "ATDTgopher://h\r\r\nERROR\r\n", "",
         "Bad address 'gopher://h': unknown scheme 'gopher' (telnet, raw or ssh)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        HayesInterpreter modem;
        Fed fed = feedAll(modem, c.input);
        EXPECT_EQ(fed.text, c.text);
        EXPECT_EQ(fed.actions, c.actions);
        EXPECT_EQ(fed.reason, c.reason);
    }
}

TEST(HayesInterpreter, SettingsAreKept) {
    HayesInterpreter modem;
    feedAll(modem, "ATE1 S11=55 S7=45 S0=0 V1 X3 M0\r");
    EXPECT_EQ(modem.carrierWaitSeconds(), 45);
    EXPECT_EQ(modem.sRegister(11), 55);
    EXPECT_EQ(modem.resultSet(), 3);
    feedAll(modem, "AT&F\r");
    EXPECT_EQ(modem.carrierWaitSeconds(), 50);
    EXPECT_EQ(modem.resultSet(), 4);
    EXPECT_EQ(modem.guardTimeMs(), 1000);
}

// The bytes after a dialling line belong to whatever the dial brings.
TEST(HayesInterpreter, FeedStopsAfterDial) {
    HayesInterpreter modem;
    HayesOutput out;
    std::string_view input = "ATDTbbs\rATH0\r";
    EXPECT_EQ(modem.feed(input, out), std::string_view("ATDTbbs\r").size());
    ASSERT_EQ(out.actions.size(), 1u);
    EXPECT_EQ(out.actions[0].address.host, "bbs");
}

TEST(HayesInterpreter, ResultSets) {
    struct Case {
        const char* settings;
        ModemResult result;
        const char* text;
    };
    const Case cases[] = {
        {"ATX4\r", ModemResult::connect, "\r\nCONNECT 2400\r\n"},
        {"ATX0\r", ModemResult::connect, "\r\nCONNECT\r\n"},
        {"ATX1\r", ModemResult::busy, "\r\nNO CARRIER\r\n"},
        {"ATX3\r", ModemResult::busy, "\r\nBUSY\r\n"},
        {"ATX2\r", ModemResult::noDialtone, "\r\nNO DIALTONE\r\n"},
        {"ATX3\r", ModemResult::noDialtone, "\r\nNO CARRIER\r\n"},
        {"ATV0\r", ModemResult::connect, "10\r"},
        {"ATV0X0\r", ModemResult::connect, "1\r"},
        {"ATV0\r", ModemResult::busy, "7\r"},
        {"ATV0\r", ModemResult::noDialtone, "6\r"},
        {"ATV0\r", ModemResult::noCarrier, "3\r"},
        {"ATQ1\r", ModemResult::noCarrier, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        HayesInterpreter modem;
        feedAll(modem, c.settings);
        EXPECT_EQ(modem.result(c.result, 2400), c.text);
    }
    HayesInterpreter modem;
    feedAll(modem, "ATV0\r");
    EXPECT_EQ(modem.result(ModemResult::connect, 300), "1\r"); // no code of its own
}

TEST(EscapeGuard, ThreePlusesThenSilence) {
    struct Sent {
        const char* bytes;
        std::int64_t atMs;
    };
    struct Case {
        const char* what;
        std::vector<Sent> sends;
        std::int64_t checkAt;
        bool due;
    };
    const Case cases[] = {
        {"guard not yet over", {{"+++", 0}}, 999, false},
        {"guard over", {{"+++", 0}}, 1000, true},
        {"after data", {{"ab+++", 0}}, 1000, true},
        {"split sends time from the last", {{"++", 0}, {"+", 500}}, 1400, false},
        {"split sends, over", {{"++", 0}, {"+", 500}}, 1500, true},
        {"four is not the escape", {{"++++", 0}}, 5000, false},
        {"data after it", {{"+++", 0}, {"x", 200}}, 5000, false},
        {"data then three more", {{"+++x", 0}, {"+++", 100}}, 1100, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EscapeGuard guard;
        for (const auto& s : c.sends)
            guard.sent(s.bytes, '+', s.atMs);
        EXPECT_EQ(guard.due(c.checkAt, 1000), c.due);
    }
}

} // namespace
} // namespace nrover
