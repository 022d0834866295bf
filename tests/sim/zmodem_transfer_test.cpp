#include "sim/zmodem_transfer.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

namespace nrover::sim {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every byte value, with a line's special ones among them.
std::string binaryContent(std::size_t size) {
    std::string content;
    std::mt19937 random(11);
    for (std::size_t i = 0; i < size; ++i)
        content += static_cast<char>(random() & 0xFF);
    return content + std::string("\r\0\xFF\xFF+++OO\r\n", 11);
}

// The caller's end of the line: a transfer program of its own, run in dir
// with the line as its standard input and output. Once it has ended, `after`
// goes out on the line, as the caller's next keys. With dropLastOO the
// sender's closing "OO" never reaches the line, as when a pty flushes it away.
class Caller {
public:
    Caller(const std::string& command, const fs::path& dir, std::string after, bool dropLastOO)
        : after_(std::move(after)), dropLastOO_(dropLastOO) {
        int line[2], program[2];
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, line);
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, program);
        boardEnd_ = line[0];
        lineEnd_ = line[1];
        relayEnd_ = program[0];
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(program[1], 0);
            ::dup2(program[1], 1);
            if (::chdir(dir.c_str()) != 0) ::_exit(126);
            ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(program[1]);
        relay_ = std::thread([this] { relay(); });
    }
    ~Caller() {
        stop_ = true;
        relay_.join();
        ::close(relayEnd_);
        ::close(lineEnd_);
    }
    // The board's end, for a CallerLine (which then owns it).
    int boardEnd() const { return boardEnd_; }
    // The program's exit status, once it has ended (-1 when it does not).
    int status() {
        auto deadline = Clock::now() + std::chrono::seconds(30);
        while (!ended_ && Clock::now() < deadline)
            ::poll(nullptr, 0, 20);
        return ended_ ? status_.load() : -1;
    }

private:
    void relay() {
        char buffer[8192];
        bool programOpen = true;
        while (!stop_) {
            if (!ended_) {
                int status = 0;
                if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                    ended_ = true;
                }
            }
            // Once the program has closed its end, only the line is watched.
            pollfd fds[2] = {{programOpen ? relayEnd_ : -1, POLLIN, 0}, {lineEnd_, POLLIN, 0}};
            int ready = ::poll(fds, 2, 20);
            if (ready <= 0) {
                if (ended_ && !after_.empty()) {
                    ::send(lineEnd_, after_.data(), after_.size(), MSG_NOSIGNAL);
                    after_.clear();
                }
                continue;
            }
            if (fds[0].revents & POLLIN) {
                ssize_t n = ::recv(relayEnd_, buffer, sizeof buffer, MSG_DONTWAIT);
                if (n == 0) programOpen = false;
                if (n > 0 && !(dropLastOO_ && std::string_view(buffer, n) == "OO"))
                    ::send(lineEnd_, buffer, static_cast<std::size_t>(n), MSG_NOSIGNAL);
            }
            if (fds[1].revents & POLLIN) {
                ssize_t n = ::recv(lineEnd_, buffer, sizeof buffer, MSG_DONTWAIT);
                if (n > 0) ::send(relayEnd_, buffer, static_cast<std::size_t>(n), MSG_NOSIGNAL);
            }
        }
        if (!ended_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    std::string after_;
    bool dropLastOO_;
    int boardEnd_ = -1;
    int lineEnd_ = -1;
    int relayEnd_ = -1;
    pid_t pid_ = -1;
    std::atomic<int> status_{-1};
    std::atomic<bool> ended_{false};
    std::atomic<bool> stop_{false};
    std::thread relay_;
};

class ZmodemTransferTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::system("command -v sz >/dev/null && command -v rz >/dev/null") != 0)
            GTEST_SKIP() << "lrzsz not installed";
        root = fs::temp_directory_path() / ("nrover-zmodem-" + std::to_string(::getpid()));
        fs::create_directories(root / "caller");
    }
    void TearDown() override { fs::remove_all(root); }

    fs::path root;
};

// The board's receive: the file arrives whole; the caller's keys after its
// sz has ended come back as the board's input, also when the sender's "OO"
// was lost on the way, and then without waiting for rz's timeouts.
TEST_F(ZmodemTransferTest, ReceiveKeepsTheCallersNextKeys) {
    const std::string content = binaryContent(50000);
    std::ofstream(root / "caller" / "ALPHA.REP", std::ios::binary) << content;
    for (bool lostOO : {false, true}) {
        SCOPED_TRACE(lostOO ? "OO lost" : "OO arrives");
        const fs::path into = root / (lostOO ? "lost" : "whole");
        Caller caller("sz -b -q ALPHA.REP", root / "caller", "DZ\r", lostOO);
        CallerLine line(caller.boardEnd(), false);
        TransferRequest request{"Alpha", TransferKind::repPacket, {{"ALPHA.REP", ""}}};
        auto start = Clock::now();
        TransferOutcome outcome = runZmodemTransfer(line, request, into.string());
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(8));
        EXPECT_EQ(outcome.status, 0);
        EXPECT_FALSE(outcome.cutShort);
        EXPECT_EQ(outcome.received, std::vector<std::string>{"ALPHA.REP"});
        EXPECT_TRUE(readFile(into / "ALPHA.REP") == content);
        EXPECT_EQ(caller.status(), 0);
        // The keys came while rz still read the line, or after it: then they
        // are still on the line.
        std::string next = outcome.unread;
        for (int i = 0; i < 100 && next.size() < 3; ++i) {
            ::poll(nullptr, 0, 10);
            next += line.receive();
        }
        EXPECT_EQ(next, "DZ\r");
    }
}

// The board's send: every offered file reaches the caller's rz byte for byte.
TEST_F(ZmodemTransferTest, SendOffersEveryFile) {
    const std::string qwk = binaryContent(70000);
    Caller caller("rz -b -q", root / "caller", "", false);
    CallerLine line(caller.boardEnd(), false);
    TransferRequest request{
        "Alpha", TransferKind::fileDownload, {{"NEWS.TXT", "news\r\n"}, {"ALPHA.QWK", qwk}}};
    TransferOutcome outcome = runZmodemTransfer(line, request, (root / "unused").string());
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(caller.status(), 0);
    EXPECT_EQ(readFile(root / "caller" / "NEWS.TXT"), "news\r\n");
    EXPECT_TRUE(readFile(root / "caller" / "ALPHA.QWK") == qwk);
}

// A transfer cut short stops in its middle, in either direction: the program
// is stopped and the file does not arrive whole.
TEST_F(ZmodemTransferTest, CutShortStopsInTheMiddle) {
    const std::string content = binaryContent(40000);
    std::ofstream(root / "caller" / "UP.ZIP", std::ios::binary) << content;
    {
        Caller caller("sz -b -q UP.ZIP", root / "caller", "", false);
        CallerLine line(caller.boardEnd(), false);
        TransferRequest request{"Alpha", TransferKind::fileUpload, {{"UP.ZIP", ""}}, true};
        TransferOutcome outcome = runZmodemTransfer(line, request, (root / "cut").string());
        EXPECT_TRUE(outcome.cutShort);
        EXPECT_NE(readFile(root / "cut" / "UP.ZIP"), content);
    }
    {
        Caller caller("rz -b -q", root / "caller", "", false);
        CallerLine line(caller.boardEnd(), false);
        TransferRequest request{"Alpha", TransferKind::qwkPacket, {{"ALPHA.QWK", content}}, true};
        TransferOutcome outcome = runZmodemTransfer(line, request, (root / "unused").string());
        EXPECT_TRUE(outcome.cutShort);
        line.hangUp(); // the carrier goes, and the caller's rz gives up
        EXPECT_NE(readFile(root / "caller" / "ALPHA.QWK"), content);
    }
}

} // namespace
} // namespace nrover::sim
