#include "screen/run_screen.h"
#include "screen/status_screen.h"

#include "screen/clock_display.h"
#include "screen_fixture.h"

namespace nrover::test {
namespace {

// The frame as the user sees it, rows 2 to 24.
const std::vector<std::string> expectedFrame{
    " ┌────────────────────────────────────────────────────────────────────────────┐",
    " │                     Nightrover! 1.4 Session In Progress                    │",
    " └────────────────────────────────────────────────────────────────────────────┘",
    " ┌───────────────────────────────────────────────┬────────────────────────────┐",
    " │Current Status                                 │      BBS           Status  │",
    " │Session  :                                     │                            │",
    " │BBS      :                                     │                            │",
    " │Function :                                     │                            │",
    " │Date     :                                     │                            │",
    " │Time     :                                     │                            │",
    " ├───────────────────────────────────────────────┤                            │",
    " │General Status                                 │                            │",
    " │Start time       :                             │                            │",
    " │Files Downloaded :       Kill .REP files :     │                            │",
    " │Files Uploaded   :       Redial Limit    :     │                            │",
    " │Messages sent    :       SesRep :              │                            │",
    " │New Logs Created :       Numbers to Call :     │                            │",
    " ├───────────────────────────────────────────────┴────────────────────────────┤",
    " │Current Activity :                                                          │",
    " │                                                                            │",
    " ├────────────────────────────────────────────────────────────────────────────┤",
    " │[esc]-abort session     [+]-toggle mode full screen     [-] skip to next BBS│",
    " └────────────────────────────────────────────────────────────────────────────┘",
};

class StatusScreenTest : public ScreenTest {
protected:
    StatusScreenTest() {
        run.sessionName = "MAIL.SES";
        run.settings.killRepFiles = "y";
        run.settings.redialLimit = "5";
        run.settings.sessionReportFile = "report.txt";
        run.counters.startTime = "14:00:00";
        run.counters.filesDownloaded = 0;
        run.counters.filesUploaded = 12;
        run.counters.messagesSent = 3;
        run.counters.newLogsCreated = 1;
        useSession({"Alpha", "Beta"});
    }
};

// The frame and labels come out byte for byte in code page 437 in yellow on
// blue; column 80 and rows 1 and 25 are left alone.
TEST_F(StatusScreenTest, DrawsTheFrameInYellowOnBlue) {
    fake.screen.setColors(7, 0);
    fake.screen.clear();
    drawStatusScreen(run);
    for (int row = 2; row <= 24; ++row) {
        SCOPED_TRACE("row " + std::to_string(row));
        std::string expected = utf8ToCp437(expectedFrame[static_cast<std::size_t>(row - 2)]);
        ASSERT_EQ(expected.size(), 79u);
        // Fields hold values now; compare the cells no value was written into.
        for (int col = 1; col <= 79; ++col) {
            const Cell& cell = fake.screen.cell(row, col);
            if (cell.fg == 11) continue;
            EXPECT_EQ(cell.ch,
                      static_cast<std::uint8_t>(expected[static_cast<std::size_t>(col - 1)]))
                << "column " << col;
            EXPECT_EQ(cell.fg, 14) << "column " << col;
            EXPECT_EQ(cell.bg, 1) << "column " << col;
        }
        EXPECT_EQ(fake.screen.cell(row, 80), (Cell{' ', 7, 0}));
    }
    EXPECT_EQ(fake.screen.rowText(1), std::string(80, ' '));
    EXPECT_EQ(fake.screen.rowText(25), std::string(80, ' '));
    EXPECT_EQ(fake.screen.foreground(), 14);
    EXPECT_EQ(fake.screen.background(), 1);
}

// Every value of the full drawing stands at its field in light cyan on blue.
TEST_F(StatusScreenTest, WritesTheSessionValuesInLightCyan) {
    drawStatusScreen(run);
    struct Expected {
        int row, col;
        std::string text;
    };
    const std::vector<Expected> fields{
        {7, 14, "MAIL.SES"},  {10, 14, "12-22-2026"}, {11, 14, " 2:05:09 pm"},
        {14, 22, "14:00:00"}, {15, 22, " 0 "},        {16, 22, " 12 "},
        {17, 22, " 3 "},      {18, 22, " 1 "},        {18, 45, " 2 "},
        {15, 46, "y"},        {16, 46, "5"},          {17, 37, "REPORT.TXT"},
    };
    for (const auto& f : fields) {
        SCOPED_TRACE(f.text);
        EXPECT_EQ(textAt(f.row, f.col, f.text.size()), f.text);
        EXPECT_TRUE(coloursAt(f.row, f.col, static_cast<int>(f.text.size()), 11, 1));
    }
    // Labels right before the values keep the frame's colours.
    EXPECT_TRUE(coloursAt(15, 3, 19, 14, 1));
    // The BBS and Function fields stay blank.
    EXPECT_EQ(textAt(8, 14, 36), std::string(36, ' '));
    EXPECT_EQ(textAt(9, 14, 36), std::string(36, ' '));
}

TEST_F(StatusScreenTest, EmptyReportFileLeavesSesRepBlank) {
    run.settings.sessionReportFile.clear();
    drawStatusScreen(run);
    EXPECT_EQ(textAt(17, 28, 22), "SesRep :              ");
}

// A redraw over a screen that already shows a call's values clears the BBS and
// Function fields but writes no further than the frame does.
TEST_F(StatusScreenTest, RedrawBlanksBoardAndFunction) {
    fake.screen.writeAt(8, 14, "My board");
    fake.screen.writeAt(9, 14, "Dialing My board...");
    drawStatusScreen(run);
    EXPECT_EQ(textAt(8, 3, 47), "BBS      :" + std::string(37, ' '));
    EXPECT_EQ(textAt(9, 3, 47), "Function :" + std::string(37, ' '));
}

// After a call the counters are rewritten in the colours then in effect.
TEST_F(StatusScreenTest, CountersAfterACallUseTheColoursInEffect) {
    drawStatusScreen(run);
    run.counters.filesDownloaded = 2;
    run.counters.newLogsCreated = 4;
    writeSessionCounters(fake.screen, run.counters);
    EXPECT_EQ(textAt(15, 22, 3), " 2 ");
    EXPECT_EQ(textAt(18, 22, 3), " 4 ");
    EXPECT_TRUE(coloursAt(14, 22, 8, 14, 1));
    EXPECT_TRUE(coloursAt(15, 22, 3, 14, 1));
    EXPECT_TRUE(coloursAt(18, 22, 3, 14, 1));
    // Fields only the full drawing writes keep their light cyan.
    EXPECT_TRUE(coloursAt(18, 45, 3, 11, 1));
}

TEST_F(StatusScreenTest, BoardNameIsCapitalisedAndFittedToThirtyColumns) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"my board", "My board" + std::string(22, ' ')},
        {"a board whose name runs past thirty", "A board whose name runs past t"},
        {"1st board", "1st board" + std::string(21, ' ')},
        {"", std::string(30, ' ')},
    };
    drawStatusScreen(run);
    for (const auto& [name, shown] : cases) {
        SCOPED_TRACE(name);
        showBoardName(fake.screen, name);
        EXPECT_EQ(textAt(8, 14, 30), shown);
        // Column 44 onwards is still the frame.
        EXPECT_EQ(textAt(8, 44, 7), std::string(6, ' ') + utf8ToCp437("│"));
    }
}

// Values far longer than their fields are cut where the room ends: the labels
// and the frame's lines around them stay as they are.
TEST_F(StatusScreenTest, LongValuesAreCutToTheirFields) {
    run.sessionName = std::string(60, 'S');
    run.settings.sessionReportFile = "reports/a-very-long-session-report-name.txt";
    run.settings.killRepFiles = "Yes please";
    run.settings.redialLimit = "123456789";
    run.counters.startTime = std::string(40, 'T');
    run.counters.filesDownloaded = 123456789;
    run.counters.newLogsCreated = -123456789;
    drawStatusScreen(run);
    for (int row = 7; row <= 18; ++row) {
        SCOPED_TRACE("row " + std::to_string(row));
        const std::string expected = utf8ToCp437(expectedFrame[static_cast<std::size_t>(row - 2)]);
        for (int col = 1; col <= 79; ++col) {
            const auto frameChar =
                static_cast<std::uint8_t>(expected[static_cast<std::size_t>(col - 1)]);
            if (frameChar != ' ') {
                EXPECT_EQ(fake.screen.cell(row, col).ch, frameChar) << "column " << col;
            }
        }
    }
    EXPECT_EQ(textAt(7, 14, 36), std::string(36, 'S'));
    EXPECT_EQ(textAt(17, 37, 13), "REPORTS/A-VER");
    EXPECT_EQ(textAt(15, 46, 4), "Yes ");
    EXPECT_EQ(textAt(16, 46, 4), "1234");
    EXPECT_EQ(textAt(15, 22, 6), " 12345");
}

} // namespace
} // namespace nrover::test
