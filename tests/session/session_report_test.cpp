/*
 * Checks byte for byte what a session report leaves in its file, using in-memory files and a clock
 * that moves only when told. Starting a report writes the header and closes the file again;
 * marking an entry opens it and leaves it open, and activities, notes and plain lines are then
 * appended until it is closed. The later tests cover a report without a file name and a disk that
 * fills up, where calls must do nothing rather than throw.
 */
#include "session/session_report.h"

#include "support/fake_clock.h"
#include "support/fake_files.h"
#include "support/faulty_files.h"

#include <gtest/gtest.h>

#include <string>

namespace nrover {
namespace {

using test::FakeClock;
using test::FakeFiles;

const std::string rule(74, '-');
// The clock's 14:05:09 in twelve-hour form, with a blank in front of the one-digit hour, so the
// header shows two blanks after "at".
constexpr const char* time12 = " 2:05:09 pm";

// The files must be declared before the report, because members are built in that order and the
// report is constructed with them.
class SessionReportTest : public testing::Test {
protected:
    FakeFiles files;
    FakeClock clock{"14:05:09", "12-22-2026"};
    SessionReport report{files, "report.txt"};

    // Callers pass the session name already in capitals, as the report prints it: "mail.ses" is
    // expected as "MAIL.SES".
    std::string header(const std::string& session) {
        return rule + "\r\nSession: " + session + " started at " + time12 + " on 12-22-2026\r\n";
    }
};

TEST_F(SessionReportTest, HeaderReplacesAnEarlierReport) {
    files.put("REPORT.TXT", "last night's session\r\n");
    report.start("mail.ses", time12, clock.date());
    // Comparing the whole content proves that nothing of the older text is left before or after
    // the header.
    EXPECT_EQ(files.content("report.txt"), header("MAIL.SES"));
    EXPECT_FALSE(report.isOpen());
    EXPECT_EQ(files.openFiles(), 0);
}

TEST_F(SessionReportTest, ActivitiesFollowTheEntryMarker) {
    report.start("mail.ses", time12, clock.date());
    report.markEntry();
    report.writeActivity(clock.timeOfDay(), "Initializing modem");
    // 61000 milliseconds take the clock from 14:05:09 to 14:06:10.
    clock.advance(61000);
    report.writeActivity(clock.timeOfDay(), "Dialing Alpha");
    // An entry passed over leaves its marker in front of the next one's.
    report.markEntry();
    // A marker has no line end of its own, so two in a row stand on one line with the activity
    // that follows.
    report.markEntry();
    report.writeActivity(clock.timeOfDay(), "Initializing modem");
    report.close();
    EXPECT_EQ(files.content("report.txt"),
              header("MAIL.SES") + "*RECYCLE: 14:05:09  Initializing modem\r\n"
                                   " 14:06:10  Dialing Alpha\r\n"
                                   "*RECYCLE:*RECYCLE: 14:06:10  Initializing modem\r\n");
    EXPECT_EQ(files.openFiles(), 0);
}

// What a board or a file put into an activity (an ssh server's version
// string, a download's name) reaches the report with its control
// characters shown as "?", whichever way the line is written.
TEST_F(SessionReportTest, ControlCharactersOfWhatIsWrittenAreShownAsQuestionMarks) {
    report.start("mail\x1b[2J.ses", time12, clock.date());
    report.markEntry();
    report.writeActivity(clock.timeOfDay(), "ssh: SSH-2.0-\x1b]0;PWN\a\x1b[2J");
    // The literal is split after \x9b because the digits "31" would otherwise be read as part of
    // the hex escape. The three bytes e2 80 ae are one UTF-8 character, which reverses the text
    // direction, and become a single "?".
    report.writeNote(clock.timeOfDay(), "x\x9b"
                                        "31m photo\xe2\x80\xae"
                                        "gpj.exe");
    report.writeLines({"Files \x07 here"});
    report.close();
    EXPECT_EQ(files.content("report.txt"), header("MAIL?[2J.SES") +
                                               "*RECYCLE: 14:05:09  ssh: SSH-2.0-?]0;PWN??[2J\r\n"
                                               " 14:05:09  x?31m photo?gpj.exe\r\n"
                                               "Files ? here\r\n");
}

TEST_F(SessionReportTest, EveryLineIsOnDiskOnceWritten) {
    // A run killed outright keeps what its report showed: nothing may wait in
    // a buffer until the report is closed.
    files.bufferWrites();
    report.start("mail.ses", time12, clock.date());
    report.markEntry();
    // The report is still open here, so even a marker without a line end must have reached the
    // file.
    EXPECT_EQ(files.content("report.txt"), header("MAIL.SES") + "*RECYCLE:");
    report.writeActivity(clock.timeOfDay(), "Initializing modem");
    EXPECT_EQ(files.content("report.txt"),
              header("MAIL.SES") + "*RECYCLE: 14:05:09  Initializing modem\r\n");
    EXPECT_TRUE(report.isOpen());
}

TEST_F(SessionReportTest, ActivityIsWrittenOnlyWhileOpenButNotesAlways) {
    report.start("s", time12, clock.date());
    // Starting has closed the file again, so this activity is dropped, while the note below is
    // written and leaves the report closed.
    report.writeActivity("14:05:09", "lost");
    report.writeNote("14:05:09", "3 unused records");
    EXPECT_FALSE(report.isOpen());
    report.markEntry();
    report.writeNote("14:05:10", "note while open");
    EXPECT_TRUE(report.isOpen());
    report.close();
    EXPECT_EQ(files.content("report.txt"),
              header("S") +
                  " 14:05:09  3 unused records\r\n*RECYCLE: 14:05:10  note while open\r\n");
}

TEST_F(SessionReportTest, NoFileNamedMeansNoReport) {
    SessionReport none(files, "");
    EXPECT_FALSE(none.enabled());
    none.start("mail.ses", time12, clock.date());
    none.markEntry();
    none.writeActivity("14:05:09", "Initializing modem");
    none.writeNote("14:05:09", "note");
    none.close();
    // Not even an empty file may appear, whichever call is made.
    EXPECT_TRUE(files.all().empty());
}

} // namespace
} // namespace nrover

namespace nrover {
namespace {

// A report that runs out of disk stops being written; the session does not stop.
TEST(SessionReportFull, StopsWritingAndSaysWhy) {
    test::FakeFiles files;
    test::FaultyFiles disk(files);
    SessionReport report(disk, "REPORT.TXT");
    report.start("A.SES", "12:00:00 am", "12-22-2026");
    report.markEntry();
    disk.fillDiskAfter(20);
    // The line takes 47 bytes with its time and line end, so it cannot fit within 20.
    EXPECT_NO_THROW(report.writeActivity("00:00:01", "Initializing modem and a long text"));
    EXPECT_NO_THROW(report.markEntry());
    EXPECT_NO_THROW(report.writeActivity("00:00:02", "Dialing"));
    // The reason stays readable after the failure, and the report counts as disabled, which is why
    // "Dialing" never arrives.
    EXPECT_NE(report.failure().find("disk full"), std::string::npos);
    EXPECT_FALSE(report.enabled());
    EXPECT_EQ(files.content("REPORT.TXT").find("Dialing"), std::string::npos);
}

} // namespace
} // namespace nrover
