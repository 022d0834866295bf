#pragma once
// A Run on the fake platform with the screen cleared in yellow on blue, as
// start-up leaves it, and helpers to read the screen model.
#include "platform/cp437.h"
#include "session/run.h"
#include "support/fake_platform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nrover::test {

class ScreenTest : public ::testing::Test {
protected:
    ScreenTest() {
        fake.screen.setColors(14, 1);
        fake.screen.clear();
    }

    // Loads a session file with these lines (an empty string is an empty line).
    void useSession(const std::vector<std::string>& names) {
        std::string content;
        for (const auto& name : names)
            content += name + "\r\n";
        fake.files.put("TEST.SES", content);
        run.table = SessionTable::load(fake.files, "TEST.SES");
    }

    // The cells of a row from col on, as text.
    std::string textAt(int row, int col, std::size_t length) const {
        return fake.screen.rowText(row).substr(static_cast<std::size_t>(col - 1), length);
    }
    // True when every cell of row from col, length cells, has these colours.
    bool coloursAt(int row, int col, int length, int fg, int bg) const {
        for (int c = col; c < col + length; ++c) {
            const Cell& cell = fake.screen.cell(row, c);
            if (cell.fg != fg || cell.bg != bg) return false;
        }
        return true;
    }

    FakePlatform fake;
    nrover::Run run{fake.platform};
};

} // namespace nrover::test
