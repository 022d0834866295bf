// nrover(5) lists every value of nrover.cfg and every named field of a board
// record with the number and the name the program's messages use for it.
#include "check/field_names.h"
#include "session/dialect_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace nrover {
namespace {

std::string manualPage() {
    std::ifstream in(std::string(NROVER_SOURCE_DIR) + "/man/nrover.5");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// "value 13 (comPort)" -> "comPort"
std::string nameIn(const std::string& label) {
    const auto open = label.find('(');
    return label.substr(open + 1, label.size() - open - 2);
}

TEST(Manual, ListsEveryValueAndFieldByNumberAndName) {
    const std::string page = manualPage();
    ASSERT_FALSE(page.empty());
    for (int n = 1; n <= 16; ++n) {
        const std::string entry = ".It " + std::to_string(n) + " Va " + nameIn(settingLabel(n));
        EXPECT_NE(page.find(entry + "\n"), std::string::npos) << entry;
    }
    // Fields 10 to 49 are listed as the two groups they form.
    for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 50, 51, 52, 53, 54, 55}) {
        const std::string entry = ".It " + std::to_string(n) + " Va " + nameIn(fieldLabel(n));
        EXPECT_NE(page.find(entry + "\n"), std::string::npos) << entry;
    }
    EXPECT_NE(page.find(".It 10 to 19 Va downloads\n"), std::string::npos);
    EXPECT_NE(page.find(".It 20 to 49 Va uploads\n"), std::string::npos);
}

} // namespace
} // namespace nrover

namespace nrover {
namespace {

// nrover(5) shows the built-in dialect as the program writes it out, so that
// a user who starts from the page starts from what the program does.
TEST(Manual, ShowsTheBuiltInDialectAsWrittenOut) {
    const std::string page = manualPage();
    const std::size_t section = page.find(".Ss The built-in dialect\n");
    ASSERT_NE(section, std::string::npos);
    const std::string open = ".Bd -literal -offset indent\n";
    const std::size_t start = page.find(open, section);
    ASSERT_NE(start, std::string::npos);
    const std::size_t end = page.find(".Ed\n", start);
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(page.substr(start + open.size(), end - start - open.size()),
              writeDialect(builtInDialect()));
}

} // namespace
} // namespace nrover
