// The SSH session over libssh, in its non-blocking mode.
#include "vmodem/ssh_session.h"

#include <libssh/libssh.h>

#include <unistd.h>

#include <cstring>

namespace nrover {

namespace {

// SSH_AUTH_INFO has no case here and would come out as failed, so the keyboard-interactive loop
// deals with it before calling this.
SshSession::Auth authOf(int rc) {
    switch (rc) {
    case SSH_AUTH_SUCCESS:
        return SshSession::Auth::accepted;
    case SSH_AUTH_AGAIN:
        return SshSession::Auth::again;
    case SSH_AUTH_DENIED:
        return SshSession::Auth::denied;
    case SSH_AUTH_PARTIAL:
        return SshSession::Auth::partial;
    default:
        return SshSession::Auth::failed;
    }
}

SshSession::Step stepOf(int rc) {
    if (rc == SSH_OK) return SshSession::Step::done;
    if (rc == SSH_AGAIN) return SshSession::Step::again;
    return SshSession::Step::failed;
}

// Rounds of keyboard-interactive questions answered before giving up: a
// server that keeps asking does not take the password.
constexpr int maxQuestionRounds = 4;

// Owns the libssh session and its one channel. The session does not block, so a step that answers
// again has to be called again until it settles; what must outlast such a call is kept in the
// fields. The order is handshake, host key, authNone, a further login method if needed, openShell,
// and then reading and writing.
class LibsshSession : public SshSession {
public:
    explicit LibsshSession(ssh_session session) : session_(session) {}
    ~LibsshSession() override {
        // The channel lives inside the session, so it is closed and freed first.
        if (channel_) {
            ssh_channel_close(channel_);
            ssh_channel_free(channel_);
        }
        ssh_disconnect(session_);
        ssh_free(session_); // closes its copy of the socket
    }

    Step handshake() override { return stepOf(ssh_connect(session_)); }

    HostKey hostKey(std::string& fingerprint) override {
        ssh_key key = nullptr;
        if (ssh_get_server_publickey(session_, &key) == SSH_OK) {
            unsigned char* hash = nullptr;
            std::size_t length = 0;
            if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &length) == 0) {
                char* text = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, length);
                // The fingerprint stays as the caller passed it when a step here fails; the
                // verdict below does not depend on it. A null text must not be assigned to a
                // string.
                if (text) fingerprint = text;
                ssh_string_free_char(text);
                ssh_clean_pubkey_hash(&hash);
            }
            ssh_key_free(key);
        }
        switch (ssh_session_is_known_server(session_)) {
        case SSH_KNOWN_HOSTS_OK:
            return HostKey::known;
        // OTHER means that a key of another type is on record for this host, so it counts as
        // changed and not as a host met for the first time.
        case SSH_KNOWN_HOSTS_CHANGED:
        case SSH_KNOWN_HOSTS_OTHER:
            return HostKey::changed;
        case SSH_KNOWN_HOSTS_NOT_FOUND:
        case SSH_KNOWN_HOSTS_UNKNOWN:
            return HostKey::unknown;
        default:
            return HostKey::unreadable;
        }
    }

    Auth authNone() override {
        Auth a = authOf(ssh_userauth_none(session_, nullptr));
        // The server names its methods when it answers the "none" request, so the list is read
        // once that has settled. Until then methods_ is 0 and the offers functions say no.
        if (a != Auth::again) methods_ = ssh_userauth_list(session_, nullptr);
        return a;
    }
    bool offersPublicKey() const override { return methods_ & SSH_AUTH_METHOD_PUBLICKEY; }
    bool offersPassword() const override { return methods_ & SSH_AUTH_METHOD_PASSWORD; }
    bool offersKeyboardInteractive() const override {
        return methods_ & SSH_AUTH_METHOD_INTERACTIVE;
    }

    Auth authPublicKey() override {
        // No passphrase: a key that needs one is passed over, never asked for.
        return authOf(ssh_userauth_publickey_auto(session_, nullptr, nullptr));
    }
    Auth authPassword(const std::string& password) override {
        // The null user name makes libssh use the one set in the session's options.
        return authOf(ssh_userauth_password(session_, nullptr, password.c_str()));
    }
    Auth authKeyboardInteractive(const std::string& password) override {
        for (;;) {
            int rc = ssh_userauth_kbdint(session_, nullptr, nullptr);
            if (rc != SSH_AUTH_INFO) return authOf(rc);
            // The count is a field because the loop may leave with again and be entered anew. Four
            // rounds are answered; a fifth makes it 5 > 4 and ends in denied. A round without
            // questions counts too.
            if (++questionRounds_ > maxQuestionRounds) return Auth::denied;
            int questions = ssh_userauth_kbdint_getnprompts(session_);
            // Each question gets the same password; the next ssh_userauth_kbdint call sends the
            // answers.
            for (int i = 0; i < questions; ++i)
                if (ssh_userauth_kbdint_setanswer(session_, static_cast<unsigned>(i),
                                                  password.c_str()) < 0)
                    return Auth::failed;
        }
    }

    Step openShell(const char* term, int columns, int rows) override {
        if (!channel_) {
            channel_ = ssh_channel_new(session_);
            if (!channel_) return Step::failed;
        }
        // Goes through as many stages as it can in one call. On again shellStage_ stays put, so
        // the next call repeats the same request and not the ones already granted. The terminal is
        // requested before the shell so that the shell starts on it.
        for (;;) {
            int rc = SSH_OK;
            switch (shellStage_) {
            case 0:
                rc = ssh_channel_open_session(channel_);
                break;
            case 1:
                rc = ssh_channel_request_pty_size(channel_, term, columns, rows);
                break;
            case 2:
                rc = ssh_channel_request_shell(channel_);
                break;
            default:
                return Step::done;
            }
            if (rc != SSH_OK) return stepOf(rc);
            ++shellStage_;
        }
    }

    long read(char* buffer, std::size_t size) override {
        const auto count = static_cast<std::uint32_t>(size);
        int n = ssh_channel_read_nonblocking(channel_, buffer, count, 0);
        // What the server puts on the error stream is shown as a terminal
        // shows it; left unread it would hold the channel's window shut.
        if (n == 0) n = ssh_channel_read_nonblocking(channel_, buffer, count, 1);
        // Returns the byte count when there is data, 0 when the line has ended and -1 when nothing
        // has come yet. Callers must not take 0 for "nothing yet".
        if (n > 0) return n;
        // A failed session is a line that has gone, as an ended channel is.
        if (n == SSH_ERROR || n == SSH_EOF || ssh_channel_is_eof(channel_) ||
            ssh_channel_is_closed(channel_))
            return 0;
        return -1;
    }
    long write(std::string_view data) override {
        // The count may be less than what was given; the rest is for the caller to offer again.
        int n = ssh_channel_write(channel_, data.data(), static_cast<std::uint32_t>(data.size()));
        return n < 0 ? -1 : n;
    }
    // An error or end of file is negative and so counts as input too, which leads the caller to
    // read(), where the end shows.
    bool holdsInput() override { return ssh_channel_poll(channel_, 0) != 0; }
    bool writePending() const override {
        return (ssh_get_poll_flags(session_) & SSH_WRITE_PENDING) != 0;
    }
    void flush() override { ssh_blocking_flush(session_, 0); }

    std::string error() const override { return ssh_get_error(session_); }

private:
    ssh_session session_;
    ssh_channel channel_ = nullptr;
    int methods_ = 0;
    int shellStage_ = 0;
    int questionRounds_ = 0;
};

} // namespace

std::unique_ptr<SshSession> openLibsshSession(int socket, const SshTarget& target,
                                              std::string& why) {
    ssh_session session = ssh_new();
    if (!session) {
        why = "cannot start an ssh session";
        return nullptr;
    }
    const int no = 0;
    // Bounds what libssh may wait for on its own, saying good-bye to a
    // server that has stopped reading, say.
    const long waitSeconds = 2;
    const unsigned port = static_cast<unsigned>(target.port);
    // The chain stops at the first option refused. An empty directory or user is not set at all,
    // leaving libssh its own default.
    bool ok = ssh_options_set(session, SSH_OPTIONS_HOST, target.host.c_str()) == 0 &&
              ssh_options_set(session, SSH_OPTIONS_PORT, &port) == 0 &&
              // The board's record says where to go, not the user's ssh config.
              ssh_options_set(session, SSH_OPTIONS_PROCESS_CONFIG, &no) == 0 &&
              ssh_options_set(session, SSH_OPTIONS_TIMEOUT, &waitSeconds) == 0 &&
              ssh_options_set(session, SSH_OPTIONS_KNOWNHOSTS, target.knownHosts.c_str()) == 0 &&
              // One file decides, so that what the user was told to edit is all there is.
              ssh_options_set(session, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, "/dev/null") == 0 &&
              (target.sshDirectory.empty() ||
               ssh_options_set(session, SSH_OPTIONS_SSH_DIR, target.sshDirectory.c_str()) == 0) &&
              (target.user.empty() ||
               ssh_options_set(session, SSH_OPTIONS_USER, target.user.c_str()) == 0);
    // The session gets a duplicate because ssh_free closes its descriptor; the caller's socket
    // stays open and remains the caller's to close.
    int copy = ok ? ::dup(socket) : -1;
    if (copy < 0 || ssh_options_set(session, SSH_OPTIONS_FD, &copy) != 0) {
        // The message is copied before ssh_free, since its text belongs to the session.
        why = std::string("cannot set the ssh session up: ") + ssh_get_error(session);
        if (copy >= 0) ::close(copy);
        ssh_free(session);
        return nullptr;
    }
    // Set before the session is handed out, so that handshake() can already answer again instead
    // of waiting.
    ssh_set_blocking(session, 0);
    return std::make_unique<LibsshSession>(session);
}

} // namespace nrover
