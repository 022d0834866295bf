#include "vmodem/ssh_link.h"

#include "support/fd_read.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <utility>

namespace nrover {
namespace {

using Clock = std::chrono::steady_clock;
const std::string portCom1 = "COM1:2400,N,8,1";

// A TCP dial that has either connected (to one end of a socket pair) or been refused.
class ReadyTcp : public DialAttempt {
public:
    ReadyTcp(int sock, bool refused) : sock_(sock), refused_(refused) {}
    ~ReadyTcp() override {
        if (sock_ >= 0) ::close(sock_);
    }
    State check() override { return refused_ ? State::refused : State::connected; }
    int waitFd() const override { return sock_; }
    int takeSocket() override { return std::exchange(sock_, -1); }

private:
    int sock_;
    bool refused_;
};

// How the fake server behaves, and what the fake session saw.
struct Script {
    SshSession::Step handshake = SshSession::Step::done;
    SshSession::HostKey hostKey = SshSession::HostKey::known;
    bool offersPublicKey = true, offersPassword = true, offersKeyboard = true;
    bool keyAccepted = false;
    std::string goodPassword = "SECRET";
    SshSession::Step shell = SshSession::Step::done;
    bool stallLogin = false; // the password login never answers
    std::string error = "the fake says no";
    // seen
    std::string authTried; // "k" key, "p:<pw>" password, "i:<pw>" interactive
    std::string pty;
};

// The session over one end of a socket pair, whose channel is the bare
// socket: the test's peer end is the board. The handshake waits until the
// peer has sent a byte, so the dial must wait for input, not spin.
class FakeSession : public SshSession {
public:
    FakeSession(int sock, Script& script) : sock_(sock), script_(script) {}

    Step handshake() override {
        if (script_.handshake != Step::done) return script_.handshake;
        char byte;
        return ::recv(sock_, &byte, 1, MSG_DONTWAIT) == 1 ? Step::done : Step::again;
    }
    HostKey hostKey(std::string& fingerprint) override {
        fingerprint = "SHA256:fake";
        return script_.hostKey;
    }
    Auth authNone() override { return Auth::denied; }
    bool offersPublicKey() const override { return script_.offersPublicKey; }
    bool offersPassword() const override { return script_.offersPassword; }
    bool offersKeyboardInteractive() const override { return script_.offersKeyboard; }
    Auth authPublicKey() override {
        script_.authTried += "k ";
        return script_.keyAccepted ? Auth::accepted : Auth::denied;
    }
    Auth authPassword(const std::string& pw) override {
        if (script_.stallLogin) return Auth::again;
        script_.authTried += "p:" + pw + " ";
        return pw == script_.goodPassword ? Auth::accepted : Auth::denied;
    }
    Auth authKeyboardInteractive(const std::string& pw) override {
        script_.authTried += "i:" + pw + " ";
        return Auth::denied;
    }
    Step openShell(const char* term, int columns, int rows) override {
        script_.pty =
            std::string(term) + " " + std::to_string(columns) + "x" + std::to_string(rows);
        return script_.shell;
    }
    long read(char* buffer, std::size_t size) override {
        ssize_t n = ::recv(sock_, buffer, size, MSG_DONTWAIT);
        return n >= 0 ? n : -1;
    }
    long write(std::string_view data) override {
        return ::send(sock_, data.data(), data.size(), MSG_NOSIGNAL);
    }
    bool holdsInput() override { return false; }
    bool writePending() const override { return false; }
    void flush() override {}
    std::string error() const override { return script_.error; }

private:
    int sock_;
    Script& script_;
};

// An ssh modem whose dials reach the fake: the board's end of the line is peer.
struct SshCall {
    Script script;
    DialRequest request;
    int peer = -1;
    bool refuse = false;
    std::string knownHostsShown = "known_hosts";
    std::string knownHostsFile; // the file itself; none by default
    VirtualModem modem{
        LineKind::ssh, [this](const DialRequest& r) {
            request = r;
            int pair[2];
            EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
            peer = pair[1];
            ::send(peer, "k", 1, 0); // the server's part of the handshake
            SshTarget target{r.host, r.port, r.user.empty() ? "me" : r.user, knownHostsFile, ""};
            return sshDialAttempt(std::make_unique<ReadyTcp>(pair[0], refuse), target,
                                  sshLoginPassword(r), knownHostsShown,
                                  [this](int sock, const SshTarget&, std::string&) {
                                      return std::make_unique<FakeSession>(sock, script);
                                  });
        }};

    SshCall() { modem.open(portCom1); }
    ~SshCall() {
        if (peer >= 0) ::close(peer);
    }

    // Dials and returns what the modem answered, waiting as the program waits.
    std::string dial(const std::string& target, const std::string& setUp = "ATE0\r") {
        modem.send(setUp);
        modem.read(modem.available());
        modem.send("ATDT" + target + "\r");
        std::string got;
        auto deadline = Clock::now() + std::chrono::seconds(5);
        while (got.find("\r\n", 2) == std::string::npos && Clock::now() < deadline) {
            if (std::size_t n = modem.available()) {
                got += modem.read(n);
                continue;
            }
            pollfd p{modem.readinessFd(), POLLIN, 0};
            ::poll(&p, 1, 1000);
        }
        return got;
    }
};

TEST(SshModem, ResultWordsAndReasons) {
    using HK = SshSession::HostKey;
    struct Case {
        const char* what;
        std::function<void(SshCall&)> setUp;
        std::string password;
        std::string result;
        std::optional<std::string> reason; // none: the TCP dial's own, not checked here
        std::string authTried;             // what the server was offered
        bool permanent = false;            // no redial can mend it
    };
    const std::string trust =
        "; if it is theirs: ssh-keyscan -p 2222 bbs >> known_hosts (key SHA256:fake)";
    const Case cases[] = {
        {"password", [](SshCall&) {}, "SECRET", "CONNECT 2400", "", "k p:SECRET "},
        {"key first, password never offered", [](SshCall& c) { c.script.keyAccepted = true; },
         "SECRET", "CONNECT 2400", "", "k "},
        {"refused", [](SshCall& c) { c.refuse = true; }, "SECRET", "BUSY", std::nullopt, ""},
        {"unknown key: nothing offered", [](SshCall& c) { c.script.hostKey = HK::unknown; },
         "SECRET", "NO CARRIER", "ssh: unknown host key for bbs:2222" + trust, "", true},
        {"unknown key, the file in ~/.ssh: which may not be there yet",
         [](SshCall& c) {
             c.script.hostKey = HK::unknown;
             c.knownHostsShown = "~/.ssh/known_hosts";
         },
         "SECRET", "NO CARRIER",
         "ssh: unknown host key for bbs:2222; if it is theirs: mkdir -p -m 700 ~/.ssh; "
         "ssh-keyscan -p 2222 bbs >> ~/.ssh/known_hosts (key SHA256:fake)",
         "", true},
        {"changed key: nothing offered", [](SshCall& c) { c.script.hostKey = HK::changed; },
         "SECRET", "NO CARRIER",
         "ssh: host key CHANGED for bbs:2222; if it is theirs: ssh-keygen -R '[bbs]:2222' -f "
         "known_hosts; ssh-keyscan -p 2222 bbs >> known_hosts (key SHA256:fake)",
         "", true},
        {"unreadable known hosts", [](SshCall& c) { c.script.hostKey = HK::unreadable; }, "SECRET",
         "NO CARRIER", "ssh: cannot read the known hosts file known_hosts", ""},
        {"wrong password", [](SshCall&) {}, "WRONG", "NO CARRIER",
         "ssh: login refused for sysop@bbs:2222 (tried publickey, password, "
         "keyboard-interactive)",
         "k p:WRONG i:WRONG ", true},
        {"no password: only the key", [](SshCall&) {}, "", "NO CARRIER",
         "ssh: login refused for sysop@bbs:2222 (tried publickey)", "k ", true},
        {"no ssh server", [](SshCall& c) { c.script.handshake = SshSession::Step::failed; },
         "SECRET", "NO CARRIER", "ssh: the fake says no", ""},
        {"no shell", [](SshCall& c) { c.script.shell = SshSession::Step::failed; }, "SECRET",
         "NO CARRIER", "ssh: no shell: the fake says no", "k p:SECRET "},
        // a server that ends a stage without a word still gets a reason
        {"no ssh server, no words",
         [](SshCall& c) {
             c.script.handshake = SshSession::Step::failed;
             c.script.error = "";
         },
         "SECRET", "NO CARRIER", "ssh: bbs:2222 broke off the key exchange (it gave no reason)",
         ""},
        {"no shell, no words",
         [](SshCall& c) {
             c.script.shell = SshSession::Step::failed;
             c.script.error = "";
         },
         "SECRET", "NO CARRIER", "ssh: bbs:2222 broke off opening the shell (it gave no reason)",
         "k p:SECRET "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SshCall call;
        c.setUp(call);
        call.modem.setLoginPassword(c.password);
        EXPECT_EQ(call.dial("sysop@bbs:2222"), "\r\n" + c.result + "\r\n");
        const PortReason reason = call.modem.takeReason();
        if (c.reason) {
            EXPECT_EQ(reason.text, *c.reason);
        }
        EXPECT_EQ(reason.permanent, c.permanent);
        EXPECT_EQ(call.modem.takeReason().text, ""); // taken once
        EXPECT_EQ(call.script.authTried, c.authTried);
        EXPECT_EQ(call.modem.hasConnection(), c.result.starts_with("CONNECT"));
    }
}

// The carrier wait bounds the whole handshake, and the reason names the
// stage that did not finish rather than a line that never answered.
TEST(SshModem, CarrierWaitBoundsEveryStage) {
    struct Case {
        const char* what;
        std::function<void(SshCall&)> setUp;
        std::string reason;
    };
    const Case cases[] = {
        {"key exchange", [](SshCall& c) { c.script.handshake = SshSession::Step::again; },
         "ssh: the key exchange with bbs:2222 did not finish within 1 s"},
        {"login", [](SshCall& c) { c.script.stallLogin = true; },
         "ssh: the login with bbs:2222 did not finish within 1 s"},
        {"shell", [](SshCall& c) { c.script.shell = SshSession::Step::again; },
         "ssh: opening the shell with bbs:2222 did not finish within 1 s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SshCall call;
        c.setUp(call);
        call.modem.setLoginPassword("SECRET");
        const auto start = Clock::now();
        EXPECT_EQ(call.dial("bbs:2222", "ATE0 S7=1\r"), "\r\nNO CARRIER\r\n");
        EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(2500));
        EXPECT_EQ(call.modem.takeReason(), PortReason{c.reason});
    }
}

// An ssh:// URL's password is the ssh account's: offered to sshd before the
// board's, which stays for the board's own login prompt.
TEST(SshModem, TheAccountsPasswordComesFromTheUrl) {
    struct Case {
        std::string target;
        std::string goodPassword;
        std::string result;
        std::string authTried;
    };
    const Case cases[] = {
        {"ssh://bbs:bbs@bbs:2022", "bbs", "CONNECT 2400", "k p:bbs "},
        {"ssh://bbs:@bbs", "", "CONNECT 2400", "k p: "}, // an empty password is one too
        {"ssh://bbs@bbs", "SECRET", "CONNECT 2400", "k p:SECRET "},
        {"ssh://bbs:wrong@bbs", "SECRET", "NO CARRIER", "k p:wrong i:wrong "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        SshCall call;
        call.script.goodPassword = c.goodPassword;
        call.modem.setLoginPassword("SECRET");
        EXPECT_EQ(call.dial(c.target), "\r\n" + c.result + "\r\n");
        EXPECT_EQ(call.request.user, "bbs");
        EXPECT_EQ(call.script.authTried, c.authTried);
        EXPECT_EQ(call.modem.takeReason().text.find("wrong"), std::string::npos);
    }
}

// A known-hosts file that is there but no regular file is refused before a
// session could open it (a FIFO would block, a folder would pass for "no
// key"), and for good: no redial mends it. A missing one is no obstacle.
TEST(SshModem, KnownHostsThatIsNoRegularFileIsRefused) {
    char folder[] = "/tmp/nrover-known-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string fifo = std::string(folder) + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& file : {fifo, std::string(folder)}) {
        SCOPED_TRACE(file);
        SshCall call;
        call.knownHostsFile = file;
        call.modem.setLoginPassword("SECRET");
        EXPECT_EQ(call.dial("bbs"), "\r\nNO CARRIER\r\n");
        EXPECT_EQ(
            call.modem.takeReason(),
            (PortReason{"ssh: the known hosts file " + file + " is not a regular file", true}));
        EXPECT_EQ(call.script.authTried, "");
    }
    SshCall missing;
    missing.knownHostsFile = std::string(folder) + "/none";
    missing.modem.setLoginPassword("SECRET");
    EXPECT_EQ(missing.dial("bbs"), "\r\nCONNECT 2400\r\n");
    ::unlink(fifo.c_str());
    ::rmdir(folder);
}

TEST(SshModem, DialStringUserAndPort) {
    struct Case {
        std::string target;
        std::string user;
        int port;
    };
    for (const Case& c : {Case{"bbs.example.org", "", 22}, Case{"guest@bbs:2022", "guest", 2022},
                          Case{"new @[::1]", "new", 22}}) {
        SCOPED_TRACE(c.target);
        SshCall call;
        call.modem.setLoginPassword("SECRET");
        EXPECT_EQ(call.dial(c.target), "\r\nCONNECT 2400\r\n");
        EXPECT_EQ(call.request.user, c.user);
        EXPECT_EQ(call.request.port, c.port);
    }
    // a telnet modem takes no user: such a dial string is refused at once
    bool dialled = false;
    VirtualModem telnet(LineKind::telnet, [&](const DialRequest&) {
        dialled = true;
        return std::unique_ptr<DialAttempt>();
    });
    telnet.open(portCom1);
    telnet.send("ATDTguest@bbs\r");
    EXPECT_FALSE(dialled);
    EXPECT_EQ(telnet.read(telnet.available()).find("CONNECT"), std::string::npos);
}

TEST(SshModem, OnlineEightBitCleanAndHangUp) {
    SshCall call;
    call.modem.setLoginPassword("SECRET");
    ASSERT_EQ(call.dial("bbs"), "\r\nCONNECT 2400\r\n");
    EXPECT_EQ(call.script.pty, "ansi 80x25");

    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    call.modem.send(all);
    EXPECT_EQ(test::readUpTo(call.peer, all.size()), all);
    ASSERT_EQ(::send(call.peer, all.data(), all.size(), 0), ssize_t(all.size()));
    std::string got;
    for (int tries = 0; got.size() < all.size() && tries < 100; ++tries) {
        pollfd p{call.modem.readinessFd(), POLLIN, 0};
        ::poll(&p, 1, 50);
        got += call.modem.read(call.modem.available());
    }
    EXPECT_EQ(got, all);

    // the board ending the channel is the lost carrier
    ::close(std::exchange(call.peer, -1));
    std::string end;
    for (int tries = 0; end.find("NO CARRIER") == std::string::npos && tries < 100; ++tries) {
        pollfd p{call.modem.readinessFd(), POLLIN, 0};
        ::poll(&p, 1, 50);
        end += call.modem.read(call.modem.available());
    }
    EXPECT_EQ(end, "\r\nNO CARRIER\r\n");
    EXPECT_FALSE(call.modem.hasConnection());
}

} // namespace
} // namespace nrover
