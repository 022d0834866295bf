#include "sim/terminal_questions.h"

#include "session/board_screen.h"
#include "sim/caller_line.h"
#include "vmodem/telnet_link.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <memory>

namespace nrover::sim {
namespace {

using namespace std::string_literals;

constexpr int waitMs = 3000;

// The board's end of a call on one end of a socket pair, the caller's
// bytes on the other, and a clock of our own.
class Call {
public:
    Call(bool askTerminal, bool askCursor) {
        int fds[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        caller_ = fds[1];
        ::fcntl(caller_, F_SETFL, O_NONBLOCK);
        BoardConfig config;
        config.askTerminal = askTerminal;
        config.askCursor = askCursor;
        config.askWaitMs = waitMs;
        line_ = std::make_unique<CallerLine>(fds[0], true);
        questions_ = std::make_unique<TerminalQuestions>(config, *line_, now);
    }
    ~Call() { ::close(caller_); }

    // The board takes what came and says what it has to; true once ready.
    bool boardTurn() {
        questions_->heard(line_->receive());
        const bool ready = questions_->ready(now);
        line_->flush();
        return ready;
    }
    // What the board has sent since the last look.
    std::string fromBoard() {
        std::string got;
        char buffer[4096];
        for (ssize_t n; (n = ::read(caller_, buffer, sizeof buffer)) > 0;)
            got.append(buffer, static_cast<std::size_t>(n));
        sentByBoard += got;
        return got;
    }
    void toBoard(std::string_view bytes) {
        ASSERT_EQ(::write(caller_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        sentByCaller += bytes;
    }
    // Turns until neither side has more to say; the caller answers through
    // reply. Returns whether the board is ready.
    bool talk(const std::function<std::string(std::string_view)>& reply) {
        bool ready = boardTurn();
        for (std::string said = fromBoard(); !said.empty(); said = fromBoard()) {
            toBoard(reply(said));
            ready = boardTurn();
        }
        return ready;
    }

    TerminalQuestions& questions() { return *questions_; }

    std::int64_t now = 1000000;
    std::string sentByBoard;
    std::string sentByCaller;

private:
    int caller_ = -1;
    std::unique_ptr<CallerLine> line_;
    std::unique_ptr<TerminalQuestions> questions_;
};

const std::string boardOffers = "\xFF\xFB\x00\xFF\xFD\x00\xFF\xFB\x03\xFF\xFD\x03"s;
const std::string boardQuestions = "\xFF\xFB\x01\xFF\xFD\x18\xFF\xFD\x1F\xFF\xFD\x27";
const std::string typeSend = "\xFF\xFA\x18\x01\xFF\xF0";
const std::string cursorQuestion = "\x1b[255;255H\x1b[6n";

// The program's own end: its telnet layer and its model of the board's
// screen, which answers the cursor question. The board's questions are
// answered at once, byte for byte, and the board needs no wait.
TEST(TerminalQuestions, TheProgramsTerminalAnswersEveryQuestion) {
    Call call(true, true);
    TelnetLink terminal;
    BoardScreen screen;
    terminal.start();
    call.toBoard(terminal.takeOutgoing());
    ASSERT_TRUE(call.talk([&](std::string_view said) {
        std::string data;
        terminal.receive(said, data);
        screen.feed(data);
        terminal.send(screen.takeAnswers());
        return terminal.takeOutgoing();
    }));

    EXPECT_EQ(call.sentByBoard, boardOffers + boardQuestions + typeSend + cursorQuestion + "\r");
    const std::string answers = "\xFF\xFD\x01"s +                                     // DO ECHO
                                "\xFF\xFB\x18"s +                                     // WILL TTYPE
                                "\xFF\xFB\x1F\xFF\xFA\x1F\x00\x50\x00\x19\xFF\xF0"s + // 80x25
                                "\xFF\xFC\x27"s +                      // WONT NEW-ENVIRON
                                "\xFF\xFA\x18\x00"s + "ANSI\xFF\xF0" + // IS ANSI
                                "\x1b[25;80R";
    EXPECT_EQ(call.sentByCaller, boardOffers + answers);
    EXPECT_EQ(call.questions().record(),
              (std::vector<std::string>{
                  "terminal: type ANSI", "terminal: window 80x25", "terminal: cursor 25;80",
                  "terminal: heard \\xFF\\xFB\\x00\\xFF\\xFD\\x00\\xFF\\xFB\\x03\\xFF\\xFD\\x03"
                  "\\xFF\\xFD\\x01\\xFF\\xFB\\x18\\xFF\\xFB\\x1F\\xFF\\xFA\\x1F\\x00P\\x00\\x19"
                  "\\xFF\\xF0\\xFF\\xFC'\\xFF\\xFA\\x18\\x00ANSI\\xFF\\xF0\\x1B[25;80R"}));
    EXPECT_EQ(call.questions().takeTyped(), "");
}

// Callers that refuse, stay silent or answer only in part: the board waits
// for what it may still get, the wait of each question at most, and notes
// what it got.
TEST(TerminalQuestions, WaitsOnlyForAnswersThatMayStillCome) {
    struct Row {
        const char* what;
        bool askTerminal, askCursor;
        std::string callerSays; // once, after the board's opening
        int waits;              // how many waits pass before the first screen
        std::vector<std::string> record;
        std::string typed = "";
        int waitLength = waitMs;
    };
    const std::string agreeBinary = "\xFF\xFD\x00\xFF\xFB\x00"s;
    const std::string nawsOf255x25 = "\xFF\xFB\x1F\xFF\xFA\x1F\x00\xFF\xFF\x00\x19\xFF\xF0"s;
    const std::vector<Row> rows{
        {"refuses both",
         true,
         false,
         "\xFF\xFC\x18\xFF\xFC\x1F",
         0,
         {"terminal: type refused", "terminal: window refused",
          "terminal: heard \\xFF\\xFC\\x18\\xFF\\xFC\\x1F"}},
        {"silent",
         true,
         true,
         "",
         2,
         {"terminal: type no answer", "terminal: window no answer", "terminal: cursor no answer",
          "terminal: heard "}},
        {"agrees to tell its type but never does; window with an IAC byte",
         true,
         false,
         "\xFF\xFB\x18" + nawsOf255x25,
         1,
         {"terminal: type no answer", "terminal: window 255x25",
          "terminal: heard \\xFF\\xFB\\x18\\xFF\\xFB\\x1F\\xFF\\xFA\\x1F\\x00\\xFF\\xFF\\x00\\x19"
          "\\xFF\\xF0"}},
        {"cursor report amid typing",
         false,
         true,
         agreeBinary + "a\x1b[12;40Rb",
         0,
         {"terminal: cursor 12;40", "terminal: heard \\xFF\\xFD\\x00\\xFF\\xFB\\x00a\\x1B[12;40Rb"},
         "ab"},
        {"no questions", false, false, agreeBinary, 0, {}},
        // without questions a second for the BINARY offers' answers
        {"no questions, no agreement", false, false, "", 1, {}, "", 1000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Call call(row.askTerminal, row.askCursor);
        bool ready = call.talk([&, once = true](std::string_view) mutable {
            return std::exchange(once, false) ? row.callerSays : std::string();
        });
        for (int wait = 0; wait < row.waits; ++wait) {
            EXPECT_FALSE(ready);
            call.now += row.waitLength - 1;
            EXPECT_FALSE(call.talk([](std::string_view) { return std::string(); }));
            call.now += 1;
            ready = call.talk([](std::string_view) { return std::string(); });
        }
        EXPECT_TRUE(ready);
        EXPECT_EQ(call.questions().record(), row.record);
        EXPECT_EQ(call.questions().takeTyped(), row.typed);
    }
}

} // namespace
} // namespace nrover::sim
