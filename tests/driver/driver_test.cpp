#include "driver/driver.h"

#include "modem/call_outcome.h"
#include "modem/dialer.h"
#include "platform/program_error.h"
#include "session/call_ended.h"
#include "session/disconnect_reasons.h"
#include "session/startup_error.h"
#include "support/run_fixture.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <functional>
#include <map>

namespace nrover {
namespace {

// Whole sessions on the fake platform, with a stand-in for the call that
// plays each board's outcome per attempt: the driver's passes, end-of-session
// rules, counters and files are the real ones.
class DriverTest : public test::RunFixture {
protected:
    void SetUp() override {
        fake.files.put(
            "nrover.cfg",
            "\"JOHN DOE\"\r\n555-0000\r\n071565\r\nN\r\n2\r\nrz\r\nsz\r\nATZ\r\nATDT\r\n\r\n\r\n"
            "REPORT.TXT\r\n1\r\nN\r\nN\r\nmail\r\n");
        BbsDirectory dir;
        for (const char* name : {"Alpha", "Beta", "Gamma"}) {
            BoardRecord r;
            r.field(1) = name;
            r.field(2) = "555";
            r.field(3) = "2400";
            r.field(55) = std::string(name).substr(0, 3);
            dir.records().push_back(r);
        }
        directoryFile = dir.serialize();
        fake.files.put("bbsinfo.nr", directoryFile);
    }

    // Outcomes: 'c' connects and logs off, 'b' is busy, 'a' is aborted with Esc
    // while dialling, 'o' is aborted once connected, 's' is skipped with "-"
    // while dialling, 't' connects and a transfer fails, 'n' names no board of
    // the directory, 'l' answers but hangs up before its main menu, 'r'
    // refuses the login, 'p' fails the dial for good (a bad address), 'x' is
    // cut short after its login by a lost carrier, 'e' is cut short after its
    // login by callError. duringCall, when set, runs in every call once the
    // board has answered or been found busy.
    int runWith(const std::string& session, std::map<std::string, std::string> outcomes,
                const std::string& sessionFile = "TEST.SES") {
        return runOn(run, session, std::move(outcomes), sessionFile);
    }
    int runOn(nrover::Run& target, const std::string& session,
              std::map<std::string, std::string> outcomes,
              const std::string& sessionFile = "TEST.SES") {
        fake.files.put(sessionFile, session);
        return runSession(target, sessionFile, [this, outcomes](nrover::Run& r) mutable {
            const std::string name = r.currentEntry().boardName;
            calls.push_back(name);
            std::string& plan = outcomes[name];
            const char outcome = plan.empty() ? 'b' : plan[0];
            if (plan.size() > 1) plan.erase(0, 1);
            r.board = r.directory.find(name);
            r.capture.open();
            r.captureOn = false;
            if (duringCall) duringCall(r);
            if (outcome == 'b') failDialAttempt(r, DialResult::busy, reasonBusy);
            if (outcome == 'p') failDialAttempt(r, DialResult::modemError, reasonNoCarrier, true);
            if (outcome == 'a') {
                r.disconnectReason = reasonAborted;
                throw CallEnded{};
            }
            if (outcome == 'n') {
                r.currentEntry().status = statusDone;
                ++r.counters.notInDirectory;
                throw EntryPassedOver{};
            }
            if (outcome == 's') {
                r.currentEntry().status = statusDone;
                r.disconnectReason = reasonSkip;
                throw CallEnded{};
            }
            r.call.stage = CallStage::connected;
            r.captureOn = true;
            r.capture.writeLine("call " + std::to_string(calls.size()));
            if (outcome == 'l' || outcome == 'r') {
                r.call.permanentFailure = outcome == 'r';
                r.disconnectReason = outcome == 'r' ? reasonLoginRefused : reasonCarrierLost;
                throw CallEnded{};
            }
            loginWorked(r);
            if (outcome == 't') ++r.counters.failedTransfers;
            if (outcome == 'o' || outcome == 'x') {
                r.disconnectReason = outcome == 'o' ? reasonAborted : reasonCarrierLost;
                throw CallEnded{};
            }
            if (outcome == 'e') {
                r.errorTrapArmed = true;
                throw callError;
            }
            loggingOff(r);
            r.disconnectReason = reasonLoggedOff;
            throw CallEnded{};
        });
    }

    // The report's activity texts, without their times.
    std::vector<std::string> reportTexts() const {
        std::vector<std::string> texts;
        std::string report = fake.files.content("REPORT.TXT");
        for (std::size_t at = 0; at < report.size();) {
            std::size_t end = report.find("\r\n", at);
            if (end == std::string::npos) end = report.size();
            const std::string line = report.substr(at, end - at);
            if (const std::size_t text = line.find("  "); text != std::string::npos)
                texts.push_back(line.substr(text + 2));
            at = end + 2;
        }
        return texts;
    }

    std::string directoryFile;
    ProgramError callError{errNone, siteUnknown, ""};
    std::vector<std::string> calls;
    std::function<void(nrover::Run&)> duringCall;
};

TEST_F(DriverTest, AllBoardsConnectInOnePass) {
    EXPECT_EQ(
        runWith("Alpha\r\nBeta\r\nGamma\r\n", {{"Alpha", "c"}, {"Beta", "c"}, {"Gamma", "c"}}),
        exitCompleted);
    EXPECT_EQ(calls, (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
    EXPECT_EQ(run.counters.newLogsCreated, 3);
    EXPECT_TRUE(fake.files.exists("ALP.0") && fake.files.exists("BET.0") &&
                fake.files.exists("GAM.0"));
    EXPECT_EQ(fake.files.content("bbsinfo.nr"), directoryFile);
    EXPECT_EQ(fake.screen.rowText(10).substr(9, 26), "Session Name:TEST.SES Comp");
    EXPECT_FALSE(fake.files.exists("s-i-p.ses"));
    EXPECT_EQ(run.summary, "nrover: TEST.SES completed: 3 boards, 3 connected");
}

TEST_F(DriverTest, BusyBoardIsRedialledUntilTheLimit) {
    // Redial limit 2: Beta is busy twice and given up in the second pass.
    EXPECT_EQ(
        runWith("Alpha\r\nBeta\r\nGamma\r\n", {{"Alpha", "c"}, {"Beta", "b"}, {"Gamma", "c"}}),
        exitIncomplete);
    EXPECT_EQ(calls, (std::vector<std::string>{"Alpha", "Beta", "Gamma", "Beta"}));
    EXPECT_EQ(fake.files.content("ZOZEDED.SES"), "Beta\r\n");
    EXPECT_EQ(run.table.entry(2).status, "OK");
    EXPECT_EQ(run.table.entry(2).attempts, " 2");
    EXPECT_EQ(run.counters.newLogsCreated, 3);
    // The report marks every visit, the passed-over ones too.
    const std::string report = fake.files.content("REPORT.TXT");
    EXPECT_NE(report.find("*RECYCLE:*RECYCLE: "), std::string::npos);
}

TEST_F(DriverTest, EmptyLineEndsThePass) {
    EXPECT_EQ(runWith("Alpha\r\n\r\nGamma\r\n", {{"Alpha", "c"}, {"Gamma", "c"}}), exitIncomplete);
    EXPECT_EQ(calls, std::vector<std::string>{"Alpha"});
    EXPECT_EQ(run.table.numbersToCall(), 2);
}

TEST_F(DriverTest, EscSavesTheSessionInProgress) {
    EXPECT_EQ(runWith("Alpha\r\nBeta\r\n\r\nGamma\r\n", {{"Alpha", "c"}, {"Beta", "a"}}),
              exitAborted);
    EXPECT_EQ(fake.files.content("s-i-p.ses"), "Beta\r\n\r\n");
    EXPECT_EQ(fake.files.content("bbsinfo.nr"), directoryFile);
    EXPECT_NE(fake.screen.rowText(8).find("Session Report"), std::string::npos);
    // Gamma is behind the empty line, so not in "s-i-p.ses" either.
    EXPECT_EQ(
        run.summary,
        "nrover: TEST.SES aborted: 3 boards, 1 connected, 1 unfinished (s-i-p.ses), 1 not called");
}

// Status 0 only when every entry ended connected or skipped; 4 when the
// session ran to its end but an entry was given up, named no board, or lost a
// transfer. The summary line counts each kind.
TEST_F(DriverTest, ExitStatusAndSummaryLine) {
    struct Case {
        std::string session;
        std::map<std::string, std::string> outcomes;
        int status;
        std::string summary;
    };
    const Case cases[] = {
        {"Alpha\r\nBeta\r\n",
         {{"Alpha", "c"}, {"Beta", "s"}},
         exitCompleted,
         "completed: 2 boards, 1 connected, 1 skipped"},
        {"Alpha\r\n", {{"Alpha", "bc"}}, exitCompleted, "completed: 1 board, 1 connected"},
        {"Alpha\r\nBeta\r\n",
         {{"Alpha", "c"}, {"Beta", "bb"}},
         exitIncomplete,
         "completed: 2 boards, 1 connected, 1 given up (ZOZEDED.SES)"},
        {"Alpha\r\nNowhere\r\n",
         {{"Alpha", "c"}, {"Nowhere", "n"}},
         exitIncomplete,
         "completed: 2 boards, 1 connected, 1 not in bbsinfo.nr"},
        {"Alpha\r\nBeta\r\nGamma\r\n",
         {{"Alpha", "t"}, {"Beta", "c"}, {"Gamma", "b"}},
         exitIncomplete,
         "completed: 3 boards, 2 connected, 1 given up (ZOZEDED.SES), 1 transfer failed"},
        {"Alpha\r\nBeta\r\n",
         {{"Alpha", "c"}, {"Beta", "a"}},
         exitAborted,
         "aborted: 2 boards, 1 connected, 1 unfinished (s-i-p.ses)"},
        // Reached, but cut short before the log-off: not all went well.
        {"Alpha\r\nBeta\r\n",
         {{"Alpha", "x"}, {"Beta", "c"}},
         exitIncomplete,
         "completed: 2 boards, 2 connected, 1 cut short"},
        // A login that failed once and worked at the redial.
        {"Alpha\r\n", {{"Alpha", "lc"}}, exitCompleted, "completed: 1 board, 1 connected"},
        {"Alpha\r\n",
         {{"Alpha", "ll"}},
         exitIncomplete,
         "completed: 1 board, 0 connected, 1 given up (ZOZEDED.SES)"},
        {"Alpha\r\nBeta\r\n",
         {{"Alpha", "x"}, {"Beta", "o"}},
         exitAborted,
         "aborted: 2 boards, 1 connected, 1 cut short, 1 unfinished (s-i-p.ses)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.summary);
        nrover::Run fresh(fake.platform);
        EXPECT_EQ(runOn(fresh, c.session, c.outcomes), c.status);
        EXPECT_EQ(fresh.summary, "nrover: TEST.SES " + c.summary);
    }
}

// A refused login and a dial no redial can mend give the board up at once,
// though the redial limit is 2; a failed login is redialled like BUSY.
TEST_F(DriverTest, PermanentFailuresAreGivenUpAtTheFirstAttempt) {
    for (const char* outcome : {"r", "p", "l"}) {
        SCOPED_TRACE(outcome);
        nrover::Run fresh(fake.platform);
        calls.clear();
        if (fake.files.exists("ZOZEDED.SES")) fake.files.remove("ZOZEDED.SES");
        EXPECT_EQ(runOn(fresh, "Alpha\r\nBeta\r\n", {{"Alpha", outcome}, {"Beta", "c"}}),
                  exitIncomplete);
        const bool permanent = std::string(outcome) != "l";
        EXPECT_EQ(calls, permanent ? (std::vector<std::string>{"Alpha", "Beta"})
                                   : (std::vector<std::string>{"Alpha", "Beta", "Alpha"}));
        EXPECT_EQ(fresh.table.entry(1).attempts, permanent ? " 1" : " 2");
        EXPECT_EQ(fake.files.content("ZOZEDED.SES"), "Alpha\r\n");
    }
}

// Two attempts at a board are redial_pause apart: the pass goes on with the
// others meanwhile, and when only the waiting board is left the driver waits
// for it on the clock, idling, not spinning.
TEST_F(DriverTest, RedialsAreSpacedByThePause) {
    fake.files.put("nrover.conf", "redial_pause = 45\n");
    std::vector<std::pair<std::string, std::int64_t>> dials;
    duringCall = [&](nrover::Run& r) {
        dials.emplace_back(r.currentEntry().boardName, fake.clock.monotonicMs());
    };
    EXPECT_EQ(runWith("Alpha\r\nBeta\r\n", {{"Alpha", "bc"}, {"Beta", "c"}}), exitCompleted);
    ASSERT_EQ(dials.size(), 3u);
    EXPECT_EQ(dials[0].first, "Alpha");
    EXPECT_EQ(dials[1].first, "Beta"); // not held up by Alpha's pause
    EXPECT_EQ(dials[2].first, "Alpha");
    EXPECT_GE(dials[2].second - dials[0].second, 45'000);
    EXPECT_LT(dials[2].second - dials[0].second, 60'000);
    const std::string report = fake.files.content("REPORT.TXT");
    EXPECT_NE(report.find(" s to redial Alpha"), std::string::npos) << report;
    EXPECT_LE(fake.clock.idleCount(), 60); // about one a second of the wait, for the clock
}

// While only a waiting board is left, Esc and a termination signal abort the
// session (the board goes to s-i-p.ses) and "-" skips the board.
TEST_F(DriverTest, KeysAndSignalsWorkWhileARedialIsAwaited) {
    const struct {
        const char* what;
        const char* key; // pressed 20 s into the run, or nullptr for a signal then
        int status;
        const char* summary;
    } cases[] = {
        {"Esc", "\x1b", exitAborted, "aborted: 1 board, 0 connected, 1 unfinished (s-i-p.ses)"},
        {"signal", nullptr, exitAborted, "aborted: 1 board, 0 connected, 1 unfinished (s-i-p.ses)"},
        {"skip", "-", exitCompleted, "completed: 1 board, 0 connected, 1 skipped"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        nrover::Run fresh(fake.platform);
        std::atomic<bool> stop{false};
        fresh.stopRequested = &stop;
        calls.clear();
        if (fake.files.exists("s-i-p.ses")) fake.files.remove("s-i-p.ses");
        const std::int64_t at = fake.clock.monotonicMs() + 20'000;
        if (c.key) fake.keyboard.press(c.key, at);
        fake.clock.onAdvance = [&](std::int64_t now) {
            if (!c.key && now >= at) stop = true;
        };
        EXPECT_EQ(runOn(fresh, "Alpha\r\n", {{"Alpha", "bc"}}), c.status);
        fake.clock.onAdvance = nullptr;
        EXPECT_EQ(fresh.summary, std::string("nrover: TEST.SES ") + c.summary);
        EXPECT_EQ(calls, std::vector<std::string>{"Alpha"}); // never redialled
        // At once: the redial would have been due 15 s later; the session's
        // end takes its few seconds of pauses.
        EXPECT_LT(fake.clock.monotonicMs(), at + 10'000);
        EXPECT_EQ(fake.files.exists("s-i-p.ses"), c.status == exitAborted);
        fake.keyboard.clear();
    }
}

// The headless lines name the board from its call's start to the end of its hang-up.
TEST_F(DriverTest, ACallKnowsItsBoardUntilItsHangUpEnds) {
    std::vector<std::string> seen;
    fake.screen.onNote = [&](std::string_view line) {
        seen.push_back((run.inCall ? run.currentEntry().boardName + ": " : "") + std::string(line));
    };
    runWith("Alpha\r\nNowhere\r\nBeta\r\n", {{"Alpha", "c"}, {"Nowhere", "n"}, {"Beta", "c"}});
    const std::vector<std::string> expected{
        "Session TEST.SES started on 2026-12-22", "Alpha: Renumbering log files",
        "Alpha: Disconnecting Logged off",        "Beta: Renumbering log files",
        "Beta: Disconnecting Logged off",         "Please wait..."};
    ASSERT_GE(seen.size(), expected.size() + 1);
    EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + 6), expected);
    EXPECT_TRUE(seen.back().starts_with("Session Name:TEST.SES Completed at "));
}

TEST_F(DriverTest, MissingSessionFile) {
    EXPECT_EQ(runSession(run, "  nothere.ses", [](nrover::Run&) { FAIL(); }), exitSessionNotFound);
    EXPECT_EQ(fake.screen.rowText(10).substr(33, 12), "Session file");
    EXPECT_EQ(fake.screen.rowText(11).substr(34, 10), "Not found!");
    EXPECT_EQ(fake.clock.pausedMs(), 2000);
    EXPECT_FALSE(fake.files.exists("REPORT.TXT"));
    // After the pop-up, a line for standard error names what was looked for.
    EXPECT_EQ(run.errorNote, "session file not found: NOTHERE.SES (in any letter case)");
}

// A folder without its settings is told so before anything else, whether or
// not the session file is there, and without a pop-up or a prompt.
TEST_F(DriverTest, MissingSettingsAreToldFirst) {
    fake.files.remove("nrover.cfg");
    for (const char* tail : {"nothere.ses", ""}) {
        SCOPED_TRACE(tail);
        try {
            runSession(run, tail, [](nrover::Run&) { FAIL(); });
            ADD_FAILURE() << "no start-up error";
        } catch (const StartupError& error) {
            EXPECT_STREQ(error.what(),
                         "nrover.cfg not found: run nrover in the folder of your mail run");
        }
        EXPECT_EQ(fake.screen.rowText(10).find("Session file"), std::string::npos);
        EXPECT_EQ(fake.clock.pausedMs(), 0);
        EXPECT_TRUE(run.errorNote.empty());
    }
}

// Without a terminal the first line says which session started, and when.
TEST_F(DriverTest, FirstHeadlessLineIsDated) {
    runWith("Alpha\r\n", {{"Alpha", "c"}}, "mail.ses");
    ASSERT_FALSE(fake.screen.notes.empty());
    EXPECT_EQ(fake.screen.notes.front(), "Session MAIL.SES started on 2026-12-22");
}

// An aborted session says what ended it, in the report and the headless
// lines, before the call is hung up; a signal between two calls too.
TEST_F(DriverTest, AbortToldWithItsCause) {
    std::atomic<bool> stop{false};
    std::atomic<int> signal{0};
    struct Case {
        const char* name;
        std::map<std::string, std::string> outcomes;
        int signal;
        std::string said;
    };
    const Case cases[] = {
        {"Esc while dialling", {{"Alpha", "a"}}, 0, "Aborted by Esc"},
        {"Esc once connected", {{"Alpha", "o"}}, 0, "Aborted by Esc"},
        {"SIGTERM in a call", {{"Alpha", "o"}}, SIGTERM, "Aborted by SIGTERM"},
        {"SIGHUP between calls", {{"Alpha", "c"}}, SIGHUP, "Aborted by SIGHUP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nrover::Run fresh(fake.platform);
        fresh.stopRequested = &stop;
        fresh.stopSignal = &signal;
        stop = false;
        signal = 0;
        fake.screen.notes.clear();
        duringCall = [&](nrover::Run&) {
            if (c.signal == 0) return;
            signal = c.signal;
            stop = true;
        };
        EXPECT_EQ(runOn(fresh, "Alpha\r\nBeta\r\n", c.outcomes), exitAborted);
        const auto& notes = fake.screen.notes;
        const auto said = std::find(notes.begin(), notes.end(), c.said);
        ASSERT_NE(said, notes.end());
        const auto saving =
            std::find(notes.begin(), notes.end(), "Saving Session In Progress as S-I-P");
        EXPECT_LT(said, saving);
        const std::string report = fake.files.content("REPORT.TXT");
        EXPECT_NE(report.find("  " + c.said + "\r\n"), std::string::npos) << report;
    }
}

TEST_F(DriverTest, SessionNameTypedAtThePrompt) {
    fake.files.put("DEMO.ses", "Alpha\r\n");
    for (const char* key : {"d", "e", "m", "o", "\r"})
        fake.keyboard.press(key);
    int calls = 0;
    EXPECT_EQ(runSession(run, "",
                         [&](nrover::Run& r) {
                             ++calls;
                             r.currentEntry().status = statusDone;
                             throw CallEnded{};
                         }),
              exitCompleted);
    EXPECT_EQ(run.sessionName, "DEMO.ses");
    EXPECT_EQ(calls, 1);
}

TEST_F(DriverTest, NoSessionNameWithoutATerminal) {
    run.interactive = false;
    EXPECT_EQ(runSession(run, "", [](nrover::Run&) { FAIL(); }), exitSessionNotFound);
    EXPECT_FALSE(fake.screen.notes.empty());
}

TEST_F(DriverTest, StartUpErrorsStopBeforeAnythingIsWritten) {
    fake.files.put("TEST.SES", "Alpha\r\n");
    fake.files.put("bbsinfo.nr", directoryFile.substr(0, directoryFile.size() / 2));
    EXPECT_THROW(runSession(run, "test.ses", [](nrover::Run&) { FAIL(); }), StartupError);
    EXPECT_EQ(fake.files.content("bbsinfo.nr"), directoryFile.substr(0, directoryFile.size() / 2));
    EXPECT_FALSE(fake.files.exists("LOG"));
}

// A packet ID with a folder part stops only a run that calls that board;
// the record itself comes through the rewrite unchanged either way.
TEST_F(DriverTest, PacketIdWithAFolderPartStopsOnlyTheSessionsThatCallIt) {
    BbsDirectory dir = BbsDirectory::load(fake.files);
    dir.records()[1].field(55) = "logs/BETA";
    const std::string withFolder = dir.serialize();
    const struct {
        const char* session;
        bool stops;
    } cases[] = {
        {"Alpha\r\nGamma\r\n", false},
        {"Alpha\r\n\r\nBeta\r\n", false}, // behind an empty line: never called
        {"Alpha\r\nbeta\r\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.session);
        test::FakePlatform local;
        local.files.put("nrover.cfg", fake.files.content("nrover.cfg"));
        local.files.put("bbsinfo.nr", withFolder);
        local.files.put("TEST.SES", c.session);
        nrover::Run fresh(local.platform);
        int calls = 0;
        auto call = [&](nrover::Run& r) {
            ++calls;
            r.currentEntry().status = statusDone;
            ++r.counters.connected;
            throw EntryPassedOver{};
        };
        if (c.stops) {
            try {
                runSession(fresh, "test.ses", call);
                ADD_FAILURE() << "the run went on";
            } catch (const StartupError& e) {
                EXPECT_STREQ(e.what(), "bbsinfo.nr: record 2 (Beta) field 55 (packetId) is "
                                       "\"logs/BETA\": has a folder part; it must be a plain "
                                       "file name");
            }
            EXPECT_EQ(calls, 0);
        } else {
            runSession(fresh, "test.ses", call);
            EXPECT_GT(calls, 0);
        }
        EXPECT_EQ(local.files.content("bbsinfo.nr"), withFolder);
    }
}

TEST_F(DriverTest, AFaultOfNroverConfStopsStartUpNamingItsLine) {
    fake.files.put("TEST.SES", "Alpha\r\n");
    fake.files.put("nrover.conf", "# pacing\nredial_paus = 10\n");
    try {
        runSession(run, "test.ses", [](nrover::Run&) { FAIL(); });
        FAIL() << "started";
    } catch (const StartupError& e) {
        EXPECT_STREQ(e.what(), "nrover.conf: line 2: unknown key \"redial_paus\"");
    }
    EXPECT_FALSE(fake.files.exists("LOG"));
}

// A dialect that a board section names is read at start-up: a missing file
// or a bad line stops the run before anything is dialled, naming where.
TEST_F(DriverTest, AFaultOfABoardsDialectStopsStartUp) {
    const struct {
        const char* dialect;
        const char* error;
    } cases[] = {
        {nullptr, "nrover.conf: line 2: [board Alpha]: dialect \"odd\" not found (no "
                  "dialects/odd.dialect, nor one installed)"},
        {"[waits]\nmain_menu = \"MAIN MENU\n", "dialects/odd.dialect: line 2: a text without its "
                                               "closing quote"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        fake.files.put("TEST.SES", "Alpha\r\n");
        fake.files.put("nrover.conf", "\n[board Alpha]\ndialect = odd\n");
        if (c.dialect) fake.files.put("dialects/odd.dialect", c.dialect);
        try {
            runSession(run, "test.ses", [](nrover::Run&) { FAIL(); });
            FAIL() << "started";
        } catch (const StartupError& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
        EXPECT_FALSE(fake.files.exists("LOG"));
    }
}

TEST_F(DriverTest, UnwritableDirectoryKeepsTheOldFile) {
    fake.faults.refuseWrites("bbsinfo.nr");
    EXPECT_EQ(runWith("Alpha\r\n", {{"Alpha", "c"}}), exitStartupError);
    EXPECT_EQ(fake.files.content("bbsinfo.nr"), directoryFile);
    EXPECT_NE(fake.screen.rowText(8).find("Session Report"), std::string::npos);
}

TEST_F(DriverTest, DotNamesAreFoundAndAnEmptyPacketIdKeepsTenGenerations) {
    // A report and a session whose names begin with a dot, and a board whose
    // logs are ".0" to ".9": eleven calls keep the last ten, each whole.
    std::string cfg = fake.files.content("nrover.cfg");
    cfg.replace(cfg.find("REPORT.TXT"), 10, ".report");
    fake.files.put("nrover.cfg", cfg);
    fake.files.put(".report", "last session's report\r\n");
    BbsDirectory dir = BbsDirectory::load(fake.files);
    dir.records()[0].field(55) = "";
    fake.files.put("bbsinfo.nr", dir.serialize());
    std::string session;
    for (int i = 0; i < 11; ++i)
        session += "Alpha\r\n";

    EXPECT_EQ(runWith(session, {{"Alpha", "c"}}, ".weekly.ses"), exitCompleted);
    EXPECT_EQ(calls.size(), 11u);
    for (int g = 0; g <= 9; ++g) {
        SCOPED_TRACE(g);
        EXPECT_EQ(fake.files.content("." + std::to_string(g)),
                  "call " + std::to_string(11 - g) + "\r\n");
    }
    EXPECT_FALSE(fake.files.exists("LOG"));
    const std::string report = fake.files.content(".report");
    EXPECT_EQ(report.find("last session"), std::string::npos);
    std::size_t disconnects = 0;
    for (auto at = report.find("Disconnecting"); at != std::string::npos;
         at = report.find("Disconnecting", at + 1))
        ++disconnects;
    EXPECT_EQ(disconnects, 11u);
}

TEST_F(DriverTest, CallCutAfterTheBoardAnsweredStaysInTheSessionInProgress) {
    // Beta answered ("OK") and was cut by Esc before its mail came: resuming
    // must call it again. Alpha, done in full, is left out.
    EXPECT_EQ(runWith("Alpha\r\nBeta\r\nGamma\r\n", {{"Alpha", "c"}, {"Beta", "o"}}), exitAborted);
    EXPECT_EQ(run.table.entry(2).status, "OK");
    EXPECT_EQ(fake.files.content("s-i-p.ses"), "Beta\r\nGamma\r\n");
    EXPECT_EQ(run.summary,
              "nrover: TEST.SES aborted: 3 boards, 1 connected, 2 unfinished (s-i-p.ses)");
}

TEST_F(DriverTest, GivenUpSessionLosesNoNameToAKillAndEndsWithThisRunsOnly) {
    // Run as "ZOZEDED.SES": Alpha fails again up to the limit, Beta answers.
    // At every moment of the run the file holds at least what it held.
    const std::string before = "Alpha\r\nBeta\r\n";
    std::vector<std::string> seen;
    duringCall = [&](nrover::Run&) { seen.push_back(fake.files.content("ZOZEDED.SES")); };
    EXPECT_EQ(runWith(before, {{"Alpha", "b"}, {"Beta", "c"}}, "ZOZEDED.SES"), exitIncomplete);
    ASSERT_EQ(seen.size(), 3u); // Alpha, Beta, Alpha again
    for (const std::string& content : seen)
        EXPECT_EQ(content.substr(0, before.size()), before);
    EXPECT_EQ(fake.files.content("ZOZEDED.SES"), "Alpha\r\n");
}

TEST_F(DriverTest, GivenUpSessionWithNothingGivenUpAgainIsGone) {
    EXPECT_EQ(runWith("Alpha\r\n", {{"Alpha", "c"}}, "ZOZEDED.SES"), exitCompleted);
    EXPECT_FALSE(fake.files.exists("ZOZEDED.SES"));
}

TEST_F(DriverTest, DirectoryEditedDuringTheSessionIsLeftAloneAndTheSessionsVersionPutBeside) {
    // The user adds a record while the session runs: the rewrite must not
    // lose it, and the session's own change (a cleared download) is kept.
    BbsDirectory dir = BbsDirectory::load(fake.files);
    dir.records()[0].field(10) = "FILE.ZIP";
    fake.files.put("bbsinfo.nr", dir.serialize());
    BoardRecord added;
    added.field(1) = "Delta";
    const std::string edited = [&] {
        BbsDirectory withDelta = dir;
        withDelta.records().push_back(added);
        return withDelta.serialize();
    }();
    duringCall = [&](nrover::Run& r) {
        r.board->clearDownload(1);
        fake.files.put("bbsinfo.nr", edited);
    };
    EXPECT_EQ(runWith("Alpha\r\n", {{"Alpha", "c"}}), exitStartupError);
    EXPECT_EQ(fake.files.content("bbsinfo.nr"), edited);
    dir.records()[0].field(10) = "";
    EXPECT_EQ(fake.files.content("bbsinfo.nr.new"), dir.serialize());
    EXPECT_NE(run.closingError.find("bbsinfo.nr.new"), std::string::npos) << run.closingError;
}

TEST_F(DriverTest, DirectoryWrittenAnewWithTheSameContentCountsAsChanged) {
    duringCall = [&](nrover::Run&) { fake.files.put("bbsinfo.nr", directoryFile); };
    EXPECT_EQ(runWith("Alpha\r\n", {{"Alpha", "c"}}), exitStartupError);
    EXPECT_TRUE(fake.files.exists("bbsinfo.nr.new"));
}

// An error that ends a call tells its own text before the numbers do.
TEST_F(DriverTest, AnErrorThatEndsACallShowsItsTextBeforeDisconnecting) {
    const ProgramError errors[] = {
        {errFileNotFound, siteMailPacket, "ALP.QWK: no mail packet arrived"},
        {errIllegalFunction, siteCommandRun, "rz: cannot run it: no such file"},
        {errPathAccess, sitePrivateFolder, ".nrover-download.ab12: permission denied"},
    };
    for (const ProgramError& error : errors) {
        SCOPED_TRACE(error.what());
        callError = error;
        nrover::Run fresh(fake.platform);
        EXPECT_EQ(runOn(fresh, "Alpha\r\n", {{"Alpha", "e"}}), exitIncomplete);
        const std::vector<std::string> texts = reportTexts();
        const std::string reason = "Disconnecting ..." + std::string(" ") +
                                   std::to_string(error.number()) + " " +
                                   std::to_string(error.site());
        const auto shown = std::find(texts.begin(), texts.end(), error.what());
        const auto disconnect = std::find(texts.begin(), texts.end(), reason);
        ASSERT_NE(disconnect, texts.end());
        EXPECT_LT(shown, disconnect);
    }
}

// "s-i-p.ses" is replaced whole or not at all: a list that cannot be written
// leaves the earlier one as it was, says so, and makes the run's status 1.
TEST_F(DriverTest, SessionInProgressThatCannotBeWrittenKeepsTheEarlierList) {
    fake.files.put("s-i-p.ses", "Earlier\r\n");
    fake.faults.failNext(test::FileCall::replace, -1,
                         ProgramError(errDiskFull, siteFileReplace, "s-i-p.ses: disk full"),
                         "s-i-p.ses");
    EXPECT_EQ(runWith("Alpha\r\nBeta\r\n", {{"Alpha", "c"}, {"Beta", "a"}}), exitStartupError);
    EXPECT_EQ(fake.files.content("s-i-p.ses"), "Earlier\r\n");
    EXPECT_EQ(fake.files.content("bbsinfo.nr"), directoryFile); // the rest is closed as usual
    EXPECT_EQ(run.summary, "nrover: TEST.SES aborted: 2 boards, 1 connected, 1 unfinished "
                           "(s-i-p.ses could not be written)");
    EXPECT_EQ(run.inProgressFailure, "s-i-p.ses: disk full");
    EXPECT_NE(fake.files.content("REPORT.TXT").find("s-i-p.ses could not be written"),
              std::string::npos);
}

// Something that is not a regular file among the generations (a link that
// points nowhere, here) is passed over: the generations move past it, the
// call's log is generation 0, the report runs to its end, and the run says so.
TEST_F(DriverTest, AnObstacleAmongTheGenerationsIsPassedOverAndCounted) {
    fake.files.put("ALP.0", "older 0");
    fake.files.put("ALP.1", "older 1");
    fake.files.putLink("ALP.2");
    fake.files.put("ALP.3", "older 3");
    EXPECT_EQ(runWith("Alpha\r\nBeta\r\n", {{"Alpha", "c"}, {"Beta", "c"}}), exitIncomplete);
    EXPECT_EQ(fake.files.content("ALP.0"), "call 1\r\n");
    EXPECT_EQ(fake.files.content("ALP.1"), "older 0");
    EXPECT_TRUE(fake.files.hasLink("ALP.2"));
    EXPECT_EQ(fake.files.content("ALP.3"), "older 1");
    EXPECT_EQ(fake.files.content("ALP.4"), "older 3");
    EXPECT_FALSE(fake.files.exists("LOG"));
    const std::vector<std::string> texts = reportTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "ALP.2: not a regular file, passed over"),
              texts.end());
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Disconnecting Logged off"), 2);
    EXPECT_EQ(run.summary,
              "nrover: TEST.SES completed: 2 boards, 2 connected, 1 capture log with a file in "
              "the way");
}

// A "LOG" that a killed run left holds that call's capture: it is kept under
// the first free name and told once; an empty one holds nothing to keep.
TEST_F(DriverTest, LogLeftByAKilledRunIsKeptUnderAFreeName) {
    fake.files.put("LOG", "the killed call");
    fake.files.put("LOG.1", "kept by an earlier run");
    EXPECT_EQ(runWith("Alpha\r\n", {{"Alpha", "c"}}), exitCompleted);
    EXPECT_EQ(fake.files.content("LOG.1"), "kept by an earlier run");
    EXPECT_EQ(fake.files.content("LOG.2"), "the killed call");
    const std::string report = fake.files.content("REPORT.TXT");
    const std::string told = "LOG left by an earlier run kept as LOG.2";
    ASSERT_NE(report.find(told), std::string::npos);
    EXPECT_EQ(report.find(told, report.find(told) + 1), std::string::npos);

    nrover::Run again(fake.platform);
    fake.files.put("LOG", "");
    EXPECT_EQ(runOn(again, "Alpha\r\n", {{"Alpha", "c"}}), exitCompleted);
    EXPECT_FALSE(fake.files.exists("LOG.3"));
    EXPECT_EQ(fake.files.content("REPORT.TXT").find("left by an earlier run"), std::string::npos);
}

} // namespace
} // namespace nrover
