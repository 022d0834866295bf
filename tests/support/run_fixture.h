#pragma once
// A Run on the fake platform with settings, a small directory and a session
// already in place, as if start-up had loaded them: the base of the call and
// session tests.
#include "session/dialect.h"
#include "session/run.h"
#include "support/fake_platform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nrover::test {

class RunFixture : public ::testing::Test {
protected:
    RunFixture();

    // Boards named in the session, in order (each gets a record unless told otherwise).
    void useSession(const std::vector<std::string>& names);
    BoardRecord& addBoard(const std::string& name, const std::string& phone = "555-1234");
    // The call goes to the directory's first board, on a port described as
    // the dial describes it.
    void callFirstBoard() {
        run.board = &run.directory.records()[0];
        run.portDescription = "COM1:2400,N,8,1";
    }
    // The call speaks the dialect text, read as a dialect file would be
    // (kept in dialect); a text with problems fails the test.
    void speakDialect(const std::string& text);
    // Everything the program sent since the last clearSent(), as one text.
    std::string sent() const { return fake.serial.sentText(); }
    void clearSent() { fake.serial.clearRecord(); }
    // Writes a file into the fake directory in the CR LF layout.
    static Settings defaultSettings();

    FakePlatform fake;
    nrover::Run run{fake.platform};
    Dialect dialect;
};

} // namespace nrover::test
