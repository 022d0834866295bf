// Malformed user files, one table per reader: the settings, the directory and
// the session file at start-up, a board's message file, and the lists of the
// upgrade run. Every row either loads what the reading rules make of the file
// or stops with a message that names the file and the problem, and writes
// nothing it should not.
#include "driver/driver.h"
#include "modem/serial_link.h"
#include "platform/posix_files.h"
#include "platform/program_error.h"
#include "platform/scratch_dir.h"
#include "prompts/message_posting.h"
#include "session/call_ended.h"
#include "session/startup_error.h"
#include "support/faulty_files.h"
#include "support/run_fixture.h"
#include "tasks/upgrade_run.h"

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace nrover {
namespace {

using test::FakeFiles;

enum class Fault { none, directory, unreadable, missing };

// Puts a file into the fake directory as the row says: with content, as a
// directory of that name, unreadable, or not at all.
void place(test::FakePlatform& fake, const std::string& name, const std::string& content,
           Fault fault) {
    FakeFiles& files = fake.files;
    switch (fault) {
    case Fault::none:
        files.put(name, content);
        break;
    case Fault::directory:
        files.makeDirectory(name);
        break;
    case Fault::unreadable:
        files.put(name, content);
        fake.faults.refuseReads(name);
        break;
    case Fault::missing:
        break;
    }
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The files of the table's start-up: names other than those a row expects to
// change must keep their content, and no file may appear that it does not expect.
void expectOnlyWritten(const std::map<std::string, std::string>& before,
                       const std::map<std::string, std::string>& after,
                       const std::set<std::string>& written) {
    for (const auto& [name, content] : after) {
        if (written.count(name)) continue;
        auto old = before.find(name);
        EXPECT_TRUE(old != before.end()) << name << " was created";
        if (old != before.end()) {
            EXPECT_EQ(content, old->second) << name << " was changed";
        }
    }
    for (const auto& [name, _] : before)
        EXPECT_TRUE(after.count(name) || written.count(name)) << name << " was deleted";
}

// ---------------------------------------------------------------------------
// Start-up: "nrover.cfg", "bbsinfo.nr" and the session file.

const std::string goodSettings =
    "\"JOHN DOE\"\r\n555-0000\r\n071565\r\nN\r\n2\r\nrz\r\nsz\r\nATZ\r\nATDT\r\n"
    "\r\n\r\nREPORT.TXT\r\n1\r\nN\r\nN\r\nmail\r\n";
const std::string goodSession = "Alpha\r\nBeta\r\n";

std::string directoryOf(int count, const std::string& field5 = "") {
    BbsDirectory dir;
    for (int i = 1; i <= count; ++i) {
        BoardRecord r;
        r.field(1) = i == 1 ? "Alpha" : i == 2 ? "Beta" : "Board" + std::to_string(i);
        r.field(2) = "555-000" + std::to_string(i % 10);
        r.field(3) = "2400";
        r.field(5) = field5;
        r.field(55) = "PK" + std::to_string(i);
        dir.records().push_back(r);
    }
    return dir.serialize();
}
const std::string goodDirectory = directoryOf(2);

class StartupInputs : public ::testing::Test {
protected:
    struct Case {
        const char* what;
        std::string file;
        std::string content;
        Fault fault;
        // The message the run stops with; empty when the run goes on.
        std::string error;
        // Checks of what was loaded, for a run that goes on.
        std::function<void(const nrover::Run&, const FakeFiles&)> loaded = {};
        // Files the row may write beside the directory rewrite and the report.
        std::set<std::string> alsoWritten = {};
        int status = exitCompleted;
    };

    void check(const Case& c) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.what);
        test::FakePlatform fresh;
        nrover::Run r(fresh.platform);
        r.interactive = false;
        std::map<std::string, std::string> good{{settingsFileName, goodSettings},
                                                {directoryFileName, goodDirectory},
                                                {"TEST.SES", goodSession}};
        good.erase(c.file);
        for (const auto& [name, content] : good)
            fresh.files.put(name, content);
        place(fresh, c.file, c.content, c.fault);
        const auto before = fresh.files.all();

        std::vector<std::string> called;
        std::string message;
        int status = -1;
        try {
            status = runSession(r, "test.ses", [&](nrover::Run& run) {
                called.push_back(run.currentEntry().boardName);
                run.currentEntry().status = statusDone;
                throw EntryPassedOver{};
            });
        } catch (const StartupError& e) {
            message = e.what();
        } catch (const ProgramError& e) {
            message = e.what();
        }
        EXPECT_EQ(message, c.error);
        std::set<std::string> written = c.alsoWritten;
        if (c.error.empty()) {
            EXPECT_EQ(status, c.status);
            if (c.status == exitCompleted || c.status == exitIncomplete)
                written.insert({directoryFileName, "REPORT.TXT"});
            if (c.loaded) c.loaded(r, fresh.files);
        } else {
            EXPECT_TRUE(called.empty());
        }
        expectOnlyWritten(before, fresh.files.all(), written);
    }
};

TEST_F(StartupInputs, SettingsFile) {
    const std::string longName(300, 'N');
    const Case cases[] = {
        {"empty", settingsFileName, "", Fault::none, "nrover.cfg: ends after value 0 of 16"},
        {"binary junk", settingsFileName, std::string("\x01\xfe\xff\x7f\x00\x1b", 6), Fault::none,
         "nrover.cfg: ends after value 1 of 16"},
        {"a closing quote missing", settingsFileName, replaceAll(goodSettings, "DOE\"", "DOE"),
         Fault::none,
         "nrover.cfg: ends after value 1 of 16 (the quote that opens value 1 runs past its "
         "line end: is a closing quote missing?)"},
        {"an unclosed quote at the end", settingsFileName, "JOHN,555,071565,N,2,rz,sz,ATZ,\"ATDT",
         Fault::none,
         "nrover.cfg: ends after value 9 of 16 (the quote that opens value 9 is never closed)"},
        {"ends in the middle of a line", settingsFileName, "JOHN,555,071565,N,2,rz,sz,ATZ,ATDT",
         Fault::none, "nrover.cfg: ends after value 9 of 16"},
        {"a directory", settingsFileName, "", Fault::directory, "nrover.cfg: is a directory"},
        {"unreadable", settingsFileName, goodSettings, Fault::unreadable,
         "nrover.cfg: permission denied"},
        {"a 300-character value", settingsFileName,
         replaceAll(goodSettings, "\"JOHN DOE\"", longName), Fault::none, "",
         [&](const nrover::Run& r, const FakeFiles&) {
             EXPECT_EQ(r.settings.userName, longName.substr(0, 255));
             EXPECT_EQ(r.settings.phoneNumber, "555-0000");
         }},
        {"CR-only line ends", settingsFileName, replaceAll(goodSettings, "\r\n", "\r"), Fault::none,
         "",
         [](const nrover::Run& r, const FakeFiles&) {
             EXPECT_EQ(r.settings.redialLimit.count(), 2);
             EXPECT_EQ(r.settings.packetDirectory, "mail");
         }},
        {"LF-only line ends", settingsFileName, replaceAll(goodSettings, "\r\n", "\n"), Fault::none,
         "",
         [](const nrover::Run& r, const FakeFiles&) {
             EXPECT_EQ(r.settings.sessionReportFile, "REPORT.TXT");
             EXPECT_EQ(r.settings.packetDirectory, "mail");
         }},
        {"a NUL byte", settingsFileName,
         replaceAll(goodSettings, "JOHN DOE", std::string("JOHN\0DOE", 8)), Fault::none, "",
         [](const nrover::Run& r, const FakeFiles&) {
             EXPECT_EQ(r.settings.userName, std::string("JOHN\0DOE", 8));
             EXPECT_EQ(r.settings.phoneNumber, "555-0000");
         }},
    };
    for (const auto& c : cases)
        check(c);
}

TEST_F(StartupInputs, DirectoryFile) {
    const std::string longName(300, 'A');
    const std::string fiftyOne = directoryOf(51);
    // The closing quote of record 1's field 5 is missing: every later field shifts.
    const std::string unclosed = [] {
        std::string text = directoryOf(2, "1 3");
        return text.replace(text.find("\"1 3\""), 5, "\"1 3");
    }();
    // Record 2 stops after its phone number, in the middle of its first line.
    const std::string cut = directoryOf(1) + "\"Beta\",\"555-0002\"";
    const std::string withNul = std::string("1") + '\0' + "2";
    const Case cases[] = {
        {"empty", directoryFileName, "", Fault::none, "",
         [](const nrover::Run& r, const FakeFiles& files) {
             EXPECT_TRUE(r.directory.records().empty());
             EXPECT_EQ(files.content(directoryFileName), "");
         }},
        {"binary junk", directoryFileName, std::string("\x01\xfe\xff\x7f\x00\x1b", 6), Fault::none,
         "bbsinfo.nr: record 1 ends after field 1 of 55"},
        {"a closing quote missing", directoryFileName, unclosed, Fault::none,
         "bbsinfo.nr: record 2 ends after field 54 of 55 (the quote that opens field 5 of "
         "record 1 runs past its line end: is a closing quote missing?)"},
        {"an unclosed quote at the end", directoryFileName, directoryOf(1) + "\"Beta", Fault::none,
         "bbsinfo.nr: record 2 ends after field 1 of 55 (the quote that opens field 1 of "
         "record 2 is never closed)"},
        {"ends in the middle of a line", directoryFileName, cut, Fault::none,
         "bbsinfo.nr: record 2 ends after field 2 of 55"},
        {"a directory", directoryFileName, "", Fault::directory, "bbsinfo.nr: is a directory"},
        {"unreadable", directoryFileName, goodDirectory, Fault::unreadable,
         "bbsinfo.nr: permission denied"},
        {"a 300-character value", directoryFileName,
         replaceAll(goodDirectory, "\"Alpha\"", "\"" + longName + "\""), Fault::none, "",
         [&](const nrover::Run& r, const FakeFiles&) {
             EXPECT_EQ(r.directory.records()[0].name(), longName.substr(0, 255));
             EXPECT_EQ(r.directory.records()[0].phone(), "555-0001");
         }},
        {"51 records", directoryFileName, fiftyOne, Fault::none, "",
         [&](const nrover::Run& r, const FakeFiles& files) {
             EXPECT_EQ(r.directory.records().size(), 50u);
             EXPECT_EQ(r.directory.overflowRecords(), 1);
             EXPECT_EQ(files.content(directoryFileName), fiftyOne);
             EXPECT_NE(files.content("REPORT.TXT")
                           .find("1 records of bbsinfo.nr beyond the 50th not used"),
                       std::string::npos);
         }},
        {"CR-only line ends", directoryFileName, replaceAll(goodDirectory, "\r\n", "\r"),
         Fault::none, "",
         [](const nrover::Run& r, const FakeFiles& files) {
             EXPECT_EQ(r.directory.records().size(), 2u);
             EXPECT_EQ(r.directory.records()[1].packetId(), "PK2");
             EXPECT_EQ(files.content(directoryFileName), goodDirectory);
         }},
        {"LF-only line ends", directoryFileName, replaceAll(goodDirectory, "\r\n", "\n"),
         Fault::none, "",
         [](const nrover::Run& r, const FakeFiles& files) {
             EXPECT_EQ(r.directory.records().size(), 2u);
             EXPECT_EQ(files.content(directoryFileName), goodDirectory);
         }},
        {"a NUL byte", directoryFileName, directoryOf(2, withNul), Fault::none, "",
         [&](const nrover::Run& r, const FakeFiles&) {
             EXPECT_EQ(r.directory.records()[0].bulletins(), withNul);
         }},
    };
    for (const auto& c : cases)
        check(c);
}

TEST_F(StartupInputs, SessionFile) {
    const std::string session = "TEST.SES";
    const std::string longName(300, 'B');
    std::string fiftyOne;
    for (int i = 1; i <= 51; ++i)
        fiftyOne += "Board" + std::to_string(i) + "\r\n";
    auto names = [](std::vector<std::string> expected) {
        return [expected](const nrover::Run& r, const FakeFiles&) {
            std::vector<std::string> loaded;
            for (int i = 1; i <= maxEntries && !r.table.entry(i).boardName.empty(); ++i)
                loaded.push_back(r.table.entry(i).boardName);
            EXPECT_EQ(loaded, expected);
            EXPECT_EQ(r.table.numbersToCall(), static_cast<int>(expected.size()));
        };
    };
    const Case cases[] = {
        {"empty", session, "", Fault::none, "", names({})},
        {"binary junk", session, std::string("\x01\xfe\xff\x7f\x00\x1b", 6), Fault::none, "",
         names({std::string("\x01\xfe\xff\x7f\x00\x1b", 6)})},
        // The name runs to the end of the file; it matches no board and is passed over.
        {"an unclosed quote", session, "Alpha\r\n\"Beta\r\nGamma\r\n", Fault::none, "",
         names({"Alpha", "Beta\r\nGamma\r\n"})},
        {"ends in the middle of a line", session, "Alpha,Be", Fault::none, "",
         names({"Alpha", "Be"})},
        {"a 300-character name", session, "Alpha\r\n" + longName + "\r\nBeta", Fault::none, "",
         names({"Alpha", longName.substr(0, 255), "Beta"})},
        {"51 names",
         session,
         fiftyOne,
         Fault::none,
         "",
         [](const nrover::Run& r, const FakeFiles& files) {
             EXPECT_EQ(r.table.numbersToCall(), 50);
             EXPECT_EQ(r.table.entry(50).boardName, "Board50");
             EXPECT_EQ(r.table.unusedNames(), 1);
             EXPECT_NE(files.content("REPORT.TXT")
                           .find("1 names of the session file beyond the 50th not used"),
                       std::string::npos);
         },
         {},
         exitIncomplete}, // the 51st is never called
        {"CR-only line ends", session, "Alpha\rBeta\r", Fault::none, "", names({"Alpha", "Beta"})},
        {"LF-only line ends", session, "Alpha\nBeta\n", Fault::none, "", names({"Alpha", "Beta"})},
        {"a NUL byte", session, std::string("Al\0pha\r\n", 8), Fault::none, "",
         names({std::string("Al\0pha", 6)})},
        // A directory is not a session file: "Not found!", and nothing is read or written.
        {"a directory", session, "", Fault::directory, "", {}, {}, exitSessionNotFound},
        // Found but unreadable: the run stops before the first dial. The report
        // has been started by then, as for every run that gets this far.
        {"unreadable",
         session,
         goodSession,
         Fault::unreadable,
         "TEST.SES: permission denied",
         {},
         {"REPORT.TXT"}},
    };
    for (const auto& c : cases)
        check(c);
}

// ---------------------------------------------------------------------------
// A board's message file and the upgrade run's lists, read in the middle of a
// call with the board at its message or main menu.

class CallInputs : public test::RunFixture {
protected:
    void SetUp() override {
        useSession({"Quillby"});
        addBoard("Quillby").setMessageFile("MSG.REP");
        callFirstBoard();
        openPort(run);
        // The board asks for the folder after "S" and shows its menu after the answer.
        fake.serial.onSend = [this](std::string_view bytes) {
            const std::int64_t now = fake.clock.monotonicMs();
            if (folderAsked) {
                folderAsked = false;
                fake.serial.deliver("\r\nMessage Menu: ", now + 500);
            } else if (bytes == "S\r") {
                folderAsked = true;
                fake.serial.deliver("\r\nSave to which folder? ", now + 500);
            }
        };
        fake.clock.limitMs = 60'000;
    }

    // Everything sent, one line per send, the CR shown as "|".
    std::vector<std::string> sentLines() const {
        std::vector<std::string> lines;
        for (const auto& s : fake.serial.sends())
            lines.push_back(replaceAll(s.bytes, "\r", "|"));
        return lines;
    }

    // Runs f; returns the text of the ProgramError it raised, empty if none.
    static std::string errorOf(const std::function<void()>& f) {
        try {
            f();
        } catch (const ProgramError& e) {
            return e.what();
        }
        return "";
    }

    bool folderAsked = false;
};

TEST_F(CallInputs, MessageFile) {
    const std::string message = ":     To:Bob\r\n:Subject:Hi\r\nText\r\n=====\r\n>B\r\n";
    const std::vector<std::string> messageSent{"E|", "Bob|", "Y|", "Hi|", "Text|", "|", "S|", "B|"};
    std::string lines1000, lines1001;
    for (int i = 0; i < 1000; ++i)
        lines1000 += "x\r\n";
    lines1001 = lines1000 + "x\r\n";
    const std::string longLine(300, 'L');
    const struct {
        const char* what;
        std::string content;
        Fault fault;
        std::string error; // empty: posted
        std::vector<std::string> sent;
    } cases[] = {
        {"empty", "", Fault::none, "", {"E|"}},
        {"binary junk",
         std::string("\x01\xfe\x00\x1b", 4),
         Fault::none,
         "",
         {"E|", std::string("\x01\xfe\x00\x1b|", 5), "Y|"}},
        // Quotes mean nothing in a message file: the line goes as it stands.
        {"an unclosed quote", "\"Hello\r\n", Fault::none, "", {"E|", "\"Hello|", "Y|"}},
        {"ends in the middle of a line", "one\r\ntw", Fault::none, "", {"E|", "one|", "Y|", "tw|"}},
        {"a 300-character line", longLine + "\r\n", Fault::none, "", {"E|", longLine + "|", "Y|"}},
        {"1000 lines", lines1000, Fault::none, "", {}},
        {"1001 lines", lines1001, Fault::none, "MSG.REP: more than 1000 lines", {}},
        {"CR-only line ends", replaceAll(message, "\r\n", "\r"), Fault::none, "", messageSent},
        {"LF-only line ends", replaceAll(message, "\r\n", "\n"), Fault::none, "", messageSent},
        {"a directory", "", Fault::directory, "MSG.REP: is a directory", {}},
        {"unreadable", message, Fault::unreadable, "MSG.REP: permission denied", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fake.serial.clearRecord();
        fake.files = FakeFiles();
        place(fake, "MSG.REP", c.content, c.fault);
        run.counters.messagesSent = 0;
        const auto before = fake.files.all();
        EXPECT_EQ(errorOf([&] { postMessages(run); }), c.error);
        if (c.content == lines1000) {
            EXPECT_EQ(fake.serial.sends().size(), 1002u); // "E", the lines and one "Y"
        } else {
            EXPECT_EQ(sentLines(), c.sent);
        }
        EXPECT_EQ(fake.files.all(), before); // killRepFiles is "N": the file stays
    }
}

// What the upgrade run makes of odd lists and notes.
TEST_F(CallInputs, UpgradeListsAreReadLineByLine) {
    const std::string note = "Welcome aboard.\r\n";
    const std::string earlier = "earlier messages\r\n";
    const std::string separator = "=" + std::string(71, '-') + "\r\n";
    auto welcome = [&](const std::string& name, const std::string& body) {
        return ":     To:" + name +
               "\r\n:Confirm:n\r\n:Carbons:\r\n:Subject:Welcome to Quillby\r\n:Private:y\r\n" +
               separator + body + separator + ">B\r\n";
    };
    auto keys = [](const std::vector<std::string>& names) {
        std::vector<std::string> sent{"R|", "U|"};
        for (const auto& n : names)
            for (const std::string& k : {std::string("F"), n, std::string("2"), std::string("10")})
                sent.push_back(k + "|");
        sent.insert(sent.end(), {"Q|", "Q|"});
        return sent;
    };
    const std::string longName(300, 'N');
    const std::string junk("\x01\xfe\x00\x1b", 4);
    const struct {
        const char* what;
        std::string list;
        std::string noteText;
        std::vector<std::string> names;
        std::string body; // the note as it reaches each message
    } cases[] = {
        {"an empty list", "", note, {}, ""},
        {"a list of binary junk", junk, note, {junk}, note},
        // Quotes mean nothing in these files: a name is the whole line.
        {"an unclosed quote", "\"Ann\r\n", "\"Hi\r\n", {"\"Ann"}, "\"Hi\r\n"},
        {"a 300-character name", longName + "\r\n", note, {longName}, note},
        {"a list ending in the middle of a line", "Ann\r\nBo", note, {"Ann", "Bo"}, note},
        {"CR-only line ends", "Ann\rBob\r", "One\rTwo\r", {"Ann", "Bob"}, "One\r\nTwo\r\n"},
        {"LF-only line ends", "Ann\nBob\n", "One\nTwo", {"Ann", "Bob"}, "One\r\nTwo\r\n"},
        {"an empty note", "Ann\r\n", "", {"Ann"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fake.serial.clearRecord();
        fake.files = FakeFiles();
        fake.files.put("UPGRADE", c.list);
        fake.files.put("upnote", c.noteText);
        fake.files.put("quillby.REP", earlier);
        ASSERT_TRUE(upgradeRunDue(run));
        EXPECT_EQ(errorOf([&] { runUserUpgrade(run); }), "");
        EXPECT_EQ(sentLines(), keys(c.names));
        std::string messages = earlier;
        for (const auto& n : c.names)
            messages += welcome(n, c.body);
        EXPECT_EQ(fake.files.content("quillby.REP"), messages);
        EXPECT_FALSE(fake.files.exists("upgrade"));
    }
}

// A file of the upgrade run that cannot be used stops it before anything is
// typed or written, and the list stays for the next call.
TEST_F(CallInputs, UpgradeFilesThatCannotBeUsed) {
    const struct {
        const char* what;
        Fault list;
        Fault note;
        bool messagesUnwritable;
        std::string error;
    } cases[] = {
        {"no note", Fault::none, Fault::missing, false, "upnote: file not found"},
        {"a directory for the note", Fault::none, Fault::directory, false,
         "upnote: is a directory"},
        {"an unreadable note", Fault::none, Fault::unreadable, false, "upnote: permission denied"},
        {"an unreadable list", Fault::unreadable, Fault::none, false, "upgrade: permission denied"},
        // The task sequence would not start the run, as a directory is no list.
        {"a directory for the list", Fault::directory, Fault::none, false,
         "upgrade: is a directory"},
        {"quillby.REP cannot be written", Fault::none, Fault::none, true,
         "quillby.REP: cannot be written"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fake.serial.clearRecord();
        fake.files = FakeFiles();
        fake.faults.clearFaults();
        place(fake, "upgrade", "Ann\r\n", c.list);
        place(fake, "upnote", "Welcome aboard.\r\n", c.note);
        fake.files.put("quillby.REP", "earlier messages\r\n");
        if (c.messagesUnwritable) fake.faults.refuseWrites("quillby.REP");
        EXPECT_EQ(upgradeRunDue(run), c.list != Fault::directory);
        const auto before = fake.files.all();
        EXPECT_EQ(errorOf([&] { runUserUpgrade(run); }), c.error);
        EXPECT_TRUE(fake.serial.sends().empty());
        EXPECT_EQ(fake.files.all(), before);
    }
}

// ---------------------------------------------------------------------------
// The same start-up on the real file system, where a directory or a missing
// permission comes from the operating system.

struct RealFileCase {
    const char* what;
    std::function<void()> spoil;
    std::string error; // empty: the run goes on
    std::set<std::string> written = {};
    // Faults for the file service to raise over the real files, as the
    // operating system would.
    std::function<void(test::FaultyFiles&)> faults = nullptr;
};

void startUpOnRealFiles(const RealFileCase& c) {
    namespace fs = std::filesystem;
    SCOPED_TRACE(c.what);
    test::ScratchDir dir;
    test::ScratchDir::put("nrover.cfg", goodSettings);
    test::ScratchDir::put("bbsinfo.nr", goodDirectory);
    test::ScratchDir::put("test.ses", goodSession);
    c.spoil();
    auto listing = [] {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator("."))
            names.insert(e.path().filename().string());
        return names;
    };
    const std::set<std::string> before = listing();

    test::FakePlatform fake;
    PosixFiles real;
    test::FaultyFiles files(real);
    if (c.faults) c.faults(files);
    Platform platform{fake.clock, files, fake.screen, fake.keyboard, fake.serial, fake.commands};
    nrover::Run r(platform);
    r.interactive = false;
    std::string message;
    try {
        runSession(r, "test.ses", [](nrover::Run& run) {
            run.currentEntry().status = statusDone;
            throw EntryPassedOver{};
        });
    } catch (const StartupError& e) {
        message = e.what();
    } catch (const ProgramError& e) {
        message = e.what();
    }
    EXPECT_EQ(message, c.error);
    if (!c.error.empty()) {
        std::set<std::string> expected = before;
        expected.insert(c.written.begin(), c.written.end());
        EXPECT_EQ(listing(), expected);
    }
}

TEST(RealFileInputs, DirectoryInPlaceOfAFileAndOddBytes) {
    const RealFileCase cases[] = {
        // The message names the entry as it stands on disk.
        {"settings file is a directory",
         [] {
             std::filesystem::remove("nrover.cfg");
             std::filesystem::create_directory("NROVER.CFG");
         },
         "NROVER.CFG: is a directory"},
        {"settings with CR-only line ends and a NUL",
         [] { test::ScratchDir::put("nrover.cfg", replaceAll(goodSettings, "\r\n", "\r") + '\0'); },
         ""},
    };
    for (const auto& c : cases)
        startUpOnRealFiles(c);
}

TEST(RealFileInputs, FilesThatAreNotRegularOrTooLargeAreRefusedWithoutBlocking) {
    namespace fs = std::filesystem;
    auto replaceBy = [](const char* name, const std::function<void()>& make) {
        fs::remove(name);
        make();
    };
    const RealFileCase cases[] = {
        // A FIFO with no writer: a plain open would wait for one for ever.
        {"settings file is a FIFO",
         [&] { replaceBy("nrover.cfg", [] { ::mkfifo("nrover.cfg", 0600); }); },
         "nrover.cfg: not a regular file"},
        {"directory file is a link to /dev/zero",
         [&] { replaceBy("bbsinfo.nr", [] { fs::create_symlink("/dev/zero", "bbsinfo.nr"); }); },
         "bbsinfo.nr: not a regular file"},
        {"directory file of 16 MB and a byte",
         [] { fs::resize_file("bbsinfo.nr", maxReadSize + 1); }, "bbsinfo.nr: larger than 16 MB"},
        // The report is started before the session is read, as in every run.
        {"session file of 16 MB and a byte",
         [] { fs::resize_file("test.ses", maxReadSize + 1); },
         "test.ses: larger than 16 MB",
         {"REPORT.TXT"}},
    };
    for (const auto& c : cases)
        startUpOnRealFiles(c);
}

// A file the operating system will not let us read (no permission, a bad
// disk): the error names the file, and nothing else is written.
TEST(RealFileInputs, FilesThatCannotBeRead) {
    auto refuseReading = [](const char* name) {
        return [name](test::FaultyFiles& files) {
            files.failNext(test::FileCall::read, -1,
                           ProgramError(errPathAccess, siteFileRead,
                                        std::string(name) + ": permission denied"),
                           name);
        };
    };
    const RealFileCase cases[] = {
        {"directory file", [] {}, "bbsinfo.nr: permission denied", {}, refuseReading("bbsinfo.nr")},
        // The report is started before the session is read, as in every run.
        {"session file",
         [] {},
         "test.ses: permission denied",
         {"REPORT.TXT"},
         refuseReading("test.ses")},
    };
    for (const auto& c : cases)
        startUpOnRealFiles(c);
}

} // namespace
} // namespace nrover
