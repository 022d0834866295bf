#include "sim/sim_modem.h"

#include "platform/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>

namespace nrover::sim {
namespace {

constexpr std::int64_t stepMs = 100;

BoardConfig alpha() {
    BoardConfig c;
    c.name = "Alpha";
    c.phone = "555-1234";
    c.userName = "JOHN SMITH";
    c.password = "SECRET";
    return c;
}

// The caller's side of the line, looking at what arrives the way the
// program's waits do: batch by batch, on the line since the last CR.
class Caller {
public:
    explicit Caller(std::vector<BoardConfig> boards) : modem(std::move(boards)) {}

    void send(std::string_view bytes) { modem.fromProgram(bytes, now); }
    // Time passes without anyone reading the line (the program pausing).
    void sleep(std::int64_t ms) { now += ms; }
    // Time passes while the line is read every 100 ms.
    void run(std::int64_t ms) {
        for (std::int64_t end = now + ms; now < end;) {
            now += stepMs;
            poll();
        }
    }

    enum class Match { prompt, menu };
    // Reads until the line received since the wait began holds target
    // (anywhere for a prompt, from its second character for a menu). False
    // once NO CARRIER has come instead, or after a minute.
    bool waitFor(std::string_view target, Match how = Match::prompt) {
        line_.clear();
        std::string since;
        for (std::int64_t end = now + 60000; now <= end; now += stepMs) {
            since += poll();
            std::string_view l = line_;
            if (how == Match::prompt && l.find(target) != std::string_view::npos) return true;
            if (how == Match::menu && l.size() > 1 && l.substr(1).starts_with(target)) return true;
            if (since.find("NO CARRIER") != std::string::npos) return false;
        }
        return false;
    }

    // Dials and waits for the connection.
    bool dialIn(std::string_view number = "555-1234") {
        send("ATDT" + std::string(number) + "\r");
        return waitFor("CONNECT");
    }

    SimModem modem;
    std::int64_t now = 0;
    std::string received; // everything, as sent

private:
    std::string poll() {
        std::string got = modem.toProgram(now);
        received += got;
        for (char c : got) {
            if (c == '\r')
                line_.clear();
            else
                line_ += c == '\n' ? ' ' : upperCase(c);
        }
        return got;
    }
    std::string line_;
};

// ---- the modem ----------------------------------------------------------

// Each dial ends in the right result word, after the right time: the
// answer delay for a board that answers, S7 for a line nobody answers.
TEST(SimModem, DialResults) {
    struct Case {
        const char* what;
        std::vector<std::string> commands; // sent before the dial, each answered OK
        std::string dial;
        BoardConfig board;
        std::string result;
        std::int64_t afterMs;
    };
    BoardConfig busy = alpha();
    busy.alwaysBusy = true;
    BoardConfig fast = alpha();
    fast.connectSpeed = 9600;
    BoardConfig silent = alpha();
    silent.neverAnswer = true;
    const std::vector<Case> cases{
        {"answers", {}, "ATDT555-1234", alpha(), "CONNECT 2400", 1000},
        {"formatting of the number is not significant",
         {},
         "ATDP (555) 12-34",
         fast,
         "CONNECT 9600",
         1000},
        {"busy", {}, "ATDT555-1234", busy, "BUSY", 1000},
        {"nobody answers within S7", {}, "ATDT555-9999", alpha(), "NO CARRIER", 45000},
        {"S7 comes from the commands", {"ATS7=10"}, "ATD555-9999", alpha(), "NO CARRIER", 10000},
        {"a board that never answers", {}, "ATDT555-1234", silent, "NO CARRIER", 45000},
        {"empty number", {}, "ATDT", alpha(), "NO DIALTONE", 0},
        {"X0 cannot tell busy", {"ATX0"}, "ATDT555-1234", busy, "NO CARRIER", 1000},
        {"X0 connects without speed", {"ATX0"}, "ATDT555-1234", alpha(), "CONNECT", 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Caller caller({c.board});
        for (const auto& command : c.commands) {
            caller.send(command + "\r");
            caller.run(1000);
        }
        std::int64_t dialedAt = caller.now;
        caller.send(c.dial + "\r");
        std::size_t before = caller.received.size();
        while (caller.received.find("\r\n" + c.result, before) == std::string::npos &&
               caller.now < dialedAt + 120000)
            caller.run(stepMs);
        EXPECT_GE(caller.now, dialedAt + c.afterMs);
        EXPECT_LT(caller.now, dialedAt + c.afterMs + 2 * stepMs);
        caller.run(1000);
        EXPECT_NE(caller.received.find("\r\n" + c.result + "\r\n", before), std::string::npos);
    }
}

TEST(SimModem, BusyForTheFirstDialsThenConnects) {
    BoardConfig board = alpha();
    board.busyCount = 2;
    Caller caller({board});
    std::vector<std::string> results;
    for (int i = 0; i < 3; ++i) {
        std::size_t from = caller.received.size();
        caller.send("ATDT555-1234\r");
        caller.run(3000);
        std::string got = caller.received.substr(from);
        results.push_back(got.substr(got.find("\r\n") + 2, got.find("\r\n", got.find("\r\n") + 2) -
                                                               got.find("\r\n") - 2));
    }
    EXPECT_EQ(results, (std::vector<std::string>{"BUSY", "BUSY", "CONNECT 2400"}));
    EXPECT_EQ(caller.modem.dials("555-1234"), 3);
    EXPECT_EQ(caller.modem.dials("5551234"), 3);
    EXPECT_EQ(caller.modem.connects("Alpha"), 1);
    EXPECT_TRUE(caller.modem.online());
}

// Commands are echoed while E1 is on; results are framed CR LF; the closing
// CR LF comes a second after the word, so the word stands on an unfinished
// line for a caller that reads in between.
TEST(SimModem, CommandModeEchoAndResultFraming) {
    SimModem modem({alpha()});
    modem.fromProgram("ATZ\r", 0);
    EXPECT_EQ(modem.toProgram(0), "ATZ\r\r\nOK");
    EXPECT_EQ(modem.toProgram(999), "");
    EXPECT_EQ(modem.nextEventMs(), 1000);
    EXPECT_EQ(modem.toProgram(1000), "\r\n");
    EXPECT_EQ(modem.nextEventMs(), std::nullopt);

    Caller caller({alpha()});

    caller.send("ATE0 S7=30\r");
    caller.send("ATS7?\r");
    caller.send("ATJ\r");
    caller.send("hello\r"); // no AT: ignored
    caller.run(2000);
    // A result's closing line end goes out with whatever follows it.
    EXPECT_EQ(caller.received, "ATE0 S7=30\r\r\nOK\r\n\r\n030\r\n\r\nOK\r\n\r\nERROR\r\n");
    EXPECT_EQ(caller.modem.sRegister(7), 30);
}

// "+++" and a second of silence return to command mode and keep the call;
// ATH0 ends it. Pluses followed by anything else belong to the board.
TEST(SimModem, EscapeAndHangUp) {
    Caller caller({alpha()});
    ASSERT_TRUE(caller.dialIn());
    caller.send("\r");
    ASSERT_TRUE(caller.waitFor("FIRST NAME? "));
    caller.send("++x\r");
    caller.send("+++");
    caller.sleep(300);
    caller.send("+\r"); // a fourth plus within the second: no escape
    caller.run(2000);
    EXPECT_TRUE(caller.modem.online());

    caller.send("+++");
    caller.sleep(1000);
    caller.send("ATH0\r");
    caller.run(1000);
    EXPECT_FALSE(caller.modem.online());
    EXPECT_EQ(caller.modem.hangUps(), 1);
    EXPECT_EQ(caller.modem.carrierDrops(), 0);
    EXPECT_NE(caller.received.find("\r\nOK\r\nATH0\r\r\nOK"), std::string::npos);
    EXPECT_EQ(caller.modem.transcript("Alpha"), (std::vector<std::string>{"", "++x", "++++"}));
}

// ---- the login ----------------------------------------------------------

// Answers the board's login prompts as an unattended caller does: by what
// the unfinished line holds at the end of each batch.
struct Answer {
    std::string pattern;
    std::optional<std::string> reply; // none: only noted
    bool atEnd = false;               // the line must end with the pattern
};

// Logs in; true at the main menu, false when the line dropped. Counts the
// answers given per pattern.
bool logIn(Caller& caller, const std::vector<Answer>& answers, std::map<std::string, int>& given) {
    caller.send("\r");
    std::string line;
    for (std::int64_t end = caller.now + 120000; caller.now < end; caller.now += stepMs) {
        std::string got = caller.modem.toProgram(caller.now);
        caller.received += got;
        for (char c : got) {
            if (c == '\r')
                line.clear();
            else
                line += c == '\n' ? ' ' : upperCase(c);
        }
        if (line.size() > 1 && line.substr(1).starts_with("MAIN MENU")) return true;
        if (caller.received.find("NO CARRIER", caller.received.find("CONNECT")) !=
            std::string::npos)
            return false;
        for (const auto& a : answers) {
            bool hit =
                a.atEnd ? line.ends_with(a.pattern) : line.find(a.pattern) != std::string::npos;
            if (!hit) continue;
            ++given[a.pattern];
            line.clear();
            if (a.reply) caller.send(*a.reply + "\r");
            break;
        }
    }
    return false;
}

const std::vector<Answer> loginAnswers{
    {"WAS NOT FOUND IN THE USER LIST", "Y"},
    {"[ENTER]", ""},
    {"<ENTER>", ""},
    {"MSG ", ""},
    {"FIRST NAME? ", "John Smith;secret", true},
    {"LAST NAME? ", "", true},
    {"MM-DD-YYYY", "01021965"},
    {"XXX-", "555-0000"},
    {"CORRECT [Y/N]", "Y"},
    {"LOOKING UP", std::nullopt},
    {"BULLETIN MENU? [Y/N]", "Y"},
    {"]ONSTOP", "N"},
};

// Every optional prompt stands on an unfinished line when the board stops
// to wait, is answered once, and the board goes on to its main menu.
TEST(SimBoard, LoginWithEveryOptionalPrompt) {
    BoardConfig board = alpha();
    board.lastNamePrompt = true;
    board.correctPrompt = true;
    board.lookingUp = true;
    board.dateForm = "MM-DD-YYYY";
    board.dateAnswer = "01021965";
    board.phonePrompt = true;
    board.phoneAnswer = "555-0000";
    board.pressEnterPrompts = {"Press [ENTER] to go on", "<ENTER> for more", "1 new MSG waiting"};
    board.newsLines = {"The board moves to a new disk on Friday."};
    board.morePrompt = true;
    board.bulletinMenuPrompt = "View the BULLETIN MENU? [Y/N]";
    Caller caller({board});
    ASSERT_TRUE(caller.dialIn());
    std::map<std::string, int> given;
    ASSERT_TRUE(logIn(caller, loginAnswers, given));
    for (const auto& a : loginAnswers) {
        SCOPED_TRACE(a.pattern);
        EXPECT_EQ(given[a.pattern], a.pattern == "WAS NOT FOUND IN THE USER LIST" ? 0 : 1);
    }
    // The first empty line came before the prompt and is an empty first name.
    EXPECT_EQ(caller.modem.transcript("Alpha"),
              (std::vector<std::string>{"", "John Smith;secret", "", "Y", "01021965", "555-0000",
                                        "", "", "", "N", "Y"}));
}

// A board that pauses after its welcome reads nothing before its first
// prompt: what the caller typed into the pause is cleared, and the prompt
// comes once, when the pause is over.
TEST(SimBoard, LoginPauseClearsWhatCameBeforeThePrompt) {
    BoardConfig board = alpha();
    board.welcomeLines = {"Alpha BBS", "Since 1989"};
    board.loginPauseMs = 2000;
    Caller caller({board});
    ASSERT_TRUE(caller.dialIn());
    caller.send("\r");
    caller.run(1500);
    EXPECT_NE(caller.received.find("Since 1989\r\n"), std::string::npos);
    EXPECT_EQ(caller.received.find("FIRST NAME"), std::string::npos);
    ASSERT_TRUE(caller.waitFor("FIRST NAME? "));
    caller.send("John Smith;secret\r");
    ASSERT_TRUE(caller.waitFor("MAIN MENU", Caller::Match::menu));
    const std::string& got = caller.received;
    EXPECT_EQ(got.find("FIRST NAME"), got.rfind("FIRST NAME")) << got;
    EXPECT_EQ(caller.modem.transcript("Alpha"), std::vector<std::string>{"John Smith;secret"});
}

TEST(SimBoard, PasswordChecks) {
    struct Case {
        const char* what;
        BoardConfig board;
        std::vector<Answer> extra; // answers tried before the usual ones
        bool reachesMenu;
        int firstNamePrompts; // answered
    };
    auto with = [](auto change) {
        BoardConfig b = alpha();
        change(b);
        return b;
    };
    const std::vector<Case> cases{
        {"right password", alpha(), {}, true, 1},
        {"wrong password: three tries, then the line drops",
         with([](BoardConfig& b) { b.password = "OTHER"; }),
         {},
         false,
         3},
        {"refused once, then taken",
         with([](BoardConfig& b) { b.refusePasswordTimes = 1; }),
         {},
         true,
         2},
        {"always refused", with([](BoardConfig& b) { b.refusePassword = true; }), {}, false, 3},
        {"unknown name is offered again",
         with([](BoardConfig& b) { b.userName = "ANN LEE"; }),
         {},
         false,
         3},
        {"no password in the login line: asked for",
         alpha(),
         {{"FIRST NAME? ", "john smith", true}, {"PASSWORD: ", "secret", true}},
         true,
         1},
        {"wrong birth date drops the line",
         with([](BoardConfig& b) {
             b.dateForm = "MM-DD-YYYY";
             b.dateAnswer = "12311999";
         }),
         {},
         false,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Caller caller({c.board});
        ASSERT_TRUE(caller.dialIn());
        std::vector<Answer> answers = c.extra;
        answers.insert(answers.end(), loginAnswers.begin(), loginAnswers.end());
        std::map<std::string, int> given;
        EXPECT_EQ(logIn(caller, answers, given), c.reachesMenu);
        EXPECT_EQ(given["FIRST NAME? "], c.firstNamePrompts);
        EXPECT_EQ(caller.modem.online(), c.reachesMenu);
    }
}

// ---- a whole call -------------------------------------------------------

struct Step {
    std::vector<std::string> send; // raw bytes, typed ahead one after the other
    std::string target;            // waited for afterwards; empty: no wait
    Caller::Match how = Caller::Match::prompt;
    std::int64_t pauseMs = 0; // before the wait, without reading (a transfer running)
};
using Match = Caller::Match;

// Every job of a call, as an unattended caller types it on a board with
// line-oriented menus.
const std::vector<Step> lineModeCall{
    {{"\r"}, "FIRST NAME? "},
    {{"JOHN SMITH;SECRET\r"}, "MAIN MENU", Match::menu},
    {{"H\r", "E\r", "\r"}, "MAIN MENU", Match::menu},
    {{"B\r", " 3\r"}, "ENTER BULLETIN"},
    {{"\r"}, "MAIN MENU", Match::menu},
    {{"D\r"}, "ENTER DOOR"},
    {{"1\r"}, "TOMCAT MENU [D U R H G Q]:"},
    {{"UZ\r"}, "", Match::prompt, 4000},
    {{"DZ\r", "\r"}, "[Y/N/G]?"},
    {{"Y\r"}, "", Match::prompt, 4000},
    {{"Q\r"}, "MAIN MENU", Match::menu},
    {{"M\r"}, "MESSAGE MENU", Match::menu},
    {{"E\r", "Sysop\r", "Y\r", "Hello there\r", "First line\r", " \r", "\r", "S\r"},
     "SAVE TO WHICH FOLDER"},
    {{"B\r"}, "MESSAGE MENU", Match::menu},
    {{"R\r", "A\r", "\r"}, "MESSAGE MENU", Match::menu},
    {{"Q\r"}, "MAIN MENU", Match::menu},
    {{"F\r"}, "FILE MENU", Match::menu},
    {{"U\r"}, "SELECT:"},
    {{"Z\r", "NOTES.TXT\r", "GENERAL\r", "N\r", "My notes\r", "\r"}, "READY TO RECEIVE"},
    {{"\r", "\r"}, "FILE MENU", Match::menu, 4000},
    {{"D\r"}, "SELECT:"},
    {{"Z\r", "NEWS.TXT\r", "\r", "Y\r"}, "READY TO SEND"},
    {{"\r", "\r"}, "FILE MENU", Match::menu, 2000},
    {{"N\r", "\r"}, "FILE MENU", Match::menu},
    {{"Q\r"}, "MAIN MENU", Match::menu},
    {{"g;y\r"}, "NO C"},
};

// Runs the steps in order; returns how many steps found what they waited for.
std::size_t play(Caller& caller, const std::vector<Step>& steps) {
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        for (const auto& bytes : s.send)
            caller.send(bytes);
        caller.sleep(s.pauseMs);
        if (!s.target.empty() && !caller.waitFor(s.target, s.how)) return i;
    }
    return steps.size();
}

TEST(SimBoard, WholeCallWithEveryJob) {
    Caller caller({alpha()});
    std::vector<std::string> transferSeen; // what had arrived when each transfer began
    caller.modem.onTransfer = [&](const TransferRequest& r) {
        transferSeen.push_back(r.files.front().name);
        std::string tail = upperCase(caller.received.substr(caller.received.size() - 60));
        if (r.kind == TransferKind::fileUpload) {
            EXPECT_NE(tail.find("READY TO RECEIVE"), std::string::npos);
        }
        if (r.kind == TransferKind::fileDownload) {
            EXPECT_NE(tail.find("READY TO SEND"), std::string::npos);
        }
    };
    ASSERT_TRUE(caller.dialIn());
    ASSERT_EQ(play(caller, lineModeCall), lineModeCall.size());
    caller.run(2000);

    // Every line was read, in order, each a unit of its own.
    std::vector<std::string> sent;
    for (const auto& s : lineModeCall)
        for (const auto& bytes : s.send)
            sent.push_back(bytes.substr(0, bytes.size() - 1));
    EXPECT_EQ(caller.modem.transcript("Alpha"), sent);

    ASSERT_EQ(caller.modem.posted("Alpha").size(), 1u);
    const PostedMessage& m = caller.modem.posted("Alpha").front();
    EXPECT_EQ(m.to, "Sysop");
    EXPECT_EQ(m.subject, "Hello there");
    EXPECT_EQ(m.body, (std::vector<std::string>{"First line", " "}));
    EXPECT_EQ(m.folder, "B");

    const auto& transfers = caller.modem.transfers("Alpha");
    ASSERT_EQ(transfers.size(), 4u);
    EXPECT_EQ(transfers[0].kind, TransferKind::repPacket);
    EXPECT_EQ(transfers[1].kind, TransferKind::qwkPacket);
    EXPECT_EQ(transfers[2].kind, TransferKind::fileUpload);
    EXPECT_EQ(transfers[3].kind, TransferKind::fileDownload);
    EXPECT_EQ(transferSeen,
              (std::vector<std::string>{"ALPHA.REP", "ALPHA.QWK", "NOTES.TXT", "NEWS.TXT"}));
    EXPECT_FALSE(transfers[1].files.front().content.empty());

    // The bulletin typed ahead was shown; the good-bye ended the call.
    EXPECT_NE(caller.received.find("Bring your own diskettes."), std::string::npos);
    EXPECT_NE(caller.received.find("Goodbye!\r\n"), std::string::npos);
    EXPECT_TRUE(caller.received.ends_with("\r\nNO CARRIER\r\n"));
    EXPECT_FALSE(caller.modem.online());
    EXPECT_EQ(caller.modem.carrierDrops(), 1);
    caller.send("AT\r");
    EXPECT_EQ(caller.modem.toProgram(caller.now), "AT\r\r\nOK");
}

// The same call on a board with hot keys, typed by a caller that sends its
// set-up and log-off keys without CR; the door by its message-menu letter.
TEST(SimBoard, WholeCallOnHotKeys) {
    BoardConfig board = alpha();
    board.hotKeys = true;
    board.doorLetter = "M";
    std::vector<Step> steps{
        {{"\r"}, "FIRST NAME? "},
        {{"JOHN SMITH;SECRET\r"}, "MAIN MENU", Match::menu},
        {{"H", "E"}, "MAIN MENU", Match::menu},
        {{"M\r"}, "MESSAGE MENU", Match::menu},
        {{"M\r"}, "TOMCAT MENU [D U R H G Q]:"},
        {{"DZ\r", "\r"}, "[Y/N/G]?"},
        {{"Y\r"}, "", Match::prompt, 4000},
        {{"Q\r"}, "MAIN MENU", Match::menu},
        {{"M\r"}, "MESSAGE MENU", Match::menu},
        {{"E\r", "All\r", "Y\r", "Hi\r", "Text\r", "\r", "S\r"}, "SAVE TO WHICH FOLDER"},
        {{"C\r"}, "MESSAGE MENU", Match::menu},
        {{"R\r", "\r", "\r"}, "MESSAGE MENU", Match::menu},
        {{"Q\r"}, "MAIN MENU", Match::menu},
        {{"H\r", "Y\r", "Q", "g;y\r"}, "NO C"},
    };
    Caller caller({board});
    ASSERT_TRUE(caller.dialIn());
    ASSERT_EQ(play(caller, steps), steps.size());
    ASSERT_EQ(caller.modem.posted("Alpha").size(), 1u);
    EXPECT_EQ(caller.modem.posted("Alpha").front().folder, "C");
    EXPECT_EQ(caller.modem.posted("Alpha").front().body, std::vector<std::string>{"Text"});
    EXPECT_EQ(caller.modem.transfers("Alpha").size(), 1u);
}

// Commands typed ahead of every prompt at once are taken in order.
TEST(SimBoard, TypeAheadOfEveryPrompt) {
    Caller caller({alpha()});
    ASSERT_TRUE(caller.dialIn());
    caller.send("\rJOHN SMITH;SECRET\rH\rE\r\rB\r 2\r\rM\rR\r1\r\rQ\rg;y\r");
    caller.run(5000);
    EXPECT_NE(caller.received.find("Files are back online."), std::string::npos);
    EXPECT_NE(caller.received.find("Message 1 of 2"), std::string::npos);
    EXPECT_EQ(caller.received.find("Message 2 of 2"), std::string::npos);
    EXPECT_TRUE(caller.received.ends_with("Goodbye!\r\n\r\nNO CARRIER\r\n"));
    EXPECT_EQ(caller.modem.transcript("Alpha").size(), 14u);
}

// Where a board drops the carrier, the call ends there with NO CARRIER; what
// would have come next never does.
TEST(SimBoard, DropsTheCarrierAtTheNamedStage) {
    struct Case {
        DropStage stage;
        int visit;
        std::string neverShown; // upper case
    };
    const std::vector<Case> cases{
        {DropStage::firstNamePrompt, 1, "FIRST NAME"},
        {DropStage::mainMenu, 1, "MAIN MENU"},
        {DropStage::mainMenu, 3, "BULLETINS ON THIS BOARD"},
        {DropStage::bulletinText, 1, "BRING YOUR OWN DISKETTES."},
        {DropStage::doorList, 1, "ENTER DOOR"},
        {DropStage::doorMenu, 2, "ALPHA.QWK BY ZMODEM"},
        {DropStage::repTransfer, 1, "REPLY PACKET RECEIVED"},
        {DropStage::packetPrompt, 1, "[Y/N/G]?"},
        {DropStage::qwkTransfer, 1, "MAIL PACKET SENT"},
        {DropStage::messageMenu, 1, "MESSAGE MENU"},
        {DropStage::editor, 1, "ENTER YOUR TEXT"},
        {DropStage::folderPrompt, 1, "SAVE TO WHICH FOLDER"},
        {DropStage::messageReading, 1, "MESSAGE 2 OF 2"},
        {DropStage::fileMenu, 1, "FILE MENU"},
        {DropStage::uploadPrompts, 1, "SELECT:"},
        {DropStage::uploadTransfer, 1, "UPLOAD RECEIVED"},
        {DropStage::downloadPrompts, 1, "FILE TO DOWNLOAD"},
        {DropStage::downloadTransfer, 1, "DOWNLOAD COMPLETE"},
        {DropStage::newFileList, 1, "TOOLS.ZIP"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(dropStageName(c.stage)) + " " + std::to_string(c.visit));
        BoardConfig board = alpha();
        board.dropAt = c.stage;
        board.dropOnVisit = c.visit;
        Caller caller({board});
        ASSERT_TRUE(caller.dialIn());
        EXPECT_LT(play(caller, lineModeCall), lineModeCall.size());
        caller.run(2000);
        EXPECT_TRUE(caller.received.ends_with("\r\nNO CARRIER\r\n"));
        EXPECT_EQ(upperCase(caller.received).find(c.neverShown), std::string::npos);
        EXPECT_FALSE(caller.modem.online());
        EXPECT_EQ(caller.modem.carrierDrops(), 1);
        const auto& transfers = caller.modem.transfers("Alpha");
        bool transferStage =
            c.stage == DropStage::repTransfer || c.stage == DropStage::qwkTransfer ||
            c.stage == DropStage::uploadTransfer || c.stage == DropStage::downloadTransfer;
        EXPECT_EQ(!transfers.empty() && transfers.back().cutShort, transferStage);
    }
}

TEST(SimBoard, NeverShowsAMenu) {
    BoardConfig board = alpha();
    board.neverShowMenu = true;
    Caller caller({board});
    ASSERT_TRUE(caller.dialIn());
    ASSERT_EQ(play(caller, {{{"\r"}, "FIRST NAME? "}}), 1u);
    caller.send("JOHN SMITH;SECRET\r");
    EXPECT_FALSE(caller.waitFor("MAIN MENU", Match::menu));
    EXPECT_TRUE(caller.modem.online());
}

// The transcript rule on a board with hot keys: a key is a unit, the CR
// right after a key is none, any other CR is an empty unit, line prompts
// take lines, line feeds vanish.
TEST(SimBoard, TranscriptOnHotKeys) {
    BoardConfig board = alpha();
    board.hotKeys = true;
    Caller caller({board});
    ASSERT_TRUE(caller.dialIn());
    caller.send("\rJOHN SMITH;SECRET\r");
    ASSERT_TRUE(caller.waitFor("MAIN MENU", Match::menu));
    caller.send("HE\n");          // two keys at the main menu, a stray LF
    caller.send("F\r");           // the file menu; its CR goes with the key
    caller.send("\r");            // an empty unit: the menu again
    caller.send("X");             // unknown: the menu again
    caller.send("U\rZ\rA.ZIP\r"); // a key, a key, a line
    caller.run(3000);
    EXPECT_EQ(caller.modem.transcript("Alpha"),
              (std::vector<std::string>{"", "JOHN SMITH;SECRET", "H", "E", "F", "", "X", "U", "Z",
                                        "A.ZIP"}));
}

// Noise garbles what the board sends, the same way for the same seed.
TEST(SimBoard, LineNoiseIsSeeded) {
    auto session = [](double rate, std::uint32_t seed) {
        BoardConfig board = alpha();
        board.noiseRate = rate;
        board.noiseSeed = seed;
        Caller caller({board});
        caller.dialIn();
        caller.send("\rJOHN SMITH;SECRET\rB\r1\r\r");
        caller.run(3000);
        return caller.received;
    };
    std::string clean = session(0, 1);
    std::string noisy = session(0.05, 7);
    EXPECT_NE(noisy, clean);
    EXPECT_EQ(noisy, session(0.05, 7));
    EXPECT_NE(noisy, session(0.05, 8));
    // The modem's own words are not garbled: the connection was made.
    EXPECT_TRUE(noisy.starts_with(clean.substr(0, clean.find("CONNECT 2400") + 12)));
}

TEST(SimModem, UnknownBoardNamesAreRefused) {
    SimModem modem({alpha()});
    EXPECT_THROW(modem.transcript("Beta"), std::invalid_argument);
    EXPECT_THROW(modem.posted("alpha"), std::invalid_argument);
}

} // namespace
} // namespace nrover::sim
