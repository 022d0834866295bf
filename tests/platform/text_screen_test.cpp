#include "platform/text_screen.h"

#include <gtest/gtest.h>

#include <string>

namespace nrover {
namespace {

// A TAB writes spaces up to the next column 8n+1; in the last eight columns
// that stop lies beyond the row, so the spaces fill the row and the cursor
// wraps to the start of the next one.
TEST(TextScreenTeletype, TabStopsInEveryColumn) {
    for (int col = 1; col <= screenCols; ++col) {
        SCOPED_TRACE(col);
        TextScreen screen;
        screen.clear();
        screen.moveTo(3, 1);
        for (int i = 1; i < col; ++i)
            screen.teletype('x');
        screen.teletype(9);
        const int stop = ((col - 1) / 8 + 1) * 8 + 1;
        const CursorPos expected = stop > screenCols ? CursorPos{4, 1} : CursorPos{3, stop};
        EXPECT_EQ(screen.cursor(), expected);
        EXPECT_EQ(screen.rowText(3),
                  std::string(col - 1, 'x') + std::string(screenCols - col + 1, ' '));
        EXPECT_EQ(screen.rowText(4), std::string(screenCols, ' '));
    }
}

} // namespace
} // namespace nrover
