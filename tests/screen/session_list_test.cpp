/*
 * Tests the session list panel, which shows one entry per row from row 7 in columns 51 to 78. The
 * tests load a session through the fixture, set the run's state, call drawSessionList and read
 * text and colours back from the fake screen. Expected rows come from panelRow, so its widths must
 * match what the drawing code writes.
 */
#include "screen/run_screen.h"
#include "screen_fixture.h"

namespace nrover::test {
namespace {

const std::string panelBlank(28, ' ');

std::string panelRow(const std::string& name, const std::string& status,
                     const std::string& attempts) {
    // The resize cuts as well as pads: a 24-character name keeps its first 20.
    auto fit = [](std::string s, std::size_t n) {
        s.resize(n, ' ');
        return s;
    };
    return fit(name, 20) + fit(status, 5) + fit(attempts, 3);
}

class SessionListTest : public ScreenTest {
protected:
    std::string panel(int row) const { return textAt(row, 51, 28); }
};

// The third name is empty: numbersToCall counts 3, so the panel covers
// entries 1 to 3, and the empty one's row is left as it was.
TEST_F(SessionListTest, EmptyNameLeavesItsRowAlone) {
    useSession({"Alpha", "Beta", "", "Gamma"});
    ASSERT_EQ(run.table.numbersToCall(), 3);
    fake.screen.writeAt(9, 51, "left over");
    drawSessionList(run);
    EXPECT_EQ(panel(7), panelRow("Alpha", "Pend", " 0"));
    EXPECT_EQ(panel(8), panelRow("Beta", "Pend", " 0"));
    EXPECT_EQ(textAt(9, 51, 9), "left over");
    // Gamma is entry 4 and would land here, but the count of 3 ends the panel at row 9.
    EXPECT_EQ(panel(10), panelBlank);
}

TEST_F(SessionListTest, CurrentEntryIsBlackOnLightGrey) {
    useSession({"Alpha", "a board with a long name", "Gamma"});
    run.table.entry(1).status = "OK";
    run.table.entry(2).status = "Busy";
    run.table.entry(2).attempts = "10";
    run.entryIndex = 2;
    drawSessionList(run);
    EXPECT_EQ(panel(7), panelRow("Alpha", "OK", " 0"));
    EXPECT_EQ(panel(8), panelRow("a board with a long ", "Busy", "10"));
    EXPECT_TRUE(coloursAt(7, 51, 28, 14, 1));
    EXPECT_TRUE(coloursAt(8, 51, 28, 0, 7));
    EXPECT_TRUE(coloursAt(9, 51, 28, 14, 1));
    // The highlight ends at column 78; the two columns to its right keep yellow on blue.
    EXPECT_TRUE(coloursAt(8, 79, 2, 14, 1));
    // The drawing has to put the colours back, or the next text written would come out black on
    // grey.
    EXPECT_EQ(fake.screen.foreground(), 14);
    EXPECT_EQ(fake.screen.background(), 1);
}

TEST_F(SessionListTest, NothingInFullScreenMode) {
    useSession({"Alpha"});
    run.fullScreenMode = true;
    drawSessionList(run);
    // The fixture cleared the screen, so a blank row shows that Alpha was not drawn.
    EXPECT_EQ(panel(7), panelBlank);
}

// Twenty entries: twelve rows at a time, the current entry always among them,
// and the frame below the panel untouched.
TEST_F(SessionListTest, LongSessionShowsAWindowAroundTheCurrentEntry) {
    std::vector<std::string> names;
    for (int i = 1; i <= 20; ++i)
        names.push_back("Board " + std::to_string(i));
    useSession(names);
    drawStatusScreen(run);
    const std::string frameBelow = fake.screen.rowText(19) + fake.screen.rowText(20) +
                                   fake.screen.rowText(21) + fake.screen.rowText(22);

    struct Case {
        int entryIndex;
        int firstShown;
    };
    // The window moves once the current entry would fall below row 18: entry 13 gives 13 - 11 = 2
    // as the first shown, entry 20 gives 9. Entry 5 follows 20 to check that the list returns to
    // the top.
    for (const Case c : {Case{1, 1}, Case{12, 1}, Case{13, 2}, Case{20, 9}, Case{5, 1}}) {
        SCOPED_TRACE(c.entryIndex);
        run.entryIndex = c.entryIndex;
        drawSessionList(run);
        for (int row = 7; row <= 18; ++row) {
            int entry = c.firstShown + row - 7;
            EXPECT_EQ(panel(row), panelRow("Board " + std::to_string(entry), "Pend", " 0"));
            bool current = entry == c.entryIndex;
            // The cases share one screen, so a highlight left over from the case before fails
            // here.
            EXPECT_TRUE(coloursAt(row, 51, 28, current ? 0 : 14, current ? 7 : 1)) << row;
        }
        EXPECT_EQ(fake.screen.rowText(19) + fake.screen.rowText(20) + fake.screen.rowText(21) +
                      fake.screen.rowText(22),
                  frameBelow);
    }
}

} // namespace
} // namespace nrover::test
