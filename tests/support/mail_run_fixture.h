#pragma once
// Whole sessions of the real program against the simulated modem and boards
// on the fake line and clock: the files are written as a user would keep them,
// the program runs from start-up to the report box, and the test reads what
// the boards received and what was left on disk and on the screen.
#include "driver/driver.h"
#include "platform/text.h"
#include "sim/sim_modem.h"
#include "support/run_fixture.h"
#include "support/sim_line.h"

#include <memory>
#include <string>
#include <vector>

namespace nrover::test {

class MailRunFixture : public RunFixture {
protected:
    // A board and its directory record that agree on name, number, login and menus.
    sim::BoardConfig& addSimBoard(const std::string& name, const std::string& phone);
    BoardRecord& record(const std::string& name);
    // Writes nrover.cfg, bbsinfo.nr and the session file, then runs the session.
    int runMail(const std::vector<std::string>& session);

    const std::vector<std::string>& transcript(const std::string& board) const {
        return modem->transcript(board);
    }
    std::vector<std::string> reportActivities() const;
    bool reported(const std::string& activity) const;
    // The names of the files in folder (not below it; "." is the current
    // directory), in order.
    std::vector<std::string> filesIn(const std::string& folder) const;
    // The reply packet that was in mail/ALP.REP before the run, wherever it
    // stands now: still there, or moved once into mail/sent/ ("" when it is
    // in neither, or in both).
    std::string replyPacketKept() const;
    // Called once the simulated modem is on the line, just before the session
    // runs: a test may put its own peer in front of it here.
    virtual void lineReady() {}

    std::vector<sim::BoardConfig> boards;
    std::vector<BoardRecord> records;
    std::unique_ptr<sim::SimModem> modem;
    std::unique_ptr<SimLine> line;
    // The lines of a session on several, when a test runs one.
    const LineSupply* lineSupply = nullptr;
    std::string directoryWritten;
};

// The sixteen settings as nrover.cfg holds them, one quoted value a line.
std::string settingsFile(const Settings& settings);

} // namespace nrover::test
