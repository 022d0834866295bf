/*
 * Checks how the configuration file becomes the program's settings: sixteen values taken purely by
 * their position, however they are quoted or separated. The helpers write one list of values in
 * two layouts, and the tests compare the loaded fields with that list. Files that are short,
 * missing or unreadable must raise a start-up error whose message names the file and the cause.
 */
#include "session/settings.h"

#include "session/startup_error.h"
#include "support/fake_files.h"
#include "support/faulty_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nrover {
namespace {

using test::FakeFiles;

// The order is that of the file, and a value's index is its position less one. The last value
// holds a comma, so it can be written only in quotes.
const std::vector<std::string> sixteen{
    "JOHN DOE", "555-1234", "070165", "y",          "3", "rz -b", "sz -b", "ATZ",
    "ATDT",     "r10",      "r11",    "report.txt", "1", "N",     "Y",     "C:\\QWK, PACKETS",
};

// Quotes are added just where a comma would split the value, so other values must bring their own
// if they need them.
std::string onePerLine(const std::vector<std::string>& values) {
    std::string text;
    for (const auto& v : values)
        text += (v.find(',') != std::string::npos ? "\"" + v + "\"" : v) + "\r\n";
    return text;
}

std::string quotedOnOneLine(const std::vector<std::string>& values) {
    std::string text;
    for (const auto& v : values)
        text += (text.empty() ? "" : ",") + ("\"" + v + "\"");
    return text + "\r\n";
}

// Turns the outcome into text for comparison; "(loaded)" matches none of the expected messages, so
// an unexpected success fails the test.
std::string loadFailure(Files& files) {
    try {
        loadSettings(files);
    } catch (const StartupError& e) {
        return e.what();
    }
    return "(loaded)";
}

TEST(Settings, ValuesLandInFileOrderWhateverTheLayout) {
    for (const auto& text : {onePerLine(sixteen), quotedOnOneLine(sixteen)}) {
        SCOPED_TRACE(text);
        FakeFiles files;
        files.put(settingsFileName, text);
        const Settings s = loadSettings(files);
        // The fields must be listed in the order of the file, or the comparison with the sixteen
        // values fails.
        const std::vector<std::string> got{
            s.userName,
            s.phoneNumber,
            s.birthDate,
            s.killRepFiles.text(),
            s.redialLimit.text(),
            s.downloadCommand,
            s.uploadCommand,
            s.modemInit,
            s.dialPrefix,
            s.reserved10,
            s.reserved11,
            s.sessionReportFile,
            s.comPort,
            s.extraLogoffCommands.text(),
            s.singleKeyCommands.text(),
            s.packetDirectory,
        };
        EXPECT_EQ(got, sixteen);
        // The switches and the count are read as the file has them.
        EXPECT_TRUE(s.killRepFiles.on());
        EXPECT_EQ(s.redialLimit.count(), 3);
        EXPECT_FALSE(s.extraLogoffCommands.on());
        EXPECT_TRUE(s.singleKeyCommands.on());
    }
}

TEST(Settings, IgnoresWhatFollowsTheSixteenthValueAndKeepsValuesAsRead) {
    std::vector<std::string> values = sixteen;
    // The quotes are part of this text and keep the leading blanks from being trimmed on reading.
    values[0] = "\"  Padded Name \"";
    // Written as an empty line, this still takes up the twelfth place. If it were skipped, the
    // later values would all move up by one.
    values[11] = "";
    FakeFiles files;
    // The name matches without regard to case, as the user's file system would.
    files.put("NROVER.CFG", onePerLine(values) + "extra,\"values\r\nand a half");
    const Settings s = loadSettings(files);
    EXPECT_EQ(s.userName, "  Padded Name ");
    EXPECT_EQ(s.sessionReportFile, "");
    EXPECT_EQ(s.packetDirectory, sixteen[15]);
}

TEST(Settings, ShortFileStopsStartUpNamingHowFarItGot) {
    // Takes the first n values, so n is also the number the message must report.
    const auto firstValues = [](int n) {
        return std::vector<std::string>(sixteen.begin(), sixteen.begin() + n);
    };
    const struct {
        std::string text;
        const char* message;
    } cases[] = {
        {"", "nrover.cfg: ends after value 0 of 16"},
        {onePerLine(firstValues(12)), "nrover.cfg: ends after value 12 of 16"},
        {quotedOnOneLine(firstValues(15)), "nrover.cfg: ends after value 15 of 16"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        FakeFiles files;
        files.put(settingsFileName, c.text);
        EXPECT_EQ(loadFailure(files), c.message);
    }
}

TEST(Settings, MissingOrUnreadableFileStopsStartUp) {
    FakeFiles missing;
    EXPECT_EQ(loadFailure(missing), "nrover.cfg: file not found");

    FakeFiles files;
    files.put(settingsFileName, onePerLine(sixteen));
    test::FaultyFiles locked(files);
    // The content is complete, so only the refused read can cause the failure.
    locked.refuseReads(settingsFileName);
    EXPECT_EQ(loadFailure(locked), "nrover.cfg: permission denied");

    FakeFiles directory;
    directory.makeDirectory(settingsFileName);
    EXPECT_EQ(loadFailure(directory), "nrover.cfg: is a directory");
}

} // namespace
} // namespace nrover
