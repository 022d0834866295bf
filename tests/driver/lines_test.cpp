#include "support/mail_run_fixture.h"

#include "driver/driver.h"
#include "session/disconnect_reasons.h"
#include "session/session_table.h"
#include "session/startup_error.h"
#include "support/fake_command_runner.h"
#include "support/fake_serial.h"
#include "support/sim_line.h"

#include <csignal>

namespace nrover {
namespace {

using Units = std::vector<std::string>;

// A whole session on the fake platform, on one line or on several, each line
// with its own fake port and simulated modem (the boards are the same on
// every one). Two worlds side by side show what several lines change.
class LineWorld : public test::MailRunFixture {
public:
    void TestBody() override {}
    using MailRunFixture::addSimBoard;
    using MailRunFixture::boards;
    using MailRunFixture::fake;
    using MailRunFixture::record;
    using MailRunFixture::run;

    LineWorld() {
        addSimBoard("Alpha", "555-1111");
        addSimBoard("Beta", "555-2222");
        addSimBoard("Gamma", "555-3333");
        addSimBoard("Delta", "555-4444");
    }

    // n = 1: the session as it always ran, on the platform's own port. The
    // number of lines comes as --lines, or from nrover.conf (byOption false).
    int runOn(int n, const Units& session, bool byOption = true) {
        if (n > 1) {
            if (byOption) run.session().linesOption = n;
            supply.make = [this] { return addLine(); };
            supply.portOnDevice = [this](const Settings&) { return portOnDevice; };
            lineSupply = &supply;
        }
        return runMail(session);
    }

    // What the board received, on whichever line called it.
    Units transcriptOf(const std::string& board) const {
        if (lines.empty()) return transcript(board);
        for (const FakeLine& line : lines)
            if (!line.modem->transcript(board).empty()) return line.modem->transcript(board);
        return {};
    }
    int dialsOf(const std::string& number) const {
        if (lines.empty()) return modem->dials(number);
        int dials = 0;
        for (const FakeLine& line : lines)
            dials += line.modem->dials(number);
        return dials;
    }
    bool connected(const std::string& board) const {
        for (const FakeLine& line : lines)
            if (line.modem->connects(board) > 0) return true;
        return false;
    }
    // The times of the dials of a number, over every line, in order.
    std::vector<std::int64_t> dialTimes(const std::string& number) const {
        std::vector<std::int64_t> times;
        for (const FakeLine& line : lines)
            for (const auto& send : line.serial->sends())
                if (send.bytes.find("ATD") == 0 && send.bytes.find(number) != std::string::npos)
                    times.push_back(send.atMs);
        std::sort(times.begin(), times.end());
        return times;
    }
    // When line n (from 0) first sent the bytes, or -1.
    std::int64_t firstSend(std::size_t n, const std::string& bytes) const {
        for (const auto& send : lines.at(n).serial->sends())
            if (send.bytes.find(bytes) != std::string::npos) return send.atMs;
        return -1;
    }
    // A capture log without its connection header, which holds the time.
    std::string captureBody(const std::string& name) const {
        std::string text = fake.files.content(name);
        const std::size_t header = text.find("Connected at:");
        if (header != std::string::npos) text.erase(header, text.find("\r\n", header) - header);
        return text;
    }

    struct FakeLine {
        std::shared_ptr<test::FakeSerial> serial;
        std::shared_ptr<test::FakeCommandRunner> commands;
        std::unique_ptr<sim::SimModem> modem;
        std::unique_ptr<test::SimLine> sim;
    };
    LineDevices addLine() {
        FakeLine line;
        line.serial =
            std::make_shared<test::FakeSerial>([this] { return fake.clock.monotonicMs(); });
        line.commands =
            std::make_shared<test::FakeCommandRunner>([this] { return fake.clock.monotonicMs(); });
        line.modem = std::make_unique<sim::SimModem>(boards);
        line.sim = std::make_unique<test::SimLine>(*line.serial, fake.clock, *line.modem);
        line.commands->action = [this, runner = line.commands.get()](const std::string& command) {
            return commandAction ? commandAction(*runner, command) : 0;
        };
        if (lines.size() + 1 == failingLine) line.serial->failOpensFrom(1);
        lines.push_back(std::move(line));
        return LineDevices{lines.back().serial, lines.back().commands};
    }

    LineSupply supply;
    PortOnDevice portOnDevice;
    std::size_t failingLine = 0; // the line (from 1) whose port cannot be opened
    // What a transfer command does on whichever line runs it (none: it succeeds).
    std::function<int(test::FakeCommandRunner&, const std::string&)> commandAction;
    std::vector<FakeLine> lines;
};

const Units fourBoards{"Alpha", "Beta", "Gamma", "Delta", "Omega"};

// Omega is always busy: after its redial limit it is given up, into ZOZEDED.SES.
void withOmega(LineWorld& world) {
    world.addSimBoard("Omega", "555-9999").alwaysBusy = true;
    world.run.settings.redialLimit = "2";
}

TEST(Lines, EveryBoardHearsOnSeveralLinesWhatItHearsOnOne) {
    LineWorld one;
    withOmega(one);
    ASSERT_EQ(one.runOn(1, fourBoards), exitIncomplete);
    for (int n : {2, 3}) {
        SCOPED_TRACE(std::to_string(n) + " lines");
        LineWorld several;
        withOmega(several);
        EXPECT_EQ(several.runOn(n, fourBoards), exitIncomplete);
        for (const std::string board : {"Alpha", "Beta", "Gamma", "Delta"}) {
            SCOPED_TRACE(board);
            EXPECT_FALSE(several.transcriptOf(board).empty());
            EXPECT_EQ(several.transcriptOf(board), one.transcriptOf(board));
            const std::string log = upperCase(board.substr(0, 3)) + ".0";
            EXPECT_EQ(several.captureBody(log), one.captureBody(log));
        }
        EXPECT_EQ(several.dialsOf("555-9999"), one.dialsOf("555-9999"));
        for (int i = 1; i <= 5; ++i) {
            EXPECT_EQ(several.run.table.entry(i).status, one.run.table.entry(i).status);
            EXPECT_EQ(several.run.table.entry(i).attempts, one.run.table.entry(i).attempts);
        }
        EXPECT_EQ(several.fake.files.content(givenUpFileName), "Omega\r\n");
        EXPECT_EQ(several.fake.files.content("bbsinfo.nr"), one.fake.files.content("bbsinfo.nr"));
        EXPECT_FALSE(several.fake.files.exists(inProgressFileName));
        // The calls overlapped: Beta was dialled on line 2 while line 1 was
        // still in its call with Alpha.
        EXPECT_LT(several.dialTimes("555-2222").at(0), several.firstSend(0, "+++"));
        // A line's log holds nothing once its last call is over (Omega's
        // busy attempts leave it empty, as LOG is on one line).
        for (int line = 1; line <= n; ++line)
            EXPECT_EQ(several.fake.files.content("LOG" + std::to_string(line)), "");
    }
}

TEST(Lines, BusyBoardWaitsOutItsRedialPauseWhileTheOthersCall) {
    LineWorld world;
    world.boards[0].busyCount = 1; // Alpha
    EXPECT_EQ(world.runOn(2, {"Alpha", "Beta", "Gamma"}), exitCompleted);
    const auto alpha = world.dialTimes("555-1111");
    ASSERT_EQ(alpha.size(), 2u);
    EXPECT_GE(alpha[1] - alpha[0], world.run.conf.redialPause * 1000);
    // Beta and Gamma were both dialled before Alpha's pause was over.
    EXPECT_LT(world.dialTimes("555-2222").at(0), alpha[0] + world.run.conf.redialPause * 1000);
    EXPECT_LT(world.dialTimes("555-3333").at(0), alpha[1]);
    EXPECT_EQ(world.run.table.entry(1).attempts, " 1");
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(world.run.table.entry(i).done());
    for (const char* log : {"ALP.0", "BET.0", "GAM.0"})
        EXPECT_TRUE(world.fake.files.exists(log)) << log;
}

// With every line free and a board waiting out its pause, the panels say
// which, and "-" skips it as on one line.
TEST(Lines, MinusOnAFreeLineSkipsTheBoardWaitedFor) {
    LineWorld world;
    world.boards[0].alwaysBusy = true; // Alpha
    std::string shown;
    world.fake.clock.onAdvance = [&](std::int64_t now) {
        const std::string row = world.fake.screen.rowText(7);
        if (!shown.empty() || row.find("redial Alpha") == std::string::npos ||
            world.fake.screen.rowText(9).find("redial Alpha") == std::string::npos)
            return;
        shown = row.substr(2, 47);
        world.fake.keyboard.press("-", now);
    };
    EXPECT_EQ(world.runOn(2, {"Alpha", "Beta"}), exitCompleted);
    EXPECT_EQ(shown.substr(0, 37), "> 1 -                redial Alpha 00:");
    EXPECT_EQ(world.dialsOf("555-1111"), 1);
    EXPECT_TRUE(world.run.table.entry(1).done());
    EXPECT_FALSE(world.fake.files.exists(givenUpFileName));
    EXPECT_NE(world.fake.files.content("REPORT.TXT").find("Skipped Alpha"), std::string::npos);
}

// An abort while two calls are in flight: both are cut, the third entry was
// never called, and the session says so once.
class LinesAbort : public ::testing::TestWithParam<bool> {};

TEST_P(LinesAbort, CutsEveryCallInFlightAndSavesTheSessionOnce) {
    const bool bySignal = GetParam();
    LineWorld world;
    std::atomic<bool> stop{false};
    std::atomic<int> signal{0};
    world.run.stopRequested = &stop;
    world.run.stopSignal = &signal;
    world.fake.clock.watchStop(StopSignal{&stop, -1});
    bool aborted = false;
    world.fake.clock.onAdvance = [&](std::int64_t now) {
        // Both logged in: each board has read the login line.
        if (aborted || world.transcriptOf("Alpha").size() < 2 ||
            world.transcriptOf("Beta").size() < 2)
            return;
        aborted = true;
        if (bySignal) {
            signal = SIGTERM;
            stop = true;
        } else {
            world.fake.keyboard.press("\x1b", now);
        }
    };
    EXPECT_EQ(world.runOn(2, {"Alpha", "Beta", "Gamma"}), exitAborted);
    ASSERT_TRUE(aborted);
    EXPECT_EQ(world.fake.files.content(inProgressFileName), "Alpha\r\nBeta\r\nGamma\r\n");
    EXPECT_TRUE(world.run.cutEntries.contains(1) && world.run.cutEntries.contains(2));
    EXPECT_EQ(world.dialsOf("555-3333"), 0);
    EXPECT_FALSE(world.fake.files.exists(givenUpFileName));
    const std::string report = world.fake.files.content("REPORT.TXT");
    const std::string cause = bySignal ? "Aborted by SIGTERM" : "Aborted by Esc";
    EXPECT_EQ(std::count(world.fake.screen.notes.begin(), world.fake.screen.notes.end(), cause), 1);
    EXPECT_NE(report.find(cause), std::string::npos);
    EXPECT_EQ(report.find(cause), report.rfind(cause));
    // Both calls went down the whole hang-up path: their logs are kept.
    EXPECT_TRUE(world.fake.files.exists("ALP.0") && world.fake.files.exists("BET.0"));
    EXPECT_FALSE(world.fake.files.exists("LOG1") || world.fake.files.exists("LOG2"));
}

INSTANTIATE_TEST_SUITE_P(EscAndSignal, LinesAbort, ::testing::Bool());

TEST(Lines, ScreenShowsAPanelPerLineAndTabMovesTheFocus) {
    LineWorld world;
    std::vector<std::string> seen, afterTab;
    bool tabbed = false;
    world.fake.clock.onAdvance = [&](std::int64_t now) {
        const auto& screen = world.fake.screen;
        if (!world.connected("Alpha") || !world.connected("Beta") || !world.connected("Gamma"))
            return;
        if (seen.empty()) {
            for (int row : {7, 9, 11})
                seen.push_back(screen.rowText(row).substr(2, 20));
            world.fake.keyboard.press("\t", now);
            tabbed = true;
        } else if (tabbed && afterTab.empty() && screen.rowText(9).substr(2, 1) == ">") {
            for (int row : {7, 9})
                afterTab.push_back(screen.rowText(row).substr(2, 20));
        }
    };
    EXPECT_EQ(world.runOn(3, {"Alpha", "Beta", "Gamma"}), exitCompleted);
    EXPECT_EQ(seen,
              (Units{"> 1 Alpha           ", "  2 Beta            ", "  3 Gamma           "}));
    EXPECT_EQ(afterTab, (Units{"  1 Alpha           ", "> 2 Beta            "}));
}

// The header's counters are the session's as they are whenever the screen
// is shown, while the calls on the other lines raise them.
TEST(Lines, HeaderShowsTheCountersAsTheCallsRaiseThem) {
    LineWorld world;
    for (const char* board : {"Alpha", "Gamma"}) {
        BoardRecord& r = world.record(board);
        r.field(20) = "up.zip";
        r.field(21) = "an upload";
    }
    for (const char* board : {"Alpha", "Beta"})
        world.record(board).field(10) = "news.txt";
    world.fake.files.put("UP.ZIP", "one");
    world.commandAction = [&](test::FakeCommandRunner& runner, const std::string& command) {
        if (command == world.run.settings.downloadCommand)
            world.fake.files.put(runner.inFolder("NEWS.TXT"), "news");
        return 0;
    };
    const auto number = [](int n) { return (" " + std::to_string(n) + "   ").substr(0, 4); };
    std::vector<std::string> seen;
    int stale = 0;
    world.fake.clock.onAdvance = [&](std::int64_t) {
        const auto& screen = world.fake.screen;
        if (screen.rowText(5).substr(2, 5) != "Start") return; // not the lines' screen
        const SessionCounters& c = world.run.counters;
        const std::string now = "Start " + c.startTime + " Down" + number(c.filesDownloaded) +
                                " Up" + number(c.filesUploaded) + " Msg" + number(c.messagesSent) +
                                " Logs" + number(c.newLogsCreated);
        const std::string header = screen.rowText(5).substr(2, 47);
        if (header != now) ++stale;
        if (seen.empty() || seen.back() != header) seen.push_back(header);
    };
    EXPECT_EQ(world.runOn(3, {"Alpha", "Beta", "Gamma"}), exitCompleted);
    EXPECT_EQ(stale, 0);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), "Start 14:05:09 Down 0   Up 0   Msg 0   Logs 0  ");
    EXPECT_EQ(seen.back(), "Start 14:05:09 Down 2   Up 2   Msg 0   Logs 3  ");
}

TEST(Lines, ReportLinesAreWholeAndLedByTheirBoard) {
    LineWorld world;
    EXPECT_EQ(world.runOn(2, {"Alpha", "Beta", "Gamma"}), exitCompleted);
    const std::string report = world.fake.files.content("REPORT.TXT");
    int visits = 0;
    for (std::size_t start = 0, end; (end = report.find("\r\n", start)) != std::string::npos;
         start = end + 2) {
        const std::string line = report.substr(start, end - start);
        if (line.find("*RECYCLE:") == std::string::npos) continue;
        ++visits;
        const bool led = line.rfind("Alpha: *RECYCLE: ", 0) == 0 ||
                         line.rfind("Beta: *RECYCLE: ", 0) == 0 ||
                         line.rfind("Gamma: *RECYCLE: ", 0) == 0;
        EXPECT_TRUE(led) << line;
    }
    EXPECT_EQ(visits, 3);
    EXPECT_NE(report.find("Beta:  "), std::string::npos) << report; // an activity of Beta's
}

// A line's report that runs out of disk while the session goes on: the
// session ends telling so, as a report on one line does.
TEST(Lines, ReportThatStopsOnALineIsTheSessionsFailure) {
    LineWorld world;
    bool failed = false;
    world.fake.clock.onAdvance = [&](std::int64_t) {
        if (failed || !world.connected("Beta")) return;
        failed = true;
        world.fake.faults.failNext(test::FileCall::write, 1,
                                   ProgramError(errDiskFull, siteFileWrite, "disk full"),
                                   "REPORT.TXT");
    };
    EXPECT_EQ(world.runOn(2, {"Alpha", "Beta", "Gamma"}), exitCompleted);
    ASSERT_TRUE(failed);
    EXPECT_NE(world.run.report.failure().find("disk full"), std::string::npos);
    for (const char* log : {"ALP.0", "BET.0", "GAM.0"})
        EXPECT_TRUE(world.fake.files.exists(log)) << log;
}

// A port that cannot be opened before the session has dialled at all ends
// it, as on one line, with nothing dialled on the other lines; the call
// already under way on line 1 is unwound on its own stack on the way out.
TEST(Lines, PortThatDoesNotOpenOnTheFirstCallsEndsTheSession) {
    LineWorld world;
    world.failingLine = 2;
    EXPECT_THROW(world.runOn(2, {"Alpha", "Beta", "Gamma"}), ProgramError);
    EXPECT_EQ(world.dialsOf("555-2222"), 0);
    EXPECT_EQ(world.dialsOf("555-3333"), 0);
}

TEST(Lines, SeveralLinesOnADeviceAreAStartUpErrorNamingTheSetting) {
    struct Case {
        int option;
        std::string conf;
        std::string setting;
    };
    for (const Case& c :
         {Case{3, "", "--lines 3"}, Case{0, "lines = 2\r\n", "lines = 2 in nrover.conf"}}) {
        SCOPED_TRACE(c.setting);
        LineWorld world;
        world.portOnDevice = {"NROVER_COM1", "/dev/ttyS0"};
        if (!c.conf.empty()) world.fake.files.put("nrover.conf", c.conf);
        try {
            world.runOn(c.option > 0 ? c.option : 2, {"Alpha"}, c.option > 0);
            ADD_FAILURE() << "no error";
        } catch (const StartupError& error) {
            EXPECT_EQ(std::string(error.what()),
                      c.setting +
                          " needs the virtual modem (telnet, raw or ssh) on the session's port, "
                          "but NROVER_COM1 is the device /dev/ttyS0");
        }
        EXPECT_EQ(world.dialsOf("555-1111"), 0);
    }
}

} // namespace
} // namespace nrover
