/*
 * Runs serveStdioCall over real descriptors: the board takes one end of a socket pair on the
 * test's own thread, while a second thread plays the caller on the other end. Both calls share the
 * calls directory, so the second must end up in Alpha-2.transcript rather than reuse Alpha-1. A
 * plain pipe in place of the socket must raise an exception.
 */
#include "sim/stdio_board.h"

#include "platform/scratch_dir.h"
#include "support/fd_read.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace nrover::sim {
namespace {

BoardConfig alpha() {
    return parseBoardConfigs("name = Alpha\npassword = ALPHA\nwelcome = Hello from Alpha\n").at(0);
}

std::string lastLine(const std::string& path) {
    std::ifstream in(path);
    std::string line, last;
    while (std::getline(in, line))
        last = line;
    return last;
}

// Each call is a process of its own behind a server: the records of calls
// that follow one another must not overwrite each other.
TEST(StdioBoard, CallsOneAfterAnotherKeepTheirRecords) {
    test::ScratchDir dir;
    std::filesystem::create_directory("calls");
    // Nothing is written to this pipe and both ends stay open through the loop, so only the
    // hang-up ends a call.
    int stop[2];
    ASSERT_EQ(::pipe(stop), 0);
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        int line[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, line), 0);
        std::ostringstream log;
        std::string greeting;
        // Closing line[1] is the hang-up; greeting may be read only after the join.
        std::thread caller([&] {
            greeting = test::readUpTo(line[1], 4096);
            ::close(line[1]);
        });
        std::string how = serveStdioCall(alpha(), line[0], "calls", stop[0], log);
        caller.join();
        ::close(line[0]);
        EXPECT_NE(greeting.find("Hello from Alpha"), std::string::npos);
        EXPECT_EQ(how, "the caller hung up");
        EXPECT_EQ(lastLine("calls/Alpha-" + std::to_string(n) + ".transcript"),
                  "ended: the caller hung up");
    }
    ::close(stop[0]);
    ::close(stop[1]);
}

TEST(StdioBoard, APipeIsNoLine) {
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    std::ostringstream log;
    EXPECT_THROW(serveStdioCall(alpha(), pipeFds[0], ".", -1, log), std::runtime_error);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
}

} // namespace
} // namespace nrover::sim
