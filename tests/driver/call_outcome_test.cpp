// Whole runs against the simulated boards that misbehave as Internet boards
// do: what a call comes to for its entry, the summary and the exit status.
#include "driver/driver.h"
#include "support/mail_run_fixture.h"

#include <algorithm>

namespace nrover {
namespace {

using Units = std::vector<std::string>;

class CallOutcomeTest : public test::MailRunFixture {
protected:
    long count(const Units& units, const std::string& unit) const {
        return std::count(units.begin(), units.end(), unit);
    }
    bool reported(const std::string& activity) const {
        const Units a = reportActivities();
        return std::find(a.begin(), a.end(), activity) != a.end();
    }
    // The seconds of the day at which the report shows each "Dialing <board>".
    std::vector<long> dialTimes(const std::string& board) const {
        std::vector<long> times;
        const std::string text = fake.files.content("REPORT.TXT");
        const std::string marker = "  Dialing " + board + "\r\n";
        for (std::size_t at = text.find(marker); at != std::string::npos;
             at = text.find(marker, at + 1)) {
            const std::string hhmmss = text.substr(at - 8, 8);
            times.push_back(std::stol(hhmmss.substr(0, 2)) * 3600 +
                            std::stol(hhmmss.substr(3, 2)) * 60 + std::stol(hhmmss.substr(6, 2)));
        }
        return times;
    }
    const std::string loginLine = "JOHN DOE;SECRET";
};

TEST_F(CallOutcomeTest, ARefusedPasswordIsSentTwiceAndTheBoardGivenUp) {
    addSimBoard("Alpha", "555-1234").refusePassword = true;
    addSimBoard("Beta", "555-2222");
    EXPECT_EQ(runMail({"Alpha", "Beta"}), exitIncomplete);
    EXPECT_EQ(count(transcript("Alpha"), loginLine), 2);
    EXPECT_EQ(modem->dials("555-1234"), 1); // though the redial limit is 3
    EXPECT_EQ(fake.files.content("ZOZEDED.SES"), "Alpha\r\n");
    EXPECT_TRUE(reported("Login refused by the board"));
    EXPECT_TRUE(reported("Disconnecting Login refused by the board"));
    EXPECT_EQ(run.summary,
              "nrover: TEST.SES completed: 2 boards, 1 connected, 1 given up (ZOZEDED.SES)");
    EXPECT_EQ(run.results.entry(1).ending, CallEnding::givenUp);
}

// "Sorry, all nodes are busy" and the line dropped: not reached, so called
// again after the pause, until it lets the caller in or the limit (3) is reached.
TEST_F(CallOutcomeTest, AFullBoardIsRedialledAfterThePause) {
    addSimBoard("Alpha", "555-1234").fullCount = 1;
    EXPECT_EQ(runMail({"Alpha"}), exitCompleted);
    EXPECT_EQ(run.summary, "nrover: TEST.SES completed: 1 board, 1 connected");
    EXPECT_EQ(run.table.entry(1).attempts, " 1");
    const std::vector<long> times = dialTimes("Alpha");
    ASSERT_EQ(times.size(), 2u);
    EXPECT_GE(times[1] - times[0], 30);
}

TEST_F(CallOutcomeTest, ABoardThatStaysFullIsGivenUpAtTheLimit) {
    addSimBoard("Alpha", "555-1234").alwaysFull = true;
    EXPECT_EQ(runMail({"Alpha"}), exitIncomplete);
    EXPECT_EQ(run.summary,
              "nrover: TEST.SES completed: 1 board, 0 connected, 1 given up (ZOZEDED.SES)");
    EXPECT_EQ(fake.files.content("ZOZEDED.SES"), "Alpha\r\n");
    const std::vector<long> times = dialTimes("Alpha");
    ASSERT_EQ(times.size(), 3u);
    for (std::size_t i = 1; i < times.size(); ++i)
        EXPECT_GE(times[i] - times[i - 1], 30) << "attempt " << i + 1;
    EXPECT_TRUE(reported("Waiting 30 s to redial Alpha"));
}

// A board that lets the caller in and then says nothing more: the idle limit
// ends the call; the board was reached, but its call was cut short.
TEST_F(CallOutcomeTest, ABoardSilentAfterTheLoginEndsByTheIdleLimit) {
    sim::BoardConfig& alpha = addSimBoard("Alpha", "555-1234");
    alpha.dropAt = sim::DropStage::messageMenu;
    alpha.dropSilently = true;
    EXPECT_EQ(runMail({"Alpha"}), exitIncomplete);
    EXPECT_EQ(modem->dials("555-1234"), 1);
    EXPECT_TRUE(reported("No response from the board"));
    EXPECT_TRUE(reported("Disconnecting No response from the board"));
    EXPECT_EQ(run.summary, "nrover: TEST.SES completed: 1 board, 1 connected, 1 cut short");
    EXPECT_EQ(transcript("Alpha").back(), "M");                   // the message menu never came
    EXPECT_EQ(run.results.entry(1).ending, CallEnding::cutShort); // as the results table tells it
}

// Once the login has worked, a message that asks for the first name gets no
// login line, and one that tells of a lost carrier ends nothing.
TEST_F(CallOutcomeTest, TheBoardsTextIsNotAnsweredAsALogin) {
    addSimBoard("Alpha", "555-1234").messages = {
        {"Sysop", "All", "Quiz", {"A riddle: what is your FIRST NAME? ", "And your MM/DD/YY? "}},
        {"Ann", "All", "Storm", {"...the line went dead: NO CARRIER, so I called back."}},
    };
    EXPECT_EQ(runMail({"Alpha"}), exitCompleted);
    const Units& t = transcript("Alpha");
    EXPECT_EQ(count(t, loginLine), 1);
    EXPECT_EQ(count(t, "071565"), 0);
    EXPECT_EQ(t.back(), "g;y");
    EXPECT_EQ(run.summary, "nrover: TEST.SES completed: 1 board, 1 connected");
}

} // namespace
} // namespace nrover
