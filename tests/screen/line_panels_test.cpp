#include "screen/line_panels.h"

#include "screen_fixture.h"
#include "session/session_counters.h"

namespace nrover::test {
namespace {

constexpr int yellow = 14;
constexpr int lightCyan = 11;
constexpr int blue = 1;

// A piece of a row as the user sees it and the colour it is drawn in.
struct Piece {
    std::string text; // UTF-8
    int fg;
};
using Row = std::vector<Piece>;

class LinePanelsTest : public ScreenTest {
protected:
    LinePanelsTest() {
        useSession({"Alpha", "Beta"});
        counters.startTime = "14:00:00";
        counters.filesDownloaded = 12;
        counters.filesUploaded = 3;
        counters.messagesSent = 0;
        counters.newLogsCreated = 1;
    }

    void draw(std::string_view sessionName) {
        const std::vector<LinePanel> panels{{"Alpha", "Connected", "Alpha welcomes you", "09:59"},
                                            {"", "", "", ""}};
        drawLinesScreen(fake.screen, fake.clock, LinesScreen{sessionName, counters, 0, 1}, panels,
                        run.table);
    }

    // Every cell of the row from column 1 on holds the pieces' characters in
    // their colours on blue.
    void expectRow(int row, const Row& pieces) {
        SCOPED_TRACE("row " + std::to_string(row));
        int col = 1;
        for (const Piece& piece : pieces) {
            for (char ch : utf8ToCp437(piece.text)) {
                const Cell& cell = fake.screen.cell(row, col);
                EXPECT_EQ(cell.ch, static_cast<std::uint8_t>(ch)) << "column " << col;
                EXPECT_EQ(cell.fg, piece.fg) << "column " << col;
                EXPECT_EQ(cell.bg, blue) << "column " << col;
                ++col;
            }
        }
    }

    SessionCounters counters;
};

// The header, cell by cell: the session, the date and the time of day on
// row 4, the start time and the four counters on row 5, labels and frame in
// yellow, values in light cyan.
TEST_F(LinePanelsTest, HeaderShowsTheSessionTheClockAndTheCounters) {
    draw("MAIL.SES");
    const std::vector<std::pair<int, Row>> header{
        {2,
         {{" ┌───────────────────────────────────────────────┬────────────────────────────┐",
           yellow}}},
        {3,
         {{" │      Nightrover! 1.4 Session In Progress      │      BBS           Status  │",
           yellow}}},
        {4,
         {{" │Session : ", yellow},
          {"MAIL.SES", lightCyan},
          {"       ", yellow},
          {"12-22-2026", lightCyan},
          {" ", yellow},
          {" 2:05:09 pm", lightCyan},
          {"│", yellow}}},
        {5,
         {{" │Start ", yellow},
          {"14:00:00", lightCyan},
          {" Down", yellow},
          {" 12 ", lightCyan},
          {" Up", yellow},
          {" 3 ", lightCyan},
          {"  Msg", yellow},
          {" 0 ", lightCyan},
          {"  Logs", yellow},
          {" 1 ", lightCyan},
          {" │", yellow}}},
        {6, {{" ├───────────────────────────────────────────────┤", yellow}}},
    };
    for (const auto& [row, pieces] : header)
        expectRow(row, pieces);
    // The panels start on row 7, as before.
    EXPECT_EQ(textAt(7, 3, 9), "> 1 Alpha");
}

// A value wider than its field is cut at the field's end: a counter shows
// three digits at most (1000 shows as 100), the session's name fourteen
// characters; the labels and the frame stay where they are.
TEST_F(LinePanelsTest, ValuesWiderThanTheirFieldsAreCut) {
    struct Case {
        int count;
        std::string shown;
    };
    const std::vector<Case> cases{
        {999, " 999"},
        {1000, " 100"},
        {123456789, " 123"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        counters.filesDownloaded = c.count;
        counters.filesUploaded = c.count;
        counters.messagesSent = c.count;
        counters.newLogsCreated = c.count;
        counters.startTime = "14:00:00 and more";
        draw("A-SESSION-NAME-TOO-LONG.SES");
        EXPECT_EQ(textAt(4, 1, 50),
                  utf8ToCp437(" │Session : A-SESSION-NAME 12-22-2026  2:05:09 pm│"));
        EXPECT_EQ(textAt(5, 1, 50),
                  utf8ToCp437(" │Start 14:00:00 Down" + c.shown + " Up" + c.shown + " Msg" +
                              c.shown + " Logs" + c.shown + "│"));
    }
}

} // namespace
} // namespace nrover::test
