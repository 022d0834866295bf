#include "screen/run_screen.h"
#include "screen_fixture.h"

namespace nrover::test {
namespace {

class ActivityLineTest : public ScreenTest {
protected:
    void openReport() {
        run.settings.sessionReportFile = "REPORT.TXT";
        run.report = SessionReport(fake.files, run.settings.sessionReportFile);
        run.report.markEntry();
    }
    std::string report() const { return fake.files.content("REPORT.TXT"); }
};

TEST_F(ActivityLineTest, StatusScreenShowsTheTextInTheFunctionField) {
    fake.screen.writeAt(9, 14, std::string(40, 'x'));
    fake.screen.moveTo(21, 5);
    showActivity(run, "Connected");
    // 36 columns: the text, "..." and 24 spaces; column 50 is not touched.
    EXPECT_EQ(textAt(9, 14, 37), "Connected..." + std::string(24, ' ') + "x");
    EXPECT_EQ(fake.screen.cursor(), (CursorPos{21, 5}));
    EXPECT_EQ(fake.screen.notes, std::vector<std::string>{"Connected"});
}

// The field shows only the first 36 characters; the report keeps the whole text.
TEST_F(ActivityLineTest, LongTextIsCutOnScreenButWholeInTheReport) {
    openReport();
    const std::string text =
        "Download of " + std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123") + " complete";
    showActivity(run, text);
    EXPECT_EQ(textAt(9, 14, 36), text.substr(0, 36));
    EXPECT_EQ(textAt(9, 50, 1), utf8ToCp437(" ")); // nothing spills past the field
    EXPECT_EQ(report(), "*RECYCLE: 14:05:09  " + text + "\r\n");
}

TEST_F(ActivityLineTest, ReportLineCarriesTheTimeOfDay) {
    openReport();
    showActivity(run, "Logging off");
    fake.clock.setTimeOfDay("09:00:00");
    showActivity(run, "Disconnecting Logged off");
    EXPECT_EQ(report(),
              "*RECYCLE: 14:05:09  Logging off\r\n 09:00:00  Disconnecting Logged off\r\n");
}

TEST_F(ActivityLineTest, WithoutAReportOnlyTheScreenChanges) {
    showActivity(run, "Logging off");
    EXPECT_TRUE(fake.files.all().empty());
    EXPECT_EQ(textAt(9, 14, 14), "Logging off...");
}

// In the terminal view the line goes to row 25 over the mode notice, and the
// cursor stays where the board's text goes on.
TEST_F(ActivityLineTest, FullScreenModeUsesRowTwentyFive) {
    switchDisplayMode(run);
    fake.screen.moveTo(24, 7);
    showActivity(run, "Logging off");
    EXPECT_EQ(fake.screen.rowText(25), "Logging off..." + std::string(66, ' '));
    EXPECT_EQ(textAt(9, 14, 14), std::string(14, ' '));
    EXPECT_EQ(fake.screen.cursor(), (CursorPos{24, 7}));
}

} // namespace
} // namespace nrover::test
