#include "session/capture_log.h"

#include "support/fake_files.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace nrover {
namespace {

using test::FakeFiles;

TEST(CaptureLog, HeaderFramesTheConnectTimeInDoubleRules) {
    FakeFiles files;
    files.put("log", "previous board");
    CaptureLog log(files);
    log.open();
    log.writeHeader(" 2:05:09 pm", "12-22-2026");
    log.writeLine("WELCOME TO ALPHA");
    log.close();
    const std::string rule(79, '\xCD');
    EXPECT_EQ(files.content(captureFileName), rule +
                                                  "\r\nConnected at: 2:05:09 pm on 12-22-2026\r\n" +
                                                  rule + "\r\nWELCOME TO ALPHA\r\n");
    EXPECT_EQ(files.openFiles(), 0);
}

TEST(CaptureLog, RenumberingShiftsGenerationsAndDropsTheOldest) {
    const struct {
        const char* what;
        std::set<int> before;
    } cases[] = {
        {"first call", {}},
        {"all ten present", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"gaps move with their neighbours", {0, 2, 5}},
        {"only the oldest", {9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeFiles files;
        files.put("OTHER.0", "another board");
        for (int g : c.before)
            files.put("ALPHA." + std::to_string(g), "call " + std::to_string(g));
        files.put(captureFileName, "this call");

        CaptureLog(files).renumberAs("ALPHA");

        std::map<std::string, std::string> expected{{"OTHER.0", "another board"},
                                                    {"ALPHA.0", "this call"}};
        for (int g : c.before)
            if (g < 9) expected["ALPHA." + std::to_string(g + 1)] = "call " + std::to_string(g);
        std::map<std::string, std::string> got;
        for (const auto& [name, content] : files.all())
            got[name] = content;
        EXPECT_EQ(got, expected);
    }
}

} // namespace
} // namespace nrover
