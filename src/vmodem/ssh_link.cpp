/*
 * Turns a TCP dial into an SSH login, one non-blocking step at a time. check() drives the TCP
 * attempt, takes over its socket, opens a session on it and runs the stages from key exchange to
 * shell until one has to wait; waitFd() and waitEvents() then tell what to poll for. stage_ keeps
 * the place between calls, and a failure after TCP goes through fail(), which words the reason and
 * drops the session. Once connected, takeSocket() and takeChannel() hand the two parts over
 * separately.
 */
#include "vmodem/ssh_link.h"

#include <poll.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string_view>
#include <utility>

namespace nrover {

namespace {

constexpr const char* knownHostsVariable = "NROVER_KNOWN_HOSTS";
// checkHostKey() compares the shown file name with this prefix to decide whether its advice needs
// makeSshFolder.
constexpr const char* sshFolderShown = "~/.ssh";
constexpr const char* sshFolderUnder = "/.ssh";
constexpr const char* knownHostsUnder = "/known_hosts";
constexpr const char* makeSshFolder = "mkdir -p -m 700 ~/.ssh; ";
constexpr const char* ptyTerm = "ansi";
constexpr int ptyColumns = 80;
constexpr int ptyRows = 25;

constexpr const char* prefixText = "ssh: ";
constexpr const char* unknownKeyText = "unknown host key for ";
constexpr const char* changedKeyText = "host key CHANGED for ";
constexpr const char* toTrustText = "; if it is theirs: ";
constexpr const char* unreadableText = "cannot read the known hosts file ";
constexpr const char* loginRefusedText = "login refused for ";
constexpr const char* noShellText = "no shell: ";
constexpr const char* didNotFinishText = " did not finish within ";
constexpr const char* secondsText = " s";
constexpr const char* brokeOffText = " broke off ";
constexpr const char* noReasonText = " (it gave no reason)";

// "host:port" as the user reads it, and the name OpenSSH files it under.
std::string place(const SshTarget& t) {
    return t.host + ":" + std::to_string(t.port);
}
// Port 22 gives plain "host", port 2222 gives "[host]:2222"; ssh-keygen -R finds the entry only
// under this form.
std::string knownHostsName(const SshTarget& t) {
    return t.port == sshDefaultPort ? t.host : "[" + t.host + "]:" + std::to_string(t.port);
}
// Only text for the user to run. The >> appends, so the entries already in the file stay.
std::string keyscanCommand(const SshTarget& t, const std::string& file) {
    return "ssh-keyscan -p " + std::to_string(t.port) + " " + t.host + " >> " + file;
}

// Owns the session once the dial is over and passes each call straight to it.
class SshChannel : public LineChannel {
public:
    explicit SshChannel(std::unique_ptr<SshSession> session) : session_(std::move(session)) {}
    long receive(char* buffer, std::size_t size) override { return session_->read(buffer, size); }
    long transmit(std::string_view data) override { return session_->write(data); }
    bool holdsInput() override { return session_->holdsInput(); }
    bool writePending() const override { return session_->writePending(); }
    void flush() override { session_->flush(); }

private:
    std::unique_ptr<SshSession> session_;
};

// Owns the TCP attempt, then the socket and session that replace it. tcp_ being null is what marks
// the change, and the polling and reason methods go by it.
class SshDialAttempt : public DialAttempt {
public:
    SshDialAttempt(std::unique_ptr<DialAttempt> tcp, SshTarget target,
                   std::optional<std::string> password, std::string knownHostsShown,
                   SshSessionOpener open)
        : tcp_(std::move(tcp)), target_(std::move(target)), password_(std::move(password)),
          knownHostsShown_(std::move(knownHostsShown)), open_(std::move(open)) {}
    ~SshDialAttempt() override {
        // The session goes before the socket it was opened on. sock_ is -1 if the socket was never
        // taken or has been handed out, and then there is nothing to close.
        session_.reset();
        if (sock_ >= 0) ::close(sock_);
    }

    State check() override {
        if (stage_ == Stage::failed) return State::rejected;
        if (stage_ == Stage::tcp) {
            State s = tcp_->check();
            // Pending and failed states pass through unchanged. tcp_ stays alive, so problem() can
            // still give its reason.
            if (s != State::connected) return s;
            // The socket must be taken before tcp_ is reset, since the attempt is destroyed there.
            sock_ = tcp_->takeSocket();
            tcp_.reset();
            // Checked before open_, because the session may open the file, and opening a FIFO
            // could block.
            if (std::string why = knownHostsProblem(target_.knownHosts); !why.empty()) {
                permanent_ = true; // a file of ours: no redial mends it
                return fail(why);
            }
            std::string why;
            session_ = open_(sock_, target_, why);
            // permanent_ stays false here, so this failure does not rule out a redial.
            if (!session_) return fail(why);
            stage_ = Stage::handshake;
        }
        // Goes on through the stages without returning in between: the next one may have to speak
        // first, and polling for input before it did would wait for nothing.
        while (stage_ != Stage::online) {
            Progress p = advance();
            if (p == Progress::wait) return State::pending;
            if (p == Progress::failed) return State::rejected;
        }
        return State::connected;
    }
    int waitFd() const override { return tcp_ ? tcp_->waitFd() : sock_; }
    short waitEvents() const override {
        if (tcp_) return tcp_->waitEvents();
        // POLLOUT is asked for only while output waits; a socket with room is writable nearly all
        // the time and would wake the loop for nothing.
        return static_cast<short>(POLLIN | (session_ && session_->writePending() ? POLLOUT : 0));
    }
    // Leaves -1 behind, so the destructor does not close a socket the caller now owns.
    int takeSocket() override { return std::exchange(sock_, -1); }
    // Moves the session out, so a second call, or one after a failure, gives nullptr.
    std::unique_ptr<LineChannel> takeChannel() override {
        return session_ ? std::make_unique<SshChannel>(std::move(session_)) : nullptr;
    }
    std::string problem() const override {
        if (!reason_.empty() || !tcp_) return reason_;
        return tcp_->problem();
    }
    bool permanent() const override { return permanent_; }
    std::string timedOut(const std::string& target, int seconds) const override {
        // While TCP is still under way the words are its own. Later, target "host" and 30 seconds
        // in a login stage give "ssh: the login with host did not finish within 30 s".
        if (tcp_) return tcp_->timedOut(target, seconds);
        return std::string(prefixText) + stageName() + " with " + target + didNotFinishText +
               std::to_string(seconds) + secondsText;
    }

private:
    enum class Stage {
        tcp,
        handshake,
        hostKey,
        authNone,
        authPublicKey,
        authPassword,
        authKeyboard,
        shell,
        online,
        failed
    };
    enum class Progress { next, wait, failed };

    // What the stage under way does, for a reason that has no other words.
    const char* stageName() const {
        switch (stage_) {
        // stage_ is still tcp when open_ fails, so that failure is worded as the key exchange too.
        case Stage::tcp:
        case Stage::handshake:
            return "the key exchange";
        case Stage::shell:
            return "opening the shell";
        default:
            return "the login";
        }
    }

    State fail(std::string_view why) {
        // A server can end a stage without a word libssh could pass on.
        if (why.empty() || why == noShellText)
            reason_ = prefixText + place(target_) + brokeOffText + stageName() + noReasonText;
        else
            reason_ = prefixText + std::string(why);
        // Set only after the reason is built, because stageName() reads the stage that failed.
        stage_ = Stage::failed;
        // The socket stays open until the destructor. Callers must have fetched session_->error()
        // before this point.
        session_.reset();
        return State::rejected;
    }
    // A host key not trusted or a login refused is the same at every redial,
    // and retrying a refused login is what gets a caller banned.
    Progress failedForGood(std::string_view why) {
        permanent_ = true;
        return failed(why);
    }
    Progress failed(std::string_view why) {
        fail(why);
        return Progress::failed;
    }

    Progress advance() {
        switch (stage_) {
        case Stage::handshake:
            return step(session_->handshake(), Stage::hostKey, "");
        case Stage::hostKey:
            return checkHostKey();
        case Stage::authNone:
            return auth(session_->authNone(), nullptr, Stage::authPublicKey);
        case Stage::authPublicKey:
            // The offers are known only once authNone() has been answered, which is why that stage
            // comes first.
            if (!session_->offersPublicKey()) return skipTo(Stage::authPassword);
            return auth(session_->authPublicKey(), "publickey", Stage::authPassword);
        case Stage::authPassword:
            if (!session_->offersPassword() || !password_) return skipTo(Stage::authKeyboard);
            return auth(session_->authPassword(*password_), "password", Stage::authKeyboard);
        case Stage::authKeyboard:
            if (!session_->offersKeyboardInteractive() || !password_) return loginRefused("");
            // Stage::failed as the next stage tells auth() that no method is left, so a denial
            // becomes a refused login.
            return auth(session_->authKeyboardInteractive(*password_), "keyboard-interactive",
                        Stage::failed);
        case Stage::shell:
            return step(session_->openShell(ptyTerm, ptyColumns, ptyRows), Stage::online,
                        noShellText);
        default:
            return Progress::next;
        }
    }

    Progress skipTo(Stage next) {
        stage_ = next;
        return Progress::next;
    }

    Progress step(SshSession::Step s, Stage next, const char* what) {
        // stage_ is left alone, so the next check() repeats the same call with the same arguments,
        // as the session requires.
        if (s == SshSession::Step::again) return Progress::wait;
        if (s == SshSession::Step::failed) return failed(what + session_->error());
        return skipTo(next);
    }

    Progress checkHostKey() {
        std::string fingerprint;
        SshSession::HostKey key = session_->hostKey(fingerprint);
        // The step to take comes before the fingerprint, so that a cut
        // activity line still shows it.
        const std::string shownKey = fingerprint.empty() ? "" : " (key " + fingerprint + ")";
        switch (key) {
        case SshSession::HostKey::known:
            return skipTo(Stage::authNone);
        case SshSession::HostKey::unknown:
            // The first ssh call of an account may find no ~/.ssh at all.
            return failedForGood(
                unknownKeyText + place(target_) + toTrustText +
                (knownHostsShown_.starts_with(sshFolderShown) ? makeSshFolder : "") +
                keyscanCommand(target_, knownHostsShown_) + shownKey);
        case SshSession::HostKey::changed:
            // The old entry is removed before the new key is added. The quotes keep the shell from
            // taking the brackets of "[host]:2222" as a pattern.
            return failedForGood(changedKeyText + place(target_) + toTrustText + "ssh-keygen -R '" +
                                 knownHostsName(target_) + "' -f " + knownHostsShown_ + "; " +
                                 keyscanCommand(target_, knownHostsShown_) + shownKey);
        case SshSession::HostKey::unreadable:
            break;
        }
        // Not marked permanent, unlike the two cases above.
        return failed(unreadableText + knownHostsShown_);
    }

    // One way of logging in; "tried" names it for the reason when none works.
    Progress auth(SshSession::Auth a, const char* tried, Stage next) {
        // A method that answers "again" comes through here on every check(), so its name is added
        // only once. The substring search works because none of the three names contains another.
        if (tried && tried_.find(tried) == std::string::npos)
            tried_ += (tried_.empty() ? "" : ", ") + std::string(tried);
        switch (a) {
        case SshSession::Auth::accepted:
            return skipTo(Stage::shell);
        case SshSession::Auth::again:
            return Progress::wait;
        case SshSession::Auth::denied:
        // Partial means the server took this method but wants a further one, so it moves on just
        // as a denial does.
        case SshSession::Auth::partial:
            if (next == Stage::failed) return loginRefused("");
            return skipTo(next);
        case SshSession::Auth::failed:
            break;
        }
        // A server that goes before a login was even tried refused nothing:
        // it broke off (sshd cannot send a banner of 300 KB, say).
        if (!tried) {
            const std::string error = session_->error();
            // An empty error lets fail() write "ssh: host:22 broke off the login (it gave no
            // reason)". Neither form is permanent, as no login was refused.
            return failed(error.empty() ? ""
                                        : place(target_) + brokeOffText + "the login: " + error);
        }
        // A server that gives up on us mid-login (too many tries) refuses it too.
        return loginRefused(session_->error());
    }

    // After two methods the text reads "login refused for user@host:22 (tried publickey,
    // password)", followed by the server's detail if there is one. "none" means that no method
    // beyond authNone() was tried.
    Progress loginRefused(const std::string& detail) {
        std::string text = loginRefusedText + target_.user + "@" + place(target_) + " (tried " +
                           (tried_.empty() ? std::string("none") : tried_) + ")";
        if (!detail.empty()) text += ": " + detail;
        return failedForGood(text);
    }

    std::unique_ptr<DialAttempt> tcp_;
    SshTarget target_;
    std::optional<std::string> password_;
    // Used in messages only; the file actually checked is target_.knownHosts.
    std::string knownHostsShown_;
    SshSessionOpener open_;
    std::unique_ptr<SshSession> session_;
    // Owned here from the end of the TCP stage until takeSocket().
    int sock_ = -1;
    Stage stage_ = Stage::tcp;
    std::string tried_;
    std::string reason_;
    bool permanent_ = false;
};

// The password database comes before $USER, the reverse of sshHomeDirectory(), where the
// environment wins. Empty when neither has a name.
std::string loginName() {
    if (const passwd* pw = ::getpwuid(::getuid())) return pw->pw_name;
    if (const char* user = std::getenv("USER")) return user;
    return {};
}

} // namespace

std::string knownHostsProblem(const std::string& file) {
    struct stat st {};
    // A file that cannot be examined, such as one not there yet, is no problem here. stat follows
    // links, so a link to a regular file passes.
    if (::stat(file.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return {};
    return "the known hosts file " + file + " is not a regular file";
}

std::optional<std::string> sshLoginPassword(const DialRequest& request) {
    // An account password that is set wins even if it is empty; an empty board password counts as
    // none.
    if (request.accountPassword) return request.accountPassword;
    if (request.password.empty()) return std::nullopt;
    return request.password;
}

std::string sshHomeDirectory() {
    // An empty $HOME counts as unset, or the folder would become "/.ssh". The current directory is
    // the last resort.
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return ".";
}

std::unique_ptr<DialAttempt> sshDialAttempt(std::unique_ptr<DialAttempt> tcp, SshTarget target,
                                            std::optional<std::string> password,
                                            std::string knownHostsShown, SshSessionOpener open) {
    return std::make_unique<SshDialAttempt>(std::move(tcp), std::move(target), std::move(password),
                                            std::move(knownHostsShown), std::move(open));
}

std::unique_ptr<DialAttempt> connectSsh(const DialRequest& request) {
    SshTarget target;
    target.host = request.host;
    target.port = request.port;
    target.user = request.user.empty() ? loginName() : request.user;
    // Keys and known hosts come from the one home, whatever libssh would take.
    target.sshDirectory = sshHomeDirectory() + sshFolderUnder;
    // The name shown keeps the "~", so the advice can be pasted as it is, while target.knownHosts
    // needs the full path because file calls do not expand "~".
    std::string shown = std::string(sshFolderShown) + knownHostsUnder;
    if (const char* file = std::getenv(knownHostsVariable); file && *file) {
        target.knownHosts = file;
        shown = file;
    } else {
        target.knownHosts = target.sshDirectory + knownHostsUnder;
    }
    return sshDialAttempt(connectTcp(request), std::move(target), sshLoginPassword(request),
                          std::move(shown));
}

} // namespace nrover
