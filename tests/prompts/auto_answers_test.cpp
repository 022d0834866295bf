#include "prompts/auto_answers.h"

#include "modem/serial_link.h"
#include "session/call_ended.h"
#include "support/run_fixture.h"

namespace nrover {
namespace {

class AutoAnswersTest : public test::RunFixture {
protected:
    void SetUp() override {
        addBoard("Alpha");
        run.board = &run.directory.records()[0];
        run.loginLine = "JOHN DOE;SECRET";
        run.portDescription = "COM1:2400,N,8,1";
        run.cmdEnd = "\r";
        openPort(run);
    }
    std::string answerTo(const std::string& line) {
        clearSent();
        run.receive.lineBuffer.clear();
        for (char c : line)
            run.receive.lineBuffer.append(c);
        applyAutomaticAnswers(run);
        return sent();
    }
};

// Each current line, as the receive step leaves it, and what goes to the board.
TEST_F(AutoAnswersTest, LineToBytesSent) {
    // birthDate 071565: MM 07, DD 15, YY 65.
    const std::pair<std::string, std::string> cases[] = {
        {" JOHN DOE WAS NOT FOUND IN THE USER LIST", "Y\r"},
        {" PRESS ANY KEY MSG ", "\r"},
        {"SPECIAL BULLETIN", "\r"},
        {" HIT [ENTER]", "\r"},
        {" HIT <ENTER>", "\r"},
        {"MSG [ENTER]", "\r"}, // one CR for a line holding both
        {" DETAILED MESSAGE?", "N\r"},
        {"CAUTION!", "\r"},
        {" FIRST NAME? ", "JOHN DOE;SECRET\r"},
        {" FIRST NAME?", ""},
        {" FIRST NAME? X", ""},
        {" LAST NAME? ", "\r"},
        {" BIRTHDAY MM/DD/YY", "071565\r"},
        {" BIRTHDAY MM-DD-YYYY", "07151965\r"},
        {" BIRTHDAY MM-DD-YY", "071565\r"},
        {" BIRTHDAY DD-MM-YYYY", "15071965\r"},
        {" BIRTHDAY YY-DD-MM", "651507\r"},
        {" BIRTHDAY YY/DD/MM", "651507\r"},
        {" BIRTHDAY YY-MM-DD", "071565\r"}, // holds MM-DD, which comes first
        {" BIRTHDAY YY/MM/DD", "071565\r"}, // holds MM/DD
        {" BIRTHDAY YY/MM", "650715\r"},
        {" PHONE XXX-XXX-XXXX", "555-0000\r"},
        {" IS THIS CORRECT [Y/N]", "Y\r"},
        {" LOOKING UP YOUR RECORD", ""},
        {" READ THE BULLETIN MENU? [Y/N]", "Y\r"},
        {" BULLETIN MENU [Y/N]?", "Y\r"},
        {" MORE [Y]ES [N]O [C]ONSTOP", "N\r"},
        {" NOTHING TO SEE", ""},
    };
    for (const auto& [line, bytes] : cases) {
        SCOPED_TRACE(line);
        EXPECT_EQ(answerTo(line), bytes);
        if (!bytes.empty()) {
            EXPECT_TRUE(run.receive.lineBuffer.empty());
        }
    }
}

TEST_F(AutoAnswersTest, SingleKeyNonstopAnswerHasNoCarriageReturn) {
    run.cmdEnd = "";
    EXPECT_EQ(answerTo("MORE? ]ONSTOP"), "N");
}

TEST_F(AutoAnswersTest, ActivityTexts) {
    answerTo(" FIRST NAME? ");
    EXPECT_EQ(fake.screen.rowText(9).substr(13, 26), "Sending name & password...");
    answerTo("LOOKING UP");
    EXPECT_EQ(fake.screen.rowText(9).substr(13, 26), "Reading welcome screens...");
    EXPECT_TRUE(run.receive.lineBuffer.empty());
}

TEST_F(AutoAnswersTest, CarrierLostEndsTheCall) {
    run.receive.recentText = "NO CARRIER";
    EXPECT_THROW(answerTo("  NO CARRIER"), CallEnded);
    EXPECT_EQ(sent(), "");
    EXPECT_TRUE(run.receive.recentText.empty());
    EXPECT_TRUE(run.receive.lineBuffer.empty());
    EXPECT_EQ(run.disconnectReason, "Carrier Lost");
}

TEST_F(AutoAnswersTest, RepeatedPromptIsAnsweredEachTime) {
    EXPECT_EQ(answerTo(" FIRST NAME? "), "JOHN DOE;SECRET\r");
    EXPECT_EQ(answerTo(" WRONG PASSWORD FIRST NAME? "), "JOHN DOE;SECRET\r");
}

} // namespace
} // namespace nrover
