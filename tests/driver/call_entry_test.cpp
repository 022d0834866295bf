#include "driver/call_entry.h"

#include "modem/serial_link.h"
#include "platform/program_error.h"
#include "session/call_ended.h"
#include "support/call_fixture.h"

namespace nrover {
namespace {

using test::CallFixture;

class CallEntryTest : public CallFixture {};

// The modem's answers arriving a character at a time, and what the dialer makes of them.
TEST_F(CallEntryTest, ResultWordsInSmallPieces) {
    struct Case {
        std::string answer;
        std::string status;
        std::string attempts;
        std::string reason;
    };
    const Case cases[] = {
        {"\r\nBUSY\r\n", "Busy", " 1", "Busy"},
        {"\r\nbusy\r\n", "Busy", " 1", "Busy"}, // upper-cased line
        {"\r\nNO DIALTONE\r\n", "NoCa", " 1", "No Carrier"},
        {"\r\n  NO CAR", "NoCa", " 1", "No Carrier"}, // through the recent text
        // Connected, but dropped before the main menu: a failed attempt too.
        {"\r\nCONNECT 2400\r\n\r\nNO CARRIER\r\n", "NoLg", " 1", "Carrier Lost"},
        {"\r\nline busy\r\n", "Pend", " 0", "Aborted"}, // mid-line, lower case: nothing
        {"\r\nERROR\r\n", "NoCa", " 1", "No Carrier"},
        {"\r\nRING\r\nOK\r\n", "Pend", " 0", "Aborted"}, // matches nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        useSession({"Alpha"});
        const std::int64_t start = fake.clock.monotonicMs();
        modemSays(c.answer, start + 2000);
        fake.keyboard.press("\x1b", start + 60'000); // ends a wait that never ends
        call();
        EXPECT_EQ(run.table.entry(1).status, c.status);
        EXPECT_EQ(run.table.entry(1).attempts, c.attempts);
        EXPECT_EQ(run.disconnectReason, c.reason);
        fake.keyboard.clear();
    }
}

TEST_F(CallEntryTest, CallSetUpSendsInitAndDialAndShowsActivities) {
    modemSays("\r\nBUSY\r\n", 2500);
    call();
    const auto& sends = fake.serial.sends();
    ASSERT_GE(sends.size(), 2u);
    EXPECT_EQ(sends[0].bytes, "ATZ\r");
    EXPECT_EQ(sends[1].bytes, "ATDT555-1234\r");
    EXPECT_EQ(sends[1].atMs - sends[0].atMs, 2000); // the initialisation pause
    // the board's password reaches the port between the set-up and the dial
    EXPECT_EQ(fake.serial.loginPassword(), "SECRET");
    EXPECT_EQ(fake.serial.sendsBeforePassword(), 1u);
    EXPECT_EQ(fake.serial.opens().at(0), "COM1:2400,N,8,1");
    EXPECT_EQ(fake.screen.rowText(25).substr(59, 18), "Noise Filter:[OFF]");
    EXPECT_EQ(fake.screen.rowText(8).substr(13, 30), "Alpha                         ");
    const std::vector<std::string> texts{"Initializing modem", "Dialing Alpha",
                                         "Disconnecting Busy"};
    auto lines = reportLines();
    ASSERT_EQ(lines.size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(lines[i].substr(lines[i].size() - texts[i].size()), texts[i]);
    EXPECT_EQ(lines[0].substr(0, 10), "*RECYCLE: ");
    EXPECT_FALSE(fake.files.exists("ALP.0")); // nothing renumbered without a connection
}

TEST_F(CallEntryTest, RedialLimit) {
    struct Case {
        std::string limit;
        int attemptsToGiveUp;
    };
    const Case cases[] = {{"0", 1}, {"", 1},  {"abc", 1},  {"1", 1},
                          {"2", 2}, {"3", 3}, {"150", 150}};
    for (const auto& c : cases) {
        SCOPED_TRACE("limit '" + c.limit + "'");
        run.settings.redialLimit = c.limit;
        useSession({"Alpha"});
        fake.files.put("ZOZEDED.SES", "");
        run.counters.newLogsCreated = 0;
        for (int attempt = 1; attempt <= c.attemptsToGiveUp; ++attempt) {
            modemSays("\r\nBUSY\r\n", fake.clock.monotonicMs() + 2500);
            call();
            const bool givenUp = attempt == c.attemptsToGiveUp;
            EXPECT_EQ(run.table.entry(1).status, givenUp ? "OK" : "Busy");
            EXPECT_EQ(run.counters.newLogsCreated, givenUp ? 1 : 0);
        }
        EXPECT_EQ(fake.files.content("ZOZEDED.SES"), "Alpha\r\n");
    }
}

// A failed attempt says why before "Disconnecting ": the port's own reason
// when it has one, else what the dialer saw. Each counts as the result word does.
TEST_F(CallEntryTest, FailedDialsSayWhy) {
    struct Case {
        std::string answer; // "" for a modem that never answers
        std::string portReason;
        std::string shown;
        std::string status;
        std::string reason;
    };
    const std::string badAddress = "Bad address '127.0.0.1:notaport': port is not a number";
    const Case cases[] = {
        {"", "", "No answer from the modem", "NoCa", "No Carrier"},
        {"\r\nERROR\r\n", "", "Modem error", "NoCa", "No Carrier"},
        {"\r\nERROR\r\n", badAddress, badAddress, "NoCa", "No Carrier"},
        {"\r\nBUSY\r\n", "Connection refused by 127.0.0.1:2323",
         "Connection refused by 127.0.0.1:2323", "Busy", "Busy"},
        {"\r\nNO CARRIER\r\n", "Host 'bbs.invalid' not found", "Host 'bbs.invalid' not found",
         "NoCa", "No Carrier"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        useSession({"Alpha"});
        fake.serial.setReason("left from an earlier call");
        fake.screen.notes.clear();
        std::int64_t dialledAt = -1;
        std::int64_t shownAt = -1;
        fake.screen.onNote = [&](std::string_view line) {
            if (line == c.shown) shownAt = fake.clock.monotonicMs();
        };
        fake.serial.onSend = [&](std::string_view bytes) {
            if (!bytes.starts_with("ATDT")) return;
            dialledAt = fake.clock.monotonicMs();
            fake.serial.setReason(c.portReason);
            modemSays(c.answer, dialledAt + 1000);
        };
        call();
        fake.screen.onNote = nullptr;
        fake.serial.onSend = nullptr;
        EXPECT_EQ(run.table.entry(1).status, c.status);
        EXPECT_EQ(run.table.entry(1).attempts, " 1");
        EXPECT_EQ(run.disconnectReason, c.reason);
        // What the activity line showed last, as the report has it too.
        const auto& notes = fake.screen.notes;
        ASSERT_GE(notes.size(), 2u);
        EXPECT_EQ(notes[notes.size() - 2], c.shown);
        EXPECT_EQ(notes.back(), "Disconnecting " + c.reason);
        if (c.answer.empty()) {
            EXPECT_EQ(shownAt - dialledAt, 90'000); // the wait ends by itself at 90 s
        } else {
            EXPECT_LT(shownAt - dialledAt, 1100);
        }
    }
}

// A failure the port knows no redial can mend gives the board up at its first
// attempt, with its reason; the others are counted toward the limit (3).
TEST_F(CallEntryTest, PermanentDialFailuresAreGivenUpAtOnce) {
    const struct {
        std::string answer;
        std::string reason;
        bool permanent;
        std::string status;
    } cases[] = {
        {"\r\nERROR\r\n", "Bad address '127.0.0.1:notaport': port is not a number", true, "OK"},
        {"\r\nNO CARRIER\r\n", "Host 'bbs.invalid' not found", true, "OK"},
        {"\r\nNO CARRIER\r\n", "ssh: login refused for bbs@bbs:22 (tried password)", true, "OK"},
        {"\r\nBUSY\r\n", "Connection refused by 127.0.0.1:2323", false, "Busy"},
        {"\r\nNO CARRIER\r\n", "No answer from bbs:23 within 45 s", false, "NoCa"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        useSession({"Alpha"});
        run.report.markEntry();
        if (fake.files.exists("ZOZEDED.SES")) fake.files.remove("ZOZEDED.SES");
        fake.serial.onSend = [&](std::string_view bytes) {
            if (!bytes.starts_with("ATDT")) return;
            fake.serial.setReason(c.reason, c.permanent);
            modemSays(c.answer, fake.clock.monotonicMs() + 1000);
        };
        call();
        fake.serial.onSend = nullptr;
        EXPECT_EQ(run.table.entry(1).status, c.status);
        EXPECT_EQ(run.table.entry(1).attempts, " 1");
        EXPECT_EQ(fake.files.exists("ZOZEDED.SES"), c.permanent);
        const auto lines = reportLines();
        EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                               [&](const std::string& l) { return l.ends_with(c.reason); }),
                  lines.end());
    }
}

// A board that answers and then sends nothing: the idle limit ends the call
// before its login, a failed attempt; idle_limit 0 sets no limit, and the
// call's time limit ends it instead (TimeLimitEndsAWaitThatNeverEnds).
TEST_F(CallEntryTest, SilentBoardEndsByTheIdleLimit) {
    for (long limit : {300L, 45L}) {
        SCOPED_TRACE(limit);
        useSession({"Alpha"});
        run.conf.idleLimit = limit;
        modemSays("\r\nCONNECT 2400\r\nWelcome\r\n", fake.clock.monotonicMs() + 2500);
        std::int64_t lastByteAt = -1;
        std::int64_t endedAt = -1;
        fake.screen.onNote = [&](std::string_view line) {
            if (line == "Connected") lastByteAt = fake.clock.monotonicMs();
            if (line == "No response from the board") endedAt = fake.clock.monotonicMs();
        };
        call();
        fake.screen.onNote = nullptr;
        EXPECT_EQ(run.disconnectReason, "No response from the board");
        EXPECT_EQ(run.table.entry(1).status, "NoLg");
        ASSERT_GE(lastByteAt, 0);
        // The welcome's last byte comes a few characters after CONNECT's.
        EXPECT_GE(endedAt - lastByteAt, limit * 1000);
        EXPECT_LT(endedAt - lastByteAt, limit * 1000 + 1000);
    }
}

TEST_F(CallEntryTest, NoCarrierInsideABatch) {
    // Without the CR in the batch the carrier-lost answer ends the call and
    // counts nothing; with it the line is empty and the recent text decides.
    run.input.setBatching(wholeBatch);
    fake.serial.deliver("\r\nNO CARRIER", 2500);
    call();
    EXPECT_EQ(run.table.entry(1).status, "Pend");
    EXPECT_EQ(run.disconnectReason, "Carrier Lost");

    fake.serial.deliver("\r\nNO CARRIER\r\n", fake.clock.monotonicMs() + 2500);
    call();
    EXPECT_EQ(run.table.entry(1).status, "NoCa");
    EXPECT_EQ(run.table.entry(1).attempts, " 1");
}

TEST_F(CallEntryTest, SkipWhileDialling) {
    fake.keyboard.press("-", 5000);
    call();
    EXPECT_EQ(run.table.entry(1).status, "OK");
    EXPECT_EQ(run.disconnectReason, "Skip");
    EXPECT_EQ(run.counters.newLogsCreated, 0);
    EXPECT_NE(reportLines().back().find("Disconnecting Skip"), std::string::npos);
}

TEST_F(CallEntryTest, ConnectedCallIsCapturedAndRenumbered) {
    fake.files.put("ALP.0", "older call");
    modemSays("\r\nCONNECT 2400\r\n", 2500);
    modemSays("\r\nGoodbye!\r\n\r\nNO CARRIER\r\n", 20'000);
    call();
    EXPECT_EQ(run.table.entry(1).status, "NoLg"); // no main menu came: redialled later
    EXPECT_EQ(fake.files.content("ALP.1"), "older call");
    const std::string log = fake.files.content("ALP.0");
    const std::string rule(79, '\xCD');
    EXPECT_EQ(log.substr(0, 81), rule + "\r\n");
    EXPECT_NE(log.find("Connected at: 2:05:12 pm on 12-22-2026\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Goodbye!\r\n"), std::string::npos);
    EXPECT_EQ(run.counters.newLogsCreated, 1);
}

TEST_F(CallEntryTest, TimeLimitEndsAWaitThatNeverEnds) {
    run.conf.idleLimit = 0; // no idle limit: a board that talks and talks
    modemSays("\r\nCONNECT 2400\r\n", 2500);
    fake.clock.limitMs = 4000LL * 1000;
    call();
    EXPECT_EQ(run.disconnectReason, "OK");
    EXPECT_GE(fake.clock.monotonicMs(), 3000LL * 1000);
    auto lines = reportLines();
    bool sawLimit = false;
    for (const auto& l : lines)
        sawLimit |= l.find("Max time online exceeded") != std::string::npos;
    EXPECT_TRUE(sawLimit);
    EXPECT_EQ(lines.back().substr(lines.back().size() - 16), "Disconnecting OK");
}

TEST_F(CallEntryTest, LineErrorsAreRecoveredAndEveryThirdNudgesTheBoard) {
    modemSays("\r\nCONNECT 2400\r\n", 2500);
    int errorsRaised = 0;
    fake.clock.onAdvance = [&](std::int64_t now) {
        if (now >= 10'000 && errorsRaised < 3 && now >= 10'000 + errorsRaised * 5000) {
            ++errorsRaised;
            fake.serial.raiseReceiveError();
        }
    };
    modemSays("\r\nNO CARRIER\r\n", 60'000);
    call();
    EXPECT_EQ(errorsRaised, 3);
    // A reopen after each error; one CR after the third.
    EXPECT_EQ(fake.serial.opens().size(), 4u);
    std::string afterGoodbye = sent().substr(sent().find("g;y\r") + 4);
    EXPECT_EQ(afterGoodbye.substr(0, 1), "\r");
    EXPECT_EQ(fake.screen.rowText(25).substr(59, 18), "Noise Filter:[ON ]");
    EXPECT_EQ(run.receive.commErrorCount, 0);
}

TEST_F(CallEntryTest, LineErrorBeforeAnyConnectionTurnsTheFilterOn) {
    fake.clock.onAdvance = [&](std::int64_t now) {
        if (now == 3000) fake.serial.raiseReceiveError();
    };
    modemSays("\r\nBUSY\r\n", 8000);
    call();
    EXPECT_TRUE(run.receive.noiseFilter);
    EXPECT_EQ(run.table.entry(1).status, "Busy");
    EXPECT_EQ(fake.screen.rowText(25).substr(59, 18), "Noise Filter:[ON ]");
}

TEST_F(CallEntryTest, OtherErrorEndsTheCallWithItsNumbers) {
    modemSays("\r\nCONNECT 2400\r\n", 2500);
    fake.clock.onAdvance = [&](std::int64_t now) {
        if (now >= 5000) fake.serial.failSends(true);
    };
    fake.keyboard.press("x", 6000);
    call();
    EXPECT_EQ(run.disconnectReason.substr(0, 3), "...");
    EXPECT_EQ(run.disconnectReason, "... 68 203");
    EXPECT_TRUE(fake.files.exists("ALP.0")); // the connected call's log is kept
}

// An overflow of the receive queue is not noise: no reopen, no filter, the
// call ends with its numbers and keeps its log.
TEST_F(CallEntryTest, QueueOverflowEndsTheCall) {
    modemSays("\r\nCONNECT 2400\r\n", 2500);
    fake.clock.onAdvance = [&](std::int64_t now) {
        if (now == 10'000) fake.serial.raiseReceiveError(errQueueOverflow);
    };
    fake.keyboard.press("\x1b", 60'000); // only if the call went on
    call();
    EXPECT_EQ(run.disconnectReason, "... 69 202");
    EXPECT_EQ(fake.serial.opens().size(), 1u);
    EXPECT_FALSE(run.receive.noiseFilter);
    EXPECT_EQ(fake.screen.rowText(25).substr(59, 18), "Noise Filter:[OFF]");
    EXPECT_TRUE(fake.files.exists("ALP.0"));
}

TEST_F(CallEntryTest, UnknownBoardIsPassedOver) {
    useSession({"Nowhere"});
    run.disconnectReason.clear();
    EXPECT_THROW(callEntry(run), EntryPassedOver);
    EXPECT_EQ(run.table.entry(1).status, "OK");
    EXPECT_EQ(run.counters.notInDirectory, 1);
    EXPECT_EQ(activity().substr(0, 23), "No such BBS: Nowhere...");
    EXPECT_TRUE(fake.serial.opens().empty());
}

} // namespace
} // namespace nrover

namespace nrover {
namespace {

// A later call whose capture log cannot be opened ends through the error trap
// and keeps no log in its name.
TEST_F(CallEntryTest, CaptureThatCannotBeOpenedEndsOnlyThatCall) {
    run.errorTrapArmed = true;
    run.captureOn = true; // as the previous connected call left it
    fake.faults.refuseWrites("LOG");
    call();
    EXPECT_EQ(run.disconnectReason, "... 75 102");
    EXPECT_EQ(run.counters.newLogsCreated, 0);
    EXPECT_FALSE(fake.files.exists("ALP.0"));
}

} // namespace
} // namespace nrover

namespace nrover {
namespace {

// A port that cannot be opened: on the first call of a run the error ends the
// program; later it counts as a failed attempt and the session goes on.
TEST_F(CallEntryTest, PortThatCannotBeOpened) {
    fake.serial.failOpensFrom(1);
    EXPECT_THROW(callEntry(run), ProgramError);

    run.errorTrapArmed = true;
    call();
    EXPECT_EQ(run.disconnectReason, "Port COM1:2400,N,8,1 not available");
    EXPECT_EQ(run.table.entry(1).status, "NoCa");
    EXPECT_EQ(run.table.entry(1).attempts, " 1");
    EXPECT_TRUE(fake.serial.sends().empty()); // nothing was sent to a port that is not open
}

} // namespace
} // namespace nrover

namespace nrover {
namespace {

// When a value of the user's files keeps the port shut, the message names the
// value to change rather than the port description made of it.
TEST_F(CallEntryTest, PortThatCannotBeOpenedNamesTheValueToChange) {
    fake.serial.failOpensFrom(1);
    run.settings.comPort = "3";
    std::string message;
    try {
        callEntry(run);
    } catch (const ProgramError& error) {
        message = error.what();
    }
    EXPECT_EQ(message, "nrover.cfg: value 13 (comPort) is 3: must be 1 or 2");

    run.settings.comPort = "1";
    run.directory.records()[0].field(3) = "960";
    run.errorTrapArmed = true;
    call();
    EXPECT_EQ(run.disconnectReason,
              "bbsinfo.nr: record 1 (" + run.directory.records()[0].name() +
                  ") field 3 (baud) is 960: must be 75, 110, 150, 300, 600, 1200, 1800, 2400, "
                  "4800 or 9600");
}

} // namespace
} // namespace nrover

namespace nrover {
namespace {

// A modem on a device cannot dial a URL: the attempt fails before anything is
// sent, with the record named and the URL's password out of sight, and the
// board is given up at once, since no redial can mend it.
TEST_F(CallEntryTest, UrlOnAModemDeviceFailsAtTheDialNamingTheRecord) {
    run.directory.records()[0].field(2) = "ssh://bbs:hidden@bbs.example.org";
    call();
    const std::string problem = "bbsinfo.nr: record 1 (" + run.directory.records()[0].name() +
                                ") field 2 (phone) is ssh://bbs:***@bbs.example.org: a URL is "
                                "dialled only by the virtual modem, and NROVER_COM1 is a modem "
                                "device (set it to telnet, raw or ssh)";
    const auto& notes = fake.screen.notes;
    ASSERT_GE(notes.size(), 3u);
    EXPECT_EQ(notes[notes.size() - 3], problem);
    EXPECT_EQ(notes[notes.size() - 2], "Adding to ZOZEDED.SES");
    EXPECT_EQ(run.table.entry(1).status, "OK");
    EXPECT_EQ(run.table.entry(1).attempts, " 1");
    EXPECT_EQ(fake.files.content("ZOZEDED.SES"), run.table.entry(1).boardName + "\r\n");
    EXPECT_EQ(sent().find("bbs.example.org"), std::string::npos); // never dialled
    EXPECT_EQ(sent().find("ATZ"), std::string::npos);
    for (const std::string& note : notes)
        EXPECT_EQ(note.find("hidden"), std::string::npos) << note;
}

} // namespace
} // namespace nrover
