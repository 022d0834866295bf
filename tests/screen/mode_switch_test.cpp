/*
 * Checks the change between the status screen and the terminal view. The fixture fills a status
 * screen, and each test then calls switchDisplayMode: once to see what is blanked and what stays,
 * twice to see the status screen come back. The second result is compared with a reference drawn
 * from the same data on a platform of its own.
 */
#include "screen/run_screen.h"
#include "screen/status_screen.h"
#include "screen_fixture.h"

namespace nrover::test {
namespace {

class ModeSwitchTest : public ScreenTest {
protected:
    ModeSwitchTest() {
        run.sessionName = "MAIL.SES";
        run.counters.startTime = "14:00:00";
        run.counters.newLogsCreated = 1;
        useSession({"Alpha", "Beta"});
        run.entryIndex = 2;
        drawStatusScreen(run);
        drawSessionList(run);
        // The board name, the activity and the row 25 text are leftovers that a fresh drawing
        // lacks, so a switch that fails to remove them shows up.
        showBoardName(fake.screen, "beta");
        showActivity(run, "Dialing Beta");
        writeSessionCounters(fake.screen, run.counters);
        fake.screen.writeAt(25, 60, "Noise Filter:[OFF]");
    }
};

TEST_F(ModeSwitchTest, ToTerminalViewBlanksAllButRowTwentyFour) {
    const std::string row24 = fake.screen.rowText(24);
    switchDisplayMode(run);
    EXPECT_TRUE(run.fullScreenMode);
    for (int row = 1; row <= 23; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(fake.screen.rowText(row), std::string(80, ' '));
        EXPECT_TRUE(coloursAt(row, 1, 80, 14, 1));
    }
    EXPECT_EQ(fake.screen.rowText(24), row24);
    const std::string notice = "Mode switched to full screen...";
    // The notice has 31 characters, so 49 spaces follow; they also wipe the "Noise Filter" text
    // written at column 60.
    EXPECT_EQ(fake.screen.rowText(25), notice + std::string(80 - notice.size(), ' '));
    EXPECT_EQ(fake.screen.cursor(), (CursorPos{25, static_cast<int>(notice.size()) + 1}));
}

// Back from the terminal view the whole status screen is as a fresh drawing
// leaves it: values in light cyan, BBS and Function blank, the list redrawn.
TEST_F(ModeSwitchTest, SwitchingTwiceRedrawsTheStatusScreen) {
    FakePlatform freshPlatform;
    nrover::Run fresh{freshPlatform.platform};
    fresh.sessionName = run.sessionName;
    fresh.counters = run.counters;
    fresh.table = run.table;
    fresh.entryIndex = run.entryIndex;
    // Start from the same colours and a blank screen, so that cells the drawing leaves alone can
    // match too.
    freshPlatform.screen.setColors(14, 1);
    freshPlatform.screen.clear();
    drawStatusScreen(fresh);
    drawSessionList(fresh);

    switchDisplayMode(run);
    // Text that arrives in the terminal view must not survive the switch back.
    for (char c : std::string("board text\r"))
        fake.screen.teletype(static_cast<std::uint8_t>(c));
    switchDisplayMode(run);
    EXPECT_FALSE(run.fullScreenMode);
    for (int row = 1; row <= 24; ++row) {
        SCOPED_TRACE(row);
        for (int col = 1; col <= 80; ++col)
            EXPECT_EQ(fake.screen.cell(row, col), freshPlatform.screen.cell(row, col)) << col;
    }
    // The comparison would pass if both drawings were wrong in the same way, so some fields are
    // also checked against fixed values.
    EXPECT_TRUE(coloursAt(18, 22, 3, 11, 1));
    EXPECT_EQ(textAt(8, 14, 30), std::string(30, ' '));
    EXPECT_EQ(textAt(9, 14, 36), std::string(36, ' '));
    EXPECT_TRUE(coloursAt(8, 51, 28, 0, 7));
    // Row 25 is not part of the status screen: the notice stays until overwritten.
    EXPECT_EQ(textAt(25, 1, 31), "Mode switched to full screen...");
    EXPECT_EQ(fake.screen.foreground(), 14);
}

} // namespace
} // namespace nrover::test
