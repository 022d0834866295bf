// nrover-board: the simulated boards as a program of their own, for the demo
// and the end-to-end tests. It serves the boards of a config file (the
// "key = value" format of sim/board_config.h) either over telnet on loopback
// ports or behind a Hayes modem on a pty, and leaves a transcript of every
// call in the call directory.
//
//   nrover-board --telnet [PORT] [--calls DIR] [--stamps FILE] CONFIG
//   nrover-board --pty [--calls DIR] CONFIG
//   nrover-board --stdio [--calls DIR] CONFIG NAME
//   nrover-board --help
//
// --telnet serves each board on a port of 127.0.0.1 of its own. Without PORT
// the port is the one in the board's phone (127.0.0.1:2323, localhost:2323 or
// :2323), the very dial string the program's virtual modem is given; with
// PORT the boards take PORT, PORT+1, ... in config order, and PORT 0 lets the
// system choose free ones. Once listening it prints a line per board, its name
// and 127.0.0.1:port.
//
// --stamps writes the time of each exchange into FILE, for measuring how fast
// the caller answers (the format is in telnet_boards.h).
//
// --pty opens a pseudo-terminal with the modem on its master side and prints
// the slave's path as its first line; the program uses it as its serial device
// (NROVER_COM1=/dev/pts/N) and the dial string chooses the board by its phone.
//
// --stdio serves the one board NAME on standard input and output, for a server
// that has the line already: inetd, telnetd in place of login, sshd's forced
// command. Standard input is the line (a socket or a terminal, also written
// to); what the tool itself has to say goes to DIR/nrover-board.log instead of
// standard error, which may be that very line. It ends with the call.
//
// It runs until SIGTERM, SIGINT or SIGHUP, then ends the calls still up.
#include "sim/board_config.h"
#include "sim/pty_boards.h"
#include "sim/stdio_board.h"
#include "sim/telnet_boards.h"
#include "sim/tool_texts.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// After "usage: " on a bad command line, after "Usage: " in the help.
constexpr const char* usageLines =
    "nrover-board --telnet [PORT] [--calls DIR] [--stamps FILE] CONFIG\n"
    "       nrover-board --pty [--calls DIR] CONFIG\n"
    "       nrover-board --stdio [--calls DIR] CONFIG NAME\n";
constexpr const char* helpText =
    "       nrover-board --help\n"
    "\n"
    "Serves the simulated bulletin boards of CONFIG, for nrover's demo and tests.\n"
    "\n"
    "  --telnet [PORT]  each board on a port of 127.0.0.1 of its own: the port of\n"
    "                   its phone (127.0.0.1:2323), or PORT, PORT+1, ... in the\n"
    "                   order of CONFIG (0: free ports); prints NAME 127.0.0.1:PORT\n"
    "  --pty            a Hayes modem on a pseudo-terminal whose path it prints\n"
    "                   (/dev/pts/N); the number dialled chooses the board\n"
    "  --stdio          board NAME on standard input and output, for inetd,\n"
    "                   telnetd -E or sshd's ForceCommand; its own messages go to\n"
    "                   DIR/nrover-board.log\n"
    "  --calls DIR      where each call leaves BOARD-N.transcript and the files\n"
    "                   received in BOARD-N/ (default: the current directory)\n"
    "  --stamps FILE    the time of each exchange, with --telnet\n"
    "  -h, --help       this text\n"
    "\n"
    "CONFIG holds key = value lines, and name = NAME starts each board; the keys\n"
    "are in nrover-board(1). Over --telnet a board with ask_terminal = yes asks\n"
    "the caller's terminal type and window size before its first screen, with\n"
    "ask_cursor = yes where its cursor is (ESC[6n), and waits ask_wait_ms (3000)\n"
    "at most for each answer. It serves until SIGTERM, SIGINT or SIGHUP (--stdio:\n"
    "until the call ends). Exit status: 0 when stopped, 1 on an error, 2 for a\n"
    "command line it does not take.\n";
constexpr const char* stdioLogName = "nrover-board.log";
constexpr const char* loopbackHost = "127.0.0.1";
constexpr int exitFailure = 1;
constexpr int exitUsage = 2;

int stopPipe[2] = {-1, -1};

void onStopSignal(int) {
    char byte = 1;
    ssize_t ignored = ::write(stopPipe[1], &byte, 1);
    (void)ignored;
}

void installStopSignals() {
    if (::pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) < 0)
        throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(errno));
    struct sigaction stop {};
    stop.sa_handler = onStopSignal;
    sigemptyset(&stop.sa_mask);
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &stop, nullptr);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, nullptr);
}

struct Options {
    enum class Mode { none, telnet, pty, stdio, help } mode = Mode::none;
    std::optional<int> basePort;
    std::string callDir = ".";
    std::string stampFile;
    std::string config;
    std::string board; // --stdio
};

std::optional<int> portNumber(const std::string& text) {
    if (text.empty() || text.size() > 5 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    int port = std::stoi(text);
    if (port > 65535) return std::nullopt;
    return port;
}

Options parseOptions(int argc, char** argv) {
    Options o;
    std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            o.mode = Options::Mode::help;
            return o;
        }
        if (a == "--telnet") {
            o.mode = Options::Mode::telnet;
            if (i + 1 < args.size() && portNumber(args[i + 1])) o.basePort = portNumber(args[++i]);
        } else if (a == "--pty") {
            o.mode = Options::Mode::pty;
        } else if (a == "--stdio") {
            o.mode = Options::Mode::stdio;
        } else if (a == "--calls" && i + 1 < args.size()) {
            o.callDir = args[++i];
        } else if (a == "--stamps" && i + 1 < args.size()) {
            o.stampFile = args[++i];
        } else if (!a.empty() && a[0] != '-' && o.config.empty()) {
            o.config = a;
        } else if (!a.empty() && a[0] != '-' && o.mode == Options::Mode::stdio && o.board.empty()) {
            o.board = a;
        } else {
            throw std::invalid_argument("unexpected argument: " + a);
        }
    }
    if (o.mode == Options::Mode::none || o.config.empty())
        throw std::invalid_argument("say --telnet, --pty or --stdio, and the config file");
    if (o.mode == Options::Mode::stdio && o.board.empty())
        throw std::invalid_argument("--stdio needs the name of the board to serve");
    if (!o.stampFile.empty() && o.mode != Options::Mode::telnet)
        throw std::invalid_argument("--stamps goes with --telnet");
    return o;
}

// The port of a loopback phone "127.0.0.1:2323", "localhost:2323" or ":2323".
int portFromPhone(const nrover::sim::BoardConfig& board) {
    const std::string& phone = board.phone;
    auto colon = phone.rfind(':');
    std::string host = colon == std::string::npos ? "" : phone.substr(0, colon);
    std::optional<int> port =
        colon == std::string::npos ? std::nullopt : portNumber(phone.substr(colon + 1));
    if (!port || (host != "" && host != loopbackHost && host != "localhost"))
        throw std::invalid_argument(board.name + ": the phone " + phone +
                                    " is no loopback host:port; give --telnet a port");
    return *port;
}

int serveTelnet(const Options& o, std::vector<nrover::sim::BoardConfig> boards) {
    std::vector<int> ports;
    for (std::size_t i = 0; i < boards.size(); ++i) {
        if (!o.basePort)
            ports.push_back(portFromPhone(boards[i]));
        else
            ports.push_back(*o.basePort == 0 ? 0 : *o.basePort + static_cast<int>(i));
    }
    nrover::sim::TelnetBoards server(std::move(boards), ports, o.callDir, std::cerr);
    std::ofstream stamps;
    if (!o.stampFile.empty()) {
        stamps.open(o.stampFile, std::ios::trunc);
        if (!stamps) throw std::runtime_error("cannot write " + o.stampFile);
        server.stampTo(stamps);
    }
    std::string listing;
    for (const auto& [name, port] : server.ports())
        listing += name + " " + loopbackHost + ":" + std::to_string(port) + "\n";
    std::fputs(listing.c_str(), stdout);
    std::fflush(stdout);
    server.serve(stopPipe[0]);
    return 0;
}

int servePty(const Options& o, std::vector<nrover::sim::BoardConfig> boards) {
    nrover::sim::PtyBoards server(std::move(boards), o.callDir, std::cerr);
    std::printf("%s\n", server.slavePath().c_str());
    std::fflush(stdout);
    server.serve(stopPipe[0]);
    return 0;
}

int serveStdio(const Options& o, std::vector<nrover::sim::BoardConfig> boards) {
    auto board = std::find_if(boards.begin(), boards.end(),
                              [&](const auto& b) { return b.name == o.board; });
    if (board == boards.end())
        throw std::invalid_argument("no board " + o.board + " in " + o.config);
    nrover::sim::requireLine(STDIN_FILENO);
    std::string logPath = (std::filesystem::path(o.callDir) / stdioLogName).string();
    int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (log < 0 || ::dup2(log, STDERR_FILENO) < 0)
        throw std::runtime_error("cannot write " + logPath + ": " + std::strerror(errno));
    ::close(log);
    nrover::sim::serveStdioCall(std::move(*board), STDIN_FILENO, o.callDir, stopPipe[0], std::cerr);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    try {
        options = parseOptions(argc, argv);
    } catch (const std::invalid_argument& e) {
        std::cerr << nrover::sim::toolName << e.what() << "\nusage: " << usageLines;
        return exitUsage;
    }
    if (options.mode == Options::Mode::help) {
        std::cout << "Usage: " << usageLines << helpText;
        return 0;
    }
    try {
        installStopSignals();
        auto boards = nrover::sim::loadBoardConfigs(options.config);
        if (boards.empty()) throw std::invalid_argument(options.config + ": no boards in it");
        std::filesystem::create_directories(options.callDir);
        switch (options.mode) {
        case Options::Mode::telnet:
            return serveTelnet(options, std::move(boards));
        case Options::Mode::stdio:
            return serveStdio(options, std::move(boards));
        default:
            return servePty(options, std::move(boards));
        }
    } catch (const std::exception& e) {
        std::cerr << nrover::sim::toolName << e.what() << std::endl;
        return exitFailure;
    }
}
