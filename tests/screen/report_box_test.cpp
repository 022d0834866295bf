/*
 * Checks the closing report box against a full picture of the screen, 25 rows of 80 columns. The
 * test puts text above and below the box's place, sets the session name and clock, draws the box
 * and compares each row, so leftover text makes it fail. The summary line must also be the single
 * note the fake screen recorded.
 */
#include "screen/run_screen.h"
#include "screen_fixture.h"

namespace nrover::test {
namespace {

const std::vector<std::string> expectedBox{
    "                                 ┌─────────────┐",
    " ┌───────────────────────────────┤ Nightrover! ├──────────────────────────────┐",
    " │                               └─────────────┘                              │",
    " │                                                                            │",
    " │                                Session Report                              │",
    " │                                                                            │",
    " │                                                                            │",
    " │                                                                            │",
    " └────────────────────────────────────────────────────────────────────────────┘",
};

TEST_F(ScreenTest, ReportBoxReplacesTheScreen) {
    fake.screen.writeAt(2, 1, "status screen");
    fake.screen.writeAt(25, 60, "Noise Filter:[OFF]");
    run.sessionName = "MAIL.SES";
    fake.clock.setTimeOfDay("22:07:30");
    showReportBox(run);

    const std::string summary = "Session Name:MAIL.SES Completed at 10:07:30 pm on 12-22-2026";
    for (int row = 1; row <= 25; ++row) {
        SCOPED_TRACE(row);
        std::string expected;
        if (row >= 4 && row <= 12)
            expected = utf8ToCp437(expectedBox[static_cast<std::size_t>(row - 4)]);
        // The summary replaces as many blanks from column 10 on, so the right border keeps its
        // place.
        if (row == 10) expected.replace(9, summary.size(), summary);
        // Padding comes last, because the box's top row is short and rows outside the box start
        // empty.
        expected.resize(80, ' ');
        EXPECT_EQ(fake.screen.rowText(row), expected);
        EXPECT_TRUE(coloursAt(row, 1, 80, 14, 1));
    }
    EXPECT_EQ(fake.screen.notes, std::vector<std::string>{summary});
}

} // namespace
} // namespace nrover::test
