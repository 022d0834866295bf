#include "modem/serial_link.h"
#include "prompts/auto_answers.h"
#include "prompts/receive_step.h"
#include "prompts/waits.h"
#include "session/call_ended.h"
#include "support/run_fixture.h"

namespace nrover {
namespace {

// Recorded ANSI streams of a full-screen board, met by a dialect that looks
// at the board's screen: words split by colour codes, a form drawn with
// cursor addressing, a prompt on the cursor's row and the same text elsewhere.
class DialectMatchingTest : public test::RunFixture {
protected:
    void SetUp() override {
        useSession({"Alpha"});
        addBoard("Alpha");
        callFirstBoard();
        run.input.setBatching(wholeBatch);
        run.loginLine = "JOHN DOE;SECRET";
        run.currentEntry().status = "OK";
        openPort(run);
        fake.files.put("LOG", "");
        run.capture.open();
    }
    // A batch, then the board quiet long enough for a question on its screen
    // to be answered.
    void pass(const std::string& batch) {
        fake.serial.deliver(batch);
        receiveStep(run);
        fake.clock.advance(screenSettleMs);
        receiveStep(run);
    }
};

const std::string screenDialect = "match = screen\n"
                                  "[waits]\n"
                                  "main_menu = \"MAIN MENU\"\n"
                                  "door_menu = \"CMD:\"\n"
                                  "[answers]\n"
                                  "first_name = \"LOGIN\" => \"{user}\" CR\n"
                                  "password = \"PASSW\" => \"{password}\" CR\n"
                                  "pause = screen \">> SMASH YOUR KEYBOARD <<\" => CR\n";

TEST_F(DialectMatchingTest, AMenuSplitByColourCodesIsFoundOnTheScreen) {
    speakDialect(screenDialect);
    fake.serial.deliver("\x1b[2J\x1b[1;1H\x1b[0;32m\xfe \x1b[1;36mMAIN\x1b[0;36m \x1b[1mMENU\x1b[0m"
                        "\x1b[23;1H\x1b[33mcmd: ");
    waitForMenu(run, PromptId::mainMenu);
    // The same line in the line's rules holds no "MAIN MENU" at all.
    EXPECT_FALSE(run.receive.lineBuffer.startsAtSecond(PromptId::mainMenu));
}

// A menu still standing from before does not satisfy the next wait: only rows
// the board writes after the wait began count.
TEST_F(DialectMatchingTest, TextFromBeforeTheWaitDoesNotCount) {
    speakDialect(screenDialect);
    pass("\x1b[2J\x1b[5;10HMAIN MENU\x1b[23;1Hcmd: ");
    fake.serial.deliver("\x1b[23;6HX", fake.clock.monotonicMs() + 1000);
    fake.serial.deliver("\x1b[12;1HMain Menu again", fake.clock.monotonicMs() + 2000);
    const std::int64_t start = fake.clock.monotonicMs();
    waitForMenu(run, PromptId::mainMenu);
    EXPECT_GE(fake.clock.monotonicMs() - start, 2000);
}

// The prompt is on the cursor's row, before the cursor: the same word
// elsewhere on the screen (a menu item, a title) or under the cursor (a
// lightbar resting on its item) is not answered.
TEST_F(DialectMatchingTest, APromptCountsOnlyOnTheCursorsRow) {
    speakDialect(screenDialect);
    pass("\x1b[2J\x1b[3;1HLOGIN to the best board\x1b[20;1HNews\x1b[20;6H");
    EXPECT_EQ(sent(), "");
    pass("\x1b[2J\x1b[10;30H\x1b[7m login \x1b[0m\x1b[11;30H apply \x1b[10;31H");
    EXPECT_EQ(sent(), "");
    pass("\x1b[2J\x1b[10;20H\x1b[1;37mLOGIN\x1b[0m_\x1b[12;20HPASSW_\x1b[10;27H");
    EXPECT_EQ(sent(), "JOHN DOE\r");
    clearSent();
    // The cursor moves on to the next field of the form drawn at once.
    pass("\x1b[12;27H");
    EXPECT_EQ(sent(), "SECRET\r");
    clearSent();
    // Nothing new on the screen: no answer again.
    pass("");
    EXPECT_EQ(sent(), "");
    // A pause text anywhere, however it was drawn.
    pass("\x1b[24;30H\x1b[35m>> \x1b[1msmash\x1b[0m your keyboard <<\x1b[1;1H");
    EXPECT_EQ(sent(), "\r");
}

// A screen drawn in pieces, as it arrives at real speed: an answer is given
// once for the text it answers, where that text stands. The cursor coming
// back into the row, the rest of the screen and the echo of what was typed do
// not ask again; the board drawing the text anew (the form shown again after a
// refused login) does.
TEST_F(DialectMatchingTest, AScreenDrawnInPiecesIsAnsweredOnce) {
    struct Piece {
        std::string bytes;
        std::string answer;
    };
    const std::string form = "\x1b[0m\x1b[2J\x1b[1;1H\x1b[10;20H\x1b[1;37mLOGIN\x1b[0m_";
    const std::string restOfForm = "\x1b[12;20H\x1b[1;37mPASSW\x1b[0m_\x1b[10;27H";
    const struct {
        const char* name;
        std::vector<Piece> pieces;
    } cases[] = {
        {"the login form",
         {{form, "JOHN DOE\r"},
          {restOfForm, ""},
          {"JOHN DOE", ""},
          {"\x1b[12;27H", "SECRET\r"},
          {"******", ""}}},
        {"the form cut in its middle",
         {{form.substr(0, form.size() - 1), "JOHN DOE\r"},
          {"_" + restOfForm.substr(0, 8), ""},
          {restOfForm.substr(8), ""},
          {"JOHN DOE\x1b[12;27H", "SECRET\r"}}},
        {"the form shown again after a refusal",
         {{form + restOfForm, "JOHN DOE\r"},
          {"JOHN DOE\x1b[12;27H", "SECRET\r"},
          {"******\x1b[14;20HInvalid username or password" + form + restOfForm, "JOHN DOE\r"},
          {"JOHN DOE\x1b[12;27H", "SECRET\r"}}},
        {"the texts printed again in other colours",
         {{form + restOfForm, "JOHN DOE\r"},
          {"\x1b[10;20H\x1b[1;33mLOGIN\x1b[0m_\x1b[14;1H\x1b[10;27H", ""},
          {"\x1b[2J\x1b[24;28H>> smash your keyboard <<\x1b[1;1H", "\r"},
          {"\x1b[24;28H\x1b[5;35m>> smash your keyboard <<\x1b[0m\x1b[1;1H", ""},
          {"\x1b[24;31HSMASH", ""}}},
        {"a text printed over by another",
         {{form, "JOHN DOE\r"},
          {"\x1b[10;20HLOGON_\x1b[14;1H", ""},
          {"\x1b[10;20HLOGIN_\x1b[10;27H", "JOHN DOE\r"}}},
        {"a pause whose end comes later",
         {{"\x1b[2J\x1b[24;28H\x1b[35m>> \x1b[1ms\x1b[0;35mmash your keyboard <<", "\r"},
          {"\x1b[0m      \x1b[1;1H", ""}, // the padding of the art's row
          {"\x1b[2J\x1b[24;28H>> smash your keyboard <<\x1b[1;1H", "\r"}}},
    };
    speakDialect(screenDialect);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        run.call.loginsSent = 0;
        for (const Piece& piece : c.pieces) {
            SCOPED_TRACE(piece.bytes);
            clearSent();
            pass(piece.bytes);
            EXPECT_EQ(sent(), piece.answer);
        }
    }
}

// With the line's rules, the same dialect file's texts are found in the
// current line, and the built-in rows it does not name still answer.
TEST_F(DialectMatchingTest, LineDialectsKeepTheLinesRules) {
    speakDialect("[answers]\nnewscan = \"GLOBAL NEWSCAN?\" => \"N\" CR\nmsg = off\n");
    pass("\r\nPerform global newscan? yes / no");
    EXPECT_EQ(sent(), "N\r");
    clearSent();
    pass("\r\nMSG 5 of 9");
    EXPECT_EQ(sent(), "");
    pass("\r\nFIRST NAME? ");
    EXPECT_EQ(sent(), "JOHN DOE;SECRET\r");
    clearSent();
    EXPECT_THROW(pass("\r\nNO CARRIER"), CallEnded);
}

TEST_F(DialectMatchingTest, AWaitSetToNoneDoesNotWait) {
    speakDialect("[waits]\npacket_confirm = none\n");
    const std::int64_t start = fake.clock.monotonicMs();
    waitForPrompt(run, PromptId::packetConfirm);
    EXPECT_EQ(fake.clock.monotonicMs(), start);
}

} // namespace
} // namespace nrover
