// The ceiling of the flood rows: a reader that does nothing with the stream
// but look for the text that ends it. It reads in large pieces, keeps only a
// tail as long as the text, and answers once; then it reads on until the
// other side hangs up. No telnet, no screen, no lines.
//
//   plain_reader tcp HOST PORT SUFFIX REPLY
//   plain_reader tty DEVICE SUFFIX REPLY     (raw mode; the tty's hang-up ends it)
//
// In SUFFIX and REPLY, \r stands for a CR. Prints the number of bytes read;
// exits 0 when the text came, 1 otherwise.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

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

int openTcp(const char* host, int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    if (fd < 0 || ::inet_pton(AF_INET, host, &addr.sin_addr) != 1 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) < 0)
        return -1;
    int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

int openTty(const char* path) {
    int fd = ::open(path, O_RDWR | O_NOCTTY);
    termios tio{};
    if (fd < 0 || ::tcgetattr(fd, &tio) != 0) return -1;
    ::cfmakeraw(&tio);
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    ::tcsetattr(fd, TCSANOW, &tio);
    return fd;
}

} // namespace

int main(int argc, char** argv) {
    const bool tcp = argc == 6 && std::strcmp(argv[1], "tcp") == 0;
    const bool tty = argc == 5 && std::strcmp(argv[1], "tty") == 0;
    if (!tcp && !tty) {
        std::fprintf(stderr, "usage: plain_reader tcp HOST PORT SUFFIX REPLY\n"
                             "       plain_reader tty DEVICE SUFFIX REPLY\n");
        return 2;
    }
    const int fd = tcp ? openTcp(argv[2], std::atoi(argv[3])) : openTty(argv[2]);
    if (fd < 0) {
        std::perror("plain_reader");
        return 1;
    }
    const std::string suffix = unescape(argv[argc - 2]);
    const std::string reply = unescape(argv[argc - 1]);
    std::vector<char> buffer(1 << 20);
    std::string tail;
    std::size_t total = 0;
    bool answered = false;
    for (;;) {
        ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        total += static_cast<std::size_t>(n);
        if (answered) continue;
        // Only the last bytes can end with the text.
        const std::size_t keep = std::min<std::size_t>(static_cast<std::size_t>(n), suffix.size());
        tail.append(buffer.data() + n - keep, keep);
        if (tail.size() > suffix.size()) tail.erase(0, tail.size() - suffix.size());
        if (tail == suffix) {
            if (::write(fd, reply.data(), reply.size()) != static_cast<ssize_t>(reply.size()))
                break;
            answered = true;
        }
    }
    std::printf("%zu\n", total);
    return answered ? 0 : 1;
}
