#include "platform/posix_command_runner.h"

#include "platform/posix_serial.h"
#include "platform/program_error.h"
#include "platform/scratch_dir.h"

#include "support/fd_read.h"
#include <fcntl.h>

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace nrover {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

std::int64_t msSince(steady_clock::time_point start) {
    return std::chrono::duration_cast<milliseconds>(steady_clock::now() - start).count();
}

// Gone, or a zombie of someone else's: no longer running.
bool processEnded(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string pidText, name, state;
    if (!(stat >> pidText >> name >> state)) return true;
    return state == "Z" || state == "X";
}

TEST(PosixCommandRunner, ReturnsTheExitStatus) {
    PosixCommandRunner runner;
    struct Case {
        const char* command;
        int status;
    };
    const Case cases[] = {
        {"true", 0},
        {"exit 3", 3},
        {"kill -KILL $$", 128 + SIGKILL}, // killed: 128 + signal
        {"kill -TERM $$", 128 + SIGTERM},
        {"/nonexistent/program", 127},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(runner.run(c.command, nullptr), c.status);
        EXPECT_EQ(PosixCommandRunner::currentChildPid(), 0);
    }
}

TEST(PosixCommandRunner, ChildGetsNoDescriptorOfOurs) {
    // Opened without close-on-exec, as a careless library might.
    int leaky = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leaky, 3);
    PosixCommandRunner runner;
    std::string check = "[ ! -e /proc/$$/fd/" + std::to_string(leaky) + " ]";
    EXPECT_EQ(runner.run(check, nullptr), 0);
    ::close(leaky);
}

// A transfer program talks to the board through its stdin and stdout, which
// must be the line itself, blocking, while it runs.
class RunnerOnPtyTest : public ::testing::Test {
protected:
    void SetUp() override {
        char name[256];
        int slave = -1;
        ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
        ::close(slave);
        if (const char* old = std::getenv("NROVER_COM1")) oldCom1 = old;
        ::setenv("NROVER_COM1", name, 1);
        port.open("COM1:2400,N,8,1");
    }
    void TearDown() override {
        port.close();
        ::close(master);
        if (oldCom1.empty())
            ::unsetenv("NROVER_COM1");
        else
            ::setenv("NROVER_COM1", oldCom1.c_str(), 1);
    }
    std::string readMaster(std::size_t count) { return test::readUpTo(master, count); }

    int master = -1;
    std::string oldCom1;
    PosixSerialPort port;
    PosixCommandRunner runner;
};

TEST_F(RunnerOnPtyTest, ChildReadsAndWritesTheLine) {
    EXPECT_EQ(runner.run("printf hi", &port), 0);
    EXPECT_EQ(readMaster(2), "hi");

    // The board answers only after the child has started reading: on a
    // non-blocking line head would fail at once instead of waiting.
    std::thread board([this] {
        std::this_thread::sleep_for(milliseconds(200));
        ASSERT_EQ(::write(master, "abc", 3), 3);
    });
    EXPECT_EQ(runner.run("head -c 3 | tr a-z A-Z; echo oops >&2", &port), 0);
    board.join();
    EXPECT_EQ(readMaster(3), "ABC");

    // Afterwards the line is ours again, non-blocking.
    EXPECT_EQ(::fcntl(port.readinessFd(), F_GETFL) & O_NONBLOCK, O_NONBLOCK);
    ASSERT_EQ(::write(master, "OK\r", 3), 3);
    for (int i = 0; i < 100 && port.available() < 3; ++i)
        std::this_thread::sleep_for(milliseconds(10));
    EXPECT_EQ(port.read(3), "OK\r");
}

// A termination request passed on while a transfer runs ends the command
// itself, not only the shell around it.
TEST(PosixCommandRunner, TerminateChildEndsTheWholeCommand) {
    test::ScratchDir dir;
    PosixCommandRunner runner;
    std::thread terminator([] {
        for (int i = 0; i < 500 && PosixCommandRunner::currentChildPid() == 0; ++i)
            std::this_thread::sleep_for(milliseconds(10));
        std::this_thread::sleep_for(milliseconds(200));
        PosixCommandRunner::terminateChild(SIGTERM);
    });
    auto start = steady_clock::now();
    int status = runner.run("sleep 30 & echo $! >sleeper.pid; wait", nullptr);
    terminator.join();
    EXPECT_EQ(status, 128 + SIGTERM);
    EXPECT_LT(msSince(start), 5000);
    pid_t sleeper = std::stoi(test::ScratchDir::content("sleeper.pid"));
    for (int i = 0; i < 100 && !processEnded(sleeper); ++i)
        std::this_thread::sleep_for(milliseconds(10));
    EXPECT_TRUE(processEnded(sleeper));
}

// A line whose servicing fails while the command runs: the command is
// killed and reaped, the line handed back, and the failure passed up.
TEST(PosixCommandRunner, FailingLineKillsAndReapsTheCommand) {
    struct BrokenLine : SerialPort {
        void open(const std::string&) override {}
        void close() override {}
        bool isOpen() const override { return true; }
        void send(std::string_view) override {}
        std::size_t available() override { return 0; }
        std::string read(std::size_t) override { return {}; }
        int beginChild() override { return -1; }
        void serviceChild(int) override {
            child = PosixCommandRunner::currentChildPid();
            throw ProgramError(errDeviceIo, siteSerialRead, "relay failed");
        }
        void endChild() override { ++ended; }
        pid_t child = 0;
        int ended = 0;
    } line;
    PosixCommandRunner runner;
    auto start = steady_clock::now();
    EXPECT_THROW(runner.run("sleep 30", &line), ProgramError);
    EXPECT_LT(msSince(start), 5000);
    EXPECT_EQ(line.ended, 1);
    EXPECT_EQ(PosixCommandRunner::currentChildPid(), 0);
    ASSERT_GT(line.child, 0);
    int status = 0;
    EXPECT_EQ(::waitpid(line.child, &status, WNOHANG), -1); // already reaped
    EXPECT_EQ(errno, ECHILD);
}

// A stopped command is asked to end, then made to: a command that ignores
// SIGTERM is killed a few seconds later. What it started in its group goes
// with it. A command that has ended is not stopped any more.
TEST(PosixCommandRunner, StopEndsTheCommandsGroup) {
    test::ScratchDir dir;
    PosixCommandRunner runner;
    struct Case {
        const char* command;
        int status;
        std::int64_t atLeastMs, atMostMs;
    };
    const Case cases[] = {
        {"sleep 30 & echo $! >sleeper.pid; wait", 128 + SIGTERM, 200, 2500},
        {"trap '' TERM; sleep 30 & echo $! >sleeper.pid; wait; wait", 128 + SIGKILL, 3000, 6000},
        {"echo $$ >sleeper.pid; exit 0", 0, 0, 2000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        auto start = steady_clock::now();
        auto command = runner.start(c.command, nullptr, {});
        bool stopped = false;
        for (;;) {
            command->service();
            if (command->ended()) break;
            if (!stopped && msSince(start) >= 200) {
                command->stop();
                stopped = true;
            }
            pollfd ready{command->readinessFd(), POLLIN, 0};
            ::poll(&ready, 1, 10);
        }
        EXPECT_EQ(command->finish(), c.status);
        EXPECT_GE(msSince(start), c.atLeastMs);
        EXPECT_LT(msSince(start), c.atMostMs);
        pid_t sleeper = std::stoi(test::ScratchDir::content("sleeper.pid"));
        for (int i = 0; i < 100 && !processEnded(sleeper); ++i)
            std::this_thread::sleep_for(milliseconds(10));
        EXPECT_TRUE(processEnded(sleeper));
    }
}

// Waiting costs nothing: while the command runs its descriptor stays quiet
// and nothing is due, and the descriptor turns readable when it writes on
// its standard error and when it ends.
TEST(PosixCommandRunner, EndAndErrorOutputAreSeenOnTheDescriptor) {
    PosixCommandRunner runner;
    auto command = runner.start("sleep 0.3; echo said >&2; sleep 0.3", nullptr, {});
    ASSERT_GE(command->readinessFd(), 0);
    EXPECT_EQ(command->dueAtMs(), -1);
    pollfd ready{command->readinessFd(), POLLIN, 0};
    auto start = steady_clock::now();
    ASSERT_EQ(::poll(&ready, 1, 5000), 1);
    EXPECT_GE(msSince(start), 250) << "readable before there was anything";
    command->service();
    EXPECT_FALSE(command->ended());
    EXPECT_EQ(command->errorLines(), std::vector<std::string>{"said"});
    // The end of the error pipe may come a moment before the end itself.
    int wakes = 0;
    while (!command->ended() && wakes < 10) {
        ASSERT_EQ(::poll(&ready, 1, 5000), 1);
        ++wakes;
        command->service();
    }
    EXPECT_GE(msSince(start), 550);
    EXPECT_LE(wakes, 3);
    EXPECT_EQ(command->finish(), 0);
    EXPECT_EQ(PosixCommandRunner::currentChildPid(), 0);
}

// What the command writes on its standard error never reaches ours (the
// terminal, or a cron log); its last lines are kept without the progress
// it overwrote.
TEST(PosixCommandRunner, StandardErrorIsTakenNotPassedOn) {
    test::ScratchDir dir;
    const int saved = ::dup(STDERR_FILENO);
    const int file = ::open("our-stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    ::dup2(file, STDERR_FILENO);
    PosixCommandRunner runner;
    auto command = runner.start(
        "printf 'rz waiting\\nBytes 1024\\rBytes 2048\\rRetry 0: TIMEOUT\\r\\n' >&2; exit 1",
        nullptr, {});
    while (!command->ended()) {
        pollfd ready{command->readinessFd(), POLLIN, 0};
        ::poll(&ready, 1, 100);
        command->service();
    }
    const int status = command->finish();
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    ::close(file);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(command->errorLines(), (std::vector<std::string>{"rz waiting", "Retry 0: TIMEOUT"}));
    EXPECT_EQ(test::ScratchDir::content("our-stderr.txt"), "");
}

// Once a termination is requested no command starts, and one running is
// ended: asked with SIGTERM, made to with SIGKILL when it ignores that. The
// flag alone does it here (the signal handler that passes the signal on is
// not installed), as when the signal reached us before the command existed;
// the stop's descriptor wakes the wait.
TEST(PosixCommandRunner, TerminationRequestStartsNoCommandAndEndsARunningOne) {
    test::ScratchDir dir;
    struct Case {
        const char* command;
        bool stopFirst;
        int status;
        std::int64_t atLeastMs, atMostMs;
    };
    const Case cases[] = {
        {"echo ran >ran.txt", true, 128 + SIGTERM, 0, 500},
        {"echo ran >ran.txt; sleep 30 & echo $! >sleeper.pid; wait", false, 128 + SIGTERM, 200,
         2500},
        {"echo ran >ran.txt; trap '' TERM; sleep 30 & echo $! >sleeper.pid; wait; wait", false,
         128 + SIGKILL, 3000, 6000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        std::filesystem::remove("ran.txt");
        std::filesystem::remove("sleeper.pid");
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        std::atomic<bool> stop{false};
        auto requestStop = [&] {
            stop = true;
            ASSERT_EQ(::write(fds[1], "x", 1), 1);
        };
        if (c.stopFirst) requestStop();
        PosixCommandRunner runner(StopSignal{&stop, fds[0]});
        std::thread requester([&] {
            if (c.stopFirst) return;
            for (int i = 0; i < 500 && !std::filesystem::exists("sleeper.pid"); ++i)
                std::this_thread::sleep_for(milliseconds(10));
            std::this_thread::sleep_for(milliseconds(200));
            requestStop();
        });
        auto start = steady_clock::now();
        EXPECT_EQ(runner.run(c.command, nullptr), c.status);
        requester.join();
        EXPECT_GE(msSince(start), c.atLeastMs);
        EXPECT_LT(msSince(start), c.atMostMs);
        EXPECT_EQ(std::filesystem::exists("ran.txt"), !c.stopFirst);
        ::close(fds[0]);
        ::close(fds[1]);
        if (c.stopFirst) continue;
        pid_t sleeper = std::stoi(test::ScratchDir::content("sleeper.pid"));
        for (int i = 0; i < 100 && !processEnded(sleeper); ++i)
            std::this_thread::sleep_for(milliseconds(10));
        EXPECT_TRUE(processEnded(sleeper));
    }
}

// The command runs in the folder it is given, reached without following a
// link; one that cannot be entered is an error, and nothing runs.
TEST(PosixCommandRunner, RunsInItsFolder) {
    test::ScratchDir dir;
    PosixCommandRunner runner;
    std::filesystem::create_directory("inbox");
    std::filesystem::create_directory_symlink("inbox", "linked");
    CommandOptions options;
    options.directory = "inbox";
    EXPECT_EQ(runner.run("echo here > arrived", nullptr, options), 0);
    EXPECT_EQ(test::ScratchDir::content("inbox/arrived"), "here\n");
    EXPECT_FALSE(std::filesystem::exists("arrived"));
    for (const char* folder : {"linked", "missing"}) {
        SCOPED_TRACE(folder);
        options.directory = folder;
        EXPECT_THROW(runner.run("echo ran > ran", nullptr, options), ProgramError);
        EXPECT_FALSE(std::filesystem::exists("ran"));
        EXPECT_FALSE(std::filesystem::exists("inbox/ran"));
    }
}

// Two transfers at once (two lines of a session): a termination signal
// passed on reaches both, and each is forgotten when it is finished.
TEST(PosixCommandRunner, TerminateChildReachesEveryRunningCommand) {
    test::ScratchDir dir;
    PosixCommandRunner first, second;
    auto one = first.start("sleep 30", nullptr, {});
    auto two = second.start("sleep 30", nullptr, {});
    PosixCommandRunner::terminateChild(SIGTERM);
    for (auto* command : {one.get(), two.get()}) {
        for (int i = 0; i < 500 && !command->ended(); ++i)
            std::this_thread::sleep_for(milliseconds(10));
        ASSERT_TRUE(command->ended());
        EXPECT_EQ(command->finish(), 128 + SIGTERM);
    }
    EXPECT_EQ(PosixCommandRunner::currentChildPid(), 0);
}

} // namespace
} // namespace nrover
