// The fastest caller there can be, for the benchmark's anchors: one blocking
// socket, no screen, no clock, no matching beyond the one text it waits for.
// What it measures on a board is the cost of the loopback, the telnet layer
// and the board itself, which no caller can go below.
//
//   floor_caller HOST PORT --answer SUFFIX REPLY
//       Whenever what arrived ends with SUFFIX, sends REPLY. Until the board
//       hangs up.
//   floor_caller HOST PORT --script FILE
//       Runs FILE's lines in order: "expect TEXT" waits until TEXT has arrived
//       since the last match, "send TEXT" sends it. Then waits for the hang-up.
//
// In SUFFIX, REPLY and TEXT, \r stands for a CR. Prints the number of bytes
// received; exits 0 when the board hung up, 1 on an error.
#include "vmodem/telnet_link.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using nrover::TelnetLink;

std::string unescape(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'r') {
            out += '\r';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

class Line {
public:
    Line(const std::string& host, int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<std::uint16_t>(port));
        if (fd_ < 0 || ::inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1 ||
            ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) < 0)
            throw std::runtime_error("cannot connect to " + host + ":" + std::to_string(port) +
                                     ": " + std::strerror(errno));
        int on = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        telnet_.start();
        flush();
    }
    ~Line() { ::close(fd_); }

    void send(const std::string& data) {
        telnet_.send(data);
        telnet_.idle(); // nothing more follows at once
        flush();
    }
    // Appends what arrives next to data; false once the board has hung up.
    bool receive(std::string& data) {
        char buffer[65536];
        for (;;) {
            ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            received_ += static_cast<std::size_t>(n);
            telnet_.receive(std::string_view(buffer, static_cast<std::size_t>(n)), data);
            flush(); // answers to the board's negotiation
            return true;
        }
    }
    std::size_t received() const { return received_; }

private:
    void flush() {
        std::string out = telnet_.takeOutgoing();
        std::size_t done = 0;
        while (done < out.size()) {
            ssize_t n = ::send(fd_, out.data() + done, out.size() - done, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) throw std::runtime_error(std::string("send: ") + std::strerror(errno));
            done += static_cast<std::size_t>(n);
        }
    }

    int fd_ = -1;
    TelnetLink telnet_;
    std::size_t received_ = 0;
};

void answer(Line& line, const std::string& suffix, const std::string& reply) {
    std::string tail;
    while (line.receive(tail)) {
        if (tail.size() >= suffix.size() &&
            tail.compare(tail.size() - suffix.size(), suffix.size(), suffix) == 0) {
            line.send(reply);
            tail.clear();
        } else if (tail.size() > 4096) {
            tail.erase(0, tail.size() - suffix.size());
        }
    }
}

void script(Line& line, const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::string seen;
    std::string entry;
    while (std::getline(in, entry)) {
        if (entry.rfind("send ", 0) == 0) {
            line.send(unescape(entry.substr(5)));
        } else if (entry.rfind("expect ", 0) == 0) {
            const std::string text = unescape(entry.substr(7));
            std::size_t at;
            while ((at = seen.find(text)) == std::string::npos) {
                if (!line.receive(seen))
                    throw std::runtime_error("the board hung up before " + text);
            }
            seen.erase(0, at + text.size());
        } else if (!entry.empty()) {
            throw std::runtime_error("unknown script line: " + entry);
        }
    }
    std::string rest;
    while (line.receive(rest))
        rest.clear();
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() == 5 && args[2] == "--answer") {
            Line line(args[0], std::stoi(args[1]));
            answer(line, unescape(args[3]), unescape(args[4]));
            std::printf("%zu\n", line.received());
            return 0;
        }
        if (args.size() == 4 && args[2] == "--script") {
            Line line(args[0], std::stoi(args[1]));
            script(line, args[3]);
            std::printf("%zu\n", line.received());
            return 0;
        }
        std::fprintf(stderr, "usage: floor_caller HOST PORT --answer SUFFIX REPLY\n"
                             "       floor_caller HOST PORT --script FILE\n");
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "floor_caller: %s\n", e.what());
        return 1;
    }
}
