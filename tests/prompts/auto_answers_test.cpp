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
        callFirstBoard();
        run.loginLine = "JOHN DOE;SECRET";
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

// The modem's word stands at the start of its line; the same words inside a
// board's text (a bulletin, a message) are text.
TEST_F(AutoAnswersTest, NoCarrierOnlyAtTheStartOfTheLine) {
    const std::pair<const char*, bool> cases[] = {
        {"NO CARRIER", true},
        {" NO CARRIER", true},
        {"    NO CARRIER 2400", true},
        {" NO CAR", false},
        {" ...THE LINE WENT DEAD: NO CARRIER, SO I CALLED BACK.", false},
        {" QUOTE: NO CARRIER", false},
        {" X NO CARRIER", false},
    };
    for (const auto& [line, ends] : cases) {
        SCOPED_TRACE(line);
        run.disconnectReason.clear();
        if (ends) {
            EXPECT_THROW(answerTo(line), CallEnded);
            EXPECT_EQ(run.disconnectReason, "Carrier Lost");
        } else {
            EXPECT_NO_THROW(answerTo(line));
            EXPECT_EQ(run.disconnectReason, "");
        }
    }
}

// Once the first wait for the main menu has returned, the rows that type the
// name, password, date and telephone number are silent; the paging and
// confirmation rows go on answering, and a later row still answers a line
// that a silent row would have taken.
TEST_F(AutoAnswersTest, LoginAnswersEndWithTheLogin) {
    const std::pair<const char*, const char*> cases[] = {
        {" WHAT IS YOUR FIRST NAME? ", ""},
        {" FIRST NAME? ", ""},
        {" LAST NAME? ", ""},
        {" BIRTHDAY MM/DD/YY", ""},
        {" BIRTHDAY DD-MM-YYYY", ""},
        {" BIRTHDAY YY/MM", ""},
        {" PHONE XXX-XXX-XXXX", ""},
        {" PHONE XXX-XXX-XXXX IS THIS CORRECT [Y/N]", "Y\r"},
        {" HIT [ENTER]", "\r"},
        {" IS THIS CORRECT [Y/N]", "Y\r"},
        {" JOHN DOE WAS NOT FOUND IN THE USER LIST", "Y\r"},
        {" MORE [Y]ES [N]O [C]ONSTOP", "N\r"},
    };
    run.call.stage = CallStage::loggedIn;
    for (const auto& [line, bytes] : cases) {
        SCOPED_TRACE(line);
        EXPECT_EQ(answerTo(line), bytes);
    }
    EXPECT_EQ(run.call.loginsSent, 0);
}

// A board that asks for the name a third time has refused the two login
// lines: the call ends there, given up for good, nothing more sent.
TEST_F(AutoAnswersTest, LoginLineGoesOutAtMostTwice) {
    run.call.stage = CallStage::connected;
    EXPECT_EQ(answerTo(" FIRST NAME? "), "JOHN DOE;SECRET\r");
    EXPECT_EQ(answerTo(" WRONG PASSWORD FIRST NAME? "), "JOHN DOE;SECRET\r");
    EXPECT_THROW(answerTo(" WRONG PASSWORD FIRST NAME? "), CallEnded);
    EXPECT_EQ(sent(), "");
    EXPECT_EQ(run.disconnectReason, "Login refused by the board");
    EXPECT_TRUE(run.call.permanentFailure);
    EXPECT_EQ(fake.screen.rowText(9).substr(13, 29), "Login refused by the board...");
}

} // namespace
} // namespace nrover
