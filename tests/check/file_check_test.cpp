// The check of the user's files: one row per kind of mistake, each changing
// one thing in a directory that passes and expecting the one line it reports
// (its wording, whether it is an error or a warning) and the exit status.
#include "check/check_host.h"
#include "check/file_check.h"
#include "session/bbs_directory.h"
#include "session/session_table.h"
#include "session/settings.h"
#include "support/fake_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace nrover {
namespace {

using test::FakeFiles;

class FakeCheckHost : public CheckHost {
public:
    std::optional<std::string> variable(std::string_view name) override {
        auto it = variables.find(std::string(name));
        if (it == variables.end()) return std::nullopt;
        return it->second;
    }
    bool isFolder(std::string_view path) override { return folders.count(std::string(path)); }
    bool isWritableFolder(std::string_view path) override {
        return isFolder(path) && !readOnly.count(std::string(path));
    }
    bool isProgram(std::string_view name) override { return programs.count(std::string(name)); }
    bool readableByOthers(std::string_view path) override {
        return sharedFiles.count(std::string(path));
    }

    std::map<std::string, std::string> variables{{"NROVER_COM1", "telnet"}};
    std::set<std::string> folders{".", "mail"};
    std::set<std::string> readOnly;
    std::set<std::string> programs{"rz", "sz"};
    std::set<std::string> sharedFiles;
};

// What reportFindings prints, and the status it returns.
std::pair<std::string, int> printed(const Findings& findings) {
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* out = ::open_memstream(&buffer, &size);
    const int status = reportFindings(findings, out);
    std::fclose(out);
    std::string text(buffer, size);
    std::free(buffer);
    return {text, status};
}

// A small directory that passes: two telnet boards, one with a mail door,
// one with an upload, and a session that calls both.
struct Fixture {
    std::vector<std::string> settings{"JANE ROE", "555-0000", "030270", "N",   "3", "rz -b",
                                      "sz -b",    "ATZ",      "ATDT",   "",    "",  "REPORT.TXT",
                                      "1",        "N",        "N",      "mail"};
    std::vector<BoardRecord> records;
    std::string session = "Alpha\r\nBeta\r\n";
    FakeFiles files;
    FakeCheckHost host;

    Fixture() {
        records.resize(2);
        fill(records[0], "Alpha", "alpha.example.org:2323", "ALPHA");
        records[0].field(9) = "UD";
        fill(records[1], "Beta", "beta.example.org", "BETA");
        records[1].field(20) = "upload.txt";
        files.put("upload.txt", "x");
    }
    static void fill(BoardRecord& r, const char* name, const char* phone, const char* id) {
        r.field(1) = name;
        r.field(2) = phone;
        r.field(3) = "2400";
        r.field(4) = "secret";
        r.field(50) = "B";
        r.field(51) = "F";
        r.field(52) = "M";
        r.field(53) = "Q";
        r.field(54) = "7";
        r.field(55) = id;
    }
    std::string& setting(int n) { return settings.at(n - 1); }

    // The check's output and exit status for the session file "mail.ses".
    std::string cfgText() const {
        std::string cfg;
        for (const auto& v : settings)
            cfg += "\"" + v + "\"\r\n";
        return cfg;
    }

    std::pair<std::string, int> check(const std::string& sessionTail = "mail.ses",
                                      int linesOption = 0) {
        if (!files.has(settingsFileName)) files.put(settingsFileName, cfgText());
        BbsDirectory directory;
        directory.records() = records;
        if (!files.has(directoryFileName)) files.put(directoryFileName, directory.serialize());
        if (!session.empty()) files.put("mail.ses", session);
        return printed(checkFiles(files, host, sessionTail, linesOption));
    }
};

struct Row {
    const char* what;
    std::function<void(Fixture&)> change;
    const char* line; // the one finding reported
    int status;
};

const Row rows[] = {
    // What the value reader does without a word.
    {"a byte-order mark before value 1",
     [](Fixture& f) { f.files.put(settingsFileName, "\xEF\xBB\xBF" + f.cfgText()); },
     "nrover.cfg: value 1 (userName) begins with a UTF-8 byte-order mark, which becomes part of "
     "it; save the file without one",
     1},
    {"text after a closing quote", [](Fixture& f) { f.setting(16) = "mail\" (the packets)"; },
     "warning: nrover.cfg: value 16 (packetDirectory): the text after its closing quote is "
     "dropped:  (the packets)\"",
     0},
    {"a setting over 255 characters", [](Fixture& f) { f.setting(1) = std::string(300, 'J'); },
     "nrover.cfg: value 1 (userName) is 300 characters long: a run uses only the first 255", 1},
    {"a field over 255 characters",
     [](Fixture& f) { f.records[0].field(6) = std::string(256, 'R'); },
     "bbsinfo.nr: record 1 (Alpha) field 6 (readArguments) is 256 characters long: a run uses "
     "only the first 255",
     1},
    {"a session that names no board", [](Fixture& f) { f.session = "\r\n"; },
     "MAIL.SES: names no board, so a run calls nothing", 1},
    {"a session file that is not a regular file",
     [](Fixture& f) {
         f.session.clear();
         f.files.makeDirectory("mail.ses");
     },
     "MAIL.SES: not a regular file", 1},
    {"comPort not 1 or 2", [](Fixture& f) { f.setting(13) = "3"; },
     "nrover.cfg: value 13 (comPort) is 3: must be 1 or 2", 1},
    {"redialLimit not a number", [](Fixture& f) { f.setting(5) = "three"; },
     "nrover.cfg: value 5 (redialLimit) is three: not a number; it counts as 0, so a board is "
     "given up at its first failed call",
     1},
    {"redialLimit with a tail", [](Fixture& f) { f.setting(5) = "3 times"; },
     "warning: nrover.cfg: value 5 (redialLimit) is 3 times: counts as 3", 0},
    {"a switch written out", [](Fixture& f) { f.setting(4) = "Yes"; },
     "warning: nrover.cfg: value 4 (killRepFiles) is Yes: only Y or y means yes, so this is no", 0},
    {"transfer program not on PATH", [](Fixture& f) { f.host.programs.erase("rz"); },
     "nrover.cfg: value 6 (downloadCommand) is rz -b: rz is not a program on PATH", 1},
    {"empty transfer command a board needs", [](Fixture& f) { f.setting(7) = ""; },
     "nrover.cfg: value 7 (uploadCommand) is empty: a board's transfers need it", 1},
    {"dial command without D", [](Fixture& f) { f.setting(9) = "ATX4"; },
     "nrover.cfg: value 9 (dialPrefix) is ATX4: has no D, so the modem is never told to dial", 1},
    {"packet folder missing", [](Fixture& f) { f.host.folders.erase("mail"); },
     "nrover.cfg: value 16 (packetDirectory) is mail: no such folder; a board's mail door "
     "exchange needs it",
     1},
    {"port kind misspelt", [](Fixture& f) { f.host.variables["NROVER_COM1"] = "telnt"; },
     "NROVER_COM1 is \"telnt\": must be a device path (such as /dev/ttyUSB0) or one of telnet, "
     "raw, ssh",
     1},
    {"speed the port does not take", [](Fixture& f) { f.records[1].field(3) = "14400"; },
     "bbsinfo.nr: record 2 (Beta) field 3 (baud) is 14400: only its first four characters are "
     "used, 1440; must be 75, 110, 150, 300, 600, 1200, 1800, 2400, 4800 or 9600",
     1},
    {"address with a bad port", [](Fixture& f) { f.records[0].field(2) = "alpha.example.org:0"; },
     "bbsinfo.nr: record 1 (Alpha) field 2 (phone) is alpha.example.org:0: port out of range "
     "1-65535 (NROVER_COM1 is telnet, which dials host[:port])",
     1},
    {"an address on a modem's device",
     [](Fixture& f) {
         f.host.variables.erase("NROVER_COM1");
         f.records[0].field(2) = "555-1234";
     },
     "bbsinfo.nr: record 2 (Beta) field 2 (phone) is beta.example.org: a modem cannot dial "
     "\"e\" (NROVER_COM1 is the device /dev/ttyS0)",
     1},
    {"a URL on a modem's device",
     [](Fixture& f) {
         f.host.variables.erase("NROVER_COM1");
         f.records[0].field(2) = "555-1234";
         f.records[1].field(2) = "telnet://beta.example.org";
     },
     "bbsinfo.nr: record 2 (Beta) field 2 (phone) is telnet://beta.example.org: a URL is "
     "dialled only by the virtual modem, and NROVER_COM1 is the device /dev/ttyS0 (set it to "
     "telnet, raw or ssh)",
     1},
    {"a bad URL, its password out of sight",
     [](Fixture& f) { f.records[1].field(2) = "ssh://bbs:hidden@beta.example.org:0"; },
     "bbsinfo.nr: record 2 (Beta) field 2 (phone) is ssh://bbs:***@beta.example.org:0: port out "
     "of range 1-65535",
     1},
    {"a URL of no kind", [](Fixture& f) { f.records[1].field(2) = "http://beta.example.org"; },
     "bbsinfo.nr: record 2 (Beta) field 2 (phone) is http://beta.example.org: unknown scheme "
     "'http' (telnet, raw or ssh)",
     1},
    {"ssh passwords in a file others read",
     [](Fixture& f) {
         f.records[1].field(2) = "ssh://bbs:bbs@beta.example.org";
         f.host.sharedFiles.insert(directoryFileName);
     },
     "warning: bbsinfo.nr: holds ssh passwords (record 2, Beta) and others may read it (chmod 600 "
     "bbsinfo.nr)",
     0},
    // A record the session does not call is judged, but only warned about.
    {"a record the session does not call",
     [](Fixture& f) {
         f.session = "Alpha\r\n";
         f.records[1].field(2) = "beta.example.org:0";
     },
     "warning: bbsinfo.nr: record 2 (Beta) field 2 (phone) is beta.example.org:0: port out of "
     "range 1-65535 (NROVER_COM1 is telnet, which dials host[:port]) (MAIL.SES does not call it)",
     0},
    {"packetId with a folder, board not called",
     [](Fixture& f) {
         f.session = "Beta\r\n";
         f.records[0].field(55) = "logs/ALPHA";
     },
     "warning: bbsinfo.nr: record 1 (Alpha) field 55 (packetId) is \"logs/ALPHA\": has a folder "
     "part; it must be a plain file name (MAIL.SES does not call it)",
     0},
    {"a T the modem takes for tone dialling",
     [](Fixture& f) {
         f.setting(9) = "ATD";
         f.records[0].field(2) = "T1.example.org";
         f.records[1].field(2) = "beta.example.org";
     },
     "warning: bbsinfo.nr: record 1 (Alpha) field 2 (phone) is T1.example.org: after value 9 "
     "(dialPrefix) the modem dials 1.example.org (a leading T or P chooses tone or pulse "
     "dialling)",
     0},
    // Refused by a run that calls the board.
    {"packetId with a folder", [](Fixture& f) { f.records[0].field(55) = "../ALPHA"; },
     "bbsinfo.nr: record 1 (Alpha) field 55 (packetId) is \"../ALPHA\": has a folder part; it must "
     "be a plain "
     "file name",
     1},
    {"packetId with a wildcard", [](Fixture& f) { f.records[0].field(55) = "ALP*"; },
     "bbsinfo.nr: record 1 (Alpha) field 55 (packetId) is ALP*: must be a plain file name "
     "(no wildcard)",
     1},
    {"packetId empty", [](Fixture& f) { f.records[0].field(55) = ""; },
     "warning: bbsinfo.nr: record 1 (Alpha) field 55 (packetId) is empty: the board's capture "
     "logs and packets are hidden files",
     0},
    {"message file missing", [](Fixture& f) { f.records[0].field(7) = "alpha.msg"; },
     "warning: bbsinfo.nr: record 1 (Alpha) field 7 (messageFile) is alpha.msg: no such file, "
     "so no messages are posted",
     0},
    {"upload file missing", [](Fixture& f) { f.records[1].field(23) = "gone.zip"; },
     "bbsinfo.nr: record 2 (Beta) field 23 (upload 2 file) is gone.zip: no such file to upload", 1},
    {"upload after an empty slot", [](Fixture& f) { f.records[1].field(26) = "upload.txt"; },
     "warning: bbsinfo.nr: record 2 (Beta) field 26 (upload 3 file) is upload.txt: never "
     "uploaded, since an upload before it is empty",
     0},
    {"two records of one name",
     [](Fixture& f) {
         f.records[1].field(1) = "ALPHA";
         f.session = "Alpha\r\n";
     },
     "warning: bbsinfo.nr: record 2 (ALPHA) field 1 (name) is ALPHA: record 1 has that name and "
     "is the one called",
     0},
    {"records beyond 50",
     [](Fixture& f) {
         f.records.resize(52, f.records[1]);
         for (int i = 3; i <= 52; ++i)
             f.records[i - 1].field(1) = "B" + std::to_string(i);
     },
     "warning: bbsinfo.nr: 2 records beyond the 50th are kept but never called", 0},
    {"session name without a record", [](Fixture& f) { f.session += "Gamma\r\n"; },
     "MAIL.SES: name 3 (Gamma) matches no record of bbsinfo.nr", 1},
    {"session name after an empty one", [](Fixture& f) { f.session = "Alpha\r\n\r\nBeta\r\n"; },
     "warning: MAIL.SES: name 3 (Beta): never called, since an empty name comes before it", 0},
    {"session file missing", [](Fixture& f) { f.session.clear(); }, "MAIL.SES: file not found", 1},
    // What the starting directory holds for the user to replace.
    {"user name of the example", [](Fixture& f) { f.setting(1) = "John Doe"; },
     "warning: nrover.cfg: value 1 (userName) is John Doe: still the example's placeholder; put "
     "in your own",
     0},
    {"phone number of the example", [](Fixture& f) { f.setting(2) = "555-0100"; },
     "warning: nrover.cfg: value 2 (phoneNumber) is 555-0100: still the example's placeholder; "
     "put in your own",
     0},
    {"birth date of the example", [](Fixture& f) { f.setting(3) = "071565"; },
     "warning: nrover.cfg: value 3 (birthDate) is 071565: still the example's placeholder; put in "
     "your own",
     0},
    {"board name of the example",
     [](Fixture& f) {
         f.records[1].field(1) = "Example";
         f.session = "Alpha\r\nExample\r\n";
     },
     "warning: bbsinfo.nr: record 2 (Example) field 1 (name) is Example: still the example's "
     "placeholder; put in your own",
     0},
    {"password of the example", [](Fixture& f) { f.records[1].field(4) = "change-me"; },
     "warning: bbsinfo.nr: record 2 (Beta) field 4 (password) is change-me: still the example's "
     "placeholder; put in your own",
     0},
    {"host of the example", [](Fixture& f) { f.records[1].field(2) = "bbs.example.org:23"; },
     "warning: bbsinfo.nr: record 2 (Beta) field 2 (phone) is bbs.example.org:23: still the "
     "example's placeholder; put in your own",
     0},
    {"host of the example in a URL",
     [](Fixture& f) { f.records[1].field(2) = "ssh://sysop@bbs.example.org:2222"; },
     "warning: bbsinfo.nr: record 2 (Beta) field 2 (phone) is ssh://sysop@bbs.example.org:2222: "
     "still the example's placeholder; put in your own",
     0},
    {"host of the example in capitals",
     [](Fixture& f) { f.records[1].field(2) = "BBS.Example.ORG"; },
     "warning: bbsinfo.nr: record 2 (Beta) field 2 (phone) is BBS.Example.ORG: still the "
     "example's placeholder; put in your own",
     0},
    // The report is started before the first call: a run that cannot write
    // it stops at once.
    {"report in a missing folder", [](Fixture& f) { f.setting(12) = "logs/report.txt"; },
     "nrover.cfg: value 12 (sessionReportFile) is logs/report.txt: no such folder logs, so the "
     "run stops when it starts the report",
     1},
    {"report in a folder not writable",
     [](Fixture& f) {
         f.setting(12) = "logs/report.txt";
         f.host.folders.insert("logs");
         f.host.readOnly.insert("logs");
     },
     "nrover.cfg: value 12 (sessionReportFile) is logs/report.txt: the folder logs is not "
     "writable, so the run stops when it starts the report",
     1},
    {"the run's folder not writable", [](Fixture& f) { f.host.readOnly.insert("."); },
     "the current directory is not writable: a run writes bbsinfo.nr, the session report, the "
     "capture logs and s-i-p.ses there",
     1},
    {"report named like a folder", [](Fixture& f) { f.setting(12) = "mail"; },
     "nrover.cfg: value 12 (sessionReportFile) is mail: a folder, not a file for the report", 1},
    {"settings cut short", [](Fixture& f) { f.files.put(settingsFileName, "A\r\nB\r\n"); },
     "nrover.cfg: ends after value 2 of 16", 1},
    {"nrover.conf with an unknown key",
     [](Fixture& f) { f.files.put("nrover.conf", "redial_pause = 60\nredial_pace = 60\n"); },
     "nrover.conf: line 2: unknown key \"redial_pace\"", 1},
    {"a board's dialect file missing",
     [](Fixture& f) { f.files.put("nrover.conf", "[board Alpha]\ndialect = odd\n"); },
     "nrover.conf: line 1: [board Alpha]: dialect \"odd\" not found (no dialects/odd.dialect, "
     "nor one installed)",
     1},
    {"a dialect file with an unknown step",
     [](Fixture& f) {
         f.files.put("nrover.conf", "[board Alpha]\ndialect = odd\n");
         f.files.put("dialects/odd.dialect", "[keys]\nlogout = \"G\" CR\n");
     },
     "dialects/odd.dialect: line 2: unknown step \"logout\"", 1},
    {"a board section for no board",
     [](Fixture& f) { f.files.put("nrover.conf", "\n[board Alpah]\n"); },
     "warning: nrover.conf: line 2: [board Alpah]: no such board in bbsinfo.nr", 0},
    {"directory cut short", [](Fixture& f) { f.files.put(directoryFileName, "\"Alpha\"\r\n"); },
     "bbsinfo.nr: record 1 ends after field 1 of 55", 1},
};

TEST(FileCheck, EachKindOfMistakeIsOneLineAndSetsTheStatus) {
    {
        Fixture clean;
        EXPECT_EQ(clean.check(), std::make_pair(std::string("0 errors, 0 warnings\n"), 0));
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Fixture f;
        row.change(f);
        const bool error = std::string_view(row.line).rfind("warning: ", 0) != 0;
        const std::string summary = error ? "1 error, 0 warnings\n" : "0 errors, 1 warning\n";
        EXPECT_EQ(f.check(), std::make_pair(std::string(row.line) + "\n" + summary, row.status));
    }
}

TEST(FileCheck, ChangesNothingAndReadsTheGivenUpSessionWithoutDeletingIt) {
    Fixture f;
    f.files.put("ZOZEDED.SES", "Alpha\r\nNowhere\r\n");
    const auto [text, status] = f.check("zozeded.ses");
    EXPECT_EQ(text, "ZOZEDED.SES: name 2 (Nowhere) matches no record of bbsinfo.nr\n"
                    "1 error, 0 warnings\n");
    EXPECT_EQ(status, 1);
    std::set<std::string> names;
    for (const auto& [name, content] : f.files.all())
        names.insert(name);
    EXPECT_EQ(names, (std::set<std::string>{"ZOZEDED.SES", "bbsinfo.nr", "mail.ses", "nrover.cfg",
                                            "upload.txt"}));
    EXPECT_EQ(f.files.content("ZOZEDED.SES"), "Alpha\r\nNowhere\r\n");
}

TEST(FileCheck, RecordsAreJudgedEvenWhenTheSettingsCannotBeRead) {
    Fixture f;
    f.files.put(settingsFileName, "");
    f.records[1].field(3) = "2401";
    EXPECT_EQ(f.check().first,
              "nrover.cfg: ends after value 0 of 16\n"
              "bbsinfo.nr: record 2 (Beta) field 3 (baud) is 2401: must be 75, 110, 150, 300, 600, "
              "1200, 1800, 2400, 4800 or 9600\n"
              "2 errors, 0 warnings\n");
}

TEST(FileCheck, WithoutASessionOnlyTheTwoFilesAreRead) {
    Fixture f;
    f.session = "Nowhere\r\n";
    EXPECT_EQ(f.check("   ").first, "0 errors, 0 warnings\n");
}

// One directory, boards of every kind on a telnet port: each address is read
// as the kind it chooses. Without a session every record is judged in full.
TEST(FileCheck, EachAddressIsJudgedByTheKindItChooses) {
    Fixture f;
    f.records.resize(4, f.records[0]);
    f.records[0].field(2) = "alpha.example.org:2323";
    f.records[1].field(2) = "raw://[::1]:6400";
    f.records[2].field(1) = "Gamma";
    f.records[2].field(2) = "ssh://bbs:p%40ss@gamma.example.org:2222";
    f.records[3].field(1) = "Delta";
    f.records[3].field(2) = "SSH://delta.example.org"; // after ATDT: the T is the modem's
    f.session = "Alpha\r\nBeta\r\nGamma\r\nDelta\r\n";
    EXPECT_EQ(f.check(), std::make_pair(std::string("0 errors, 0 warnings\n"), 0));

    f.records[3].field(2) = "raw://delta.example.org";
    f.files.remove(directoryFileName);
    f.session = "Alpha\r\n";
    const std::string problem = "bbsinfo.nr: record 4 (Delta) field 2 (phone) is "
                                "raw://delta.example.org: no port (raw:// needs one)";
    EXPECT_EQ(f.check(), std::make_pair("warning: " + problem +
                                            " (MAIL.SES does not call it)\n0 errors, 1 warning\n",
                                        0));
    EXPECT_EQ(f.check(""), std::make_pair(problem + "\n1 error, 0 warnings\n", 1));
}

// What the settings must give is what the session's boards need: Beta's
// upload needs the upload command only in a session that calls Beta.
TEST(FileCheck, WhatTheSettingsMustGiveFollowsTheSession) {
    Fixture f;
    f.setting(7) = "";
    f.records[0].field(9) = ""; // Alpha's door sends no replies
    f.session = "Alpha\r\n";
    EXPECT_EQ(f.check(), std::make_pair(std::string("0 errors, 0 warnings\n"), 0));
    f.session = "Beta\r\n";
    EXPECT_EQ(f.check(), std::make_pair(std::string("nrover.cfg: value 7 (uploadCommand) is empty: "
                                                    "a board's transfers need it\n"
                                                    "1 error, 0 warnings\n"),
                                        1));
}

// Whatever the files hold, no control sequence of it reaches the terminal:
// an OSC title, a clear screen, a NUL (which would cut the line short) and a
// right-to-left override are shown as "?".
TEST(FileCheck, ControlCharactersOfTheFilesArePrintedAsQuestionMarks) {
    Findings findings;
    findings.error("nrover.cfg: value 3 (birthDate) is \x1b]0;PWN\a\x1b[2J: not MMDDYY");
    findings.warning(std::string(
        "bbsinfo.nr: record 1 (A\0B) field 7 (messageFile) is x\xe2\x80\xaetxt.exe", 63));
    EXPECT_EQ(
        printed(findings),
        std::make_pair(std::string("nrover.cfg: value 3 (birthDate) is ?]0;PWN??[2J: not MMDDYY\n"
                                   "warning: bbsinfo.nr: record 1 (A?B) field 7 (messageFile) is "
                                   "x?txt.exe\n"
                                   "1 error, 1 warning\n"),
                       1));
}

// Several lines need the virtual modem: on a port that is a modem device
// the setting that asks for them is named, from nrover.conf or --lines.
TEST(FileCheck, SeveralLinesOnAModemDeviceNameTheirSetting) {
    struct Case {
        bool device;
        int option;
        const char* line;
    };
    const char* device = "NROVER_COM1 is the device /dev/ttyS0\n";
    for (const Case& c : {Case{false, 0, ""}, Case{false, 4, ""},
                          Case{true, 0, "lines = 3 in nrover.conf"}, Case{true, 4, "--lines 4"}}) {
        SCOPED_TRACE(std::string(c.line) + (c.device ? " on a device" : " on telnet"));
        Fixture f;
        f.files.put("nrover.conf", "lines = 3\n");
        if (c.device) {
            f.host.variables.erase("NROVER_COM1");
            f.records[0].field(2) = "555-1234";
            f.records[1].field(2) = "555-2222";
        }
        const std::string expected =
            c.device ? std::string(c.line) +
                           " needs the virtual modem (telnet, raw or ssh) on the session's "
                           "port, but " +
                           device + "1 error, 0 warnings\n"
                     : std::string("0 errors, 0 warnings\n");
        EXPECT_EQ(f.check("mail.ses", c.option).first, expected);
    }
}

} // namespace
} // namespace nrover
