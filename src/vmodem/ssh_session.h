#pragma once
// One SSH client session on a connected socket, step by step and never
// blocking: each call does what it can and says whether it is done, is to be
// called again once the socket is ready (again), or has failed (why in
// error()). A step that says "again" is called again with the same arguments
// before anything else is asked.
//
// The order is the caller's: handshake(), hostKey(), the authentications,
// openShell(), then read() and write() for as long as the call lasts.
#include <memory>
#include <string>
#include <string_view>

namespace nrover {

class SshSession {
public:
    enum class Step { done, again, failed };
    enum class HostKey { known, unknown, changed, unreadable };
    enum class Auth { accepted, again, denied, partial, failed };

    virtual ~SshSession() = default;

    // Key exchange with the server.
    virtual Step handshake() = 0;
    // The server's key against the known-hosts file, and its fingerprint.
    virtual HostKey hostKey(std::string& fingerprint) = 0;
    // Authentication with no credentials, which also tells the methods the
    // server offers (publicKey, password, keyboardInteractive).
    virtual Auth authNone() = 0;
    virtual bool offersPublicKey() const = 0;
    virtual bool offersPassword() const = 0;
    virtual bool offersKeyboardInteractive() const = 0;
    // The keys of the user's agent and ~/.ssh, one after the other.
    virtual Auth authPublicKey() = 0;
    virtual Auth authPassword(const std::string& password) = 0;
    // Answers every question the server asks with the password.
    virtual Auth authKeyboardInteractive(const std::string& password) = 0;
    // A channel with a pty (term, columns, rows) and a shell on it.
    virtual Step openShell(const char* term, int columns, int rows) = 0;

    // Online. read(): bytes (>0), 0 when the channel has ended, -1 when
    // nothing waits now. write(): how many bytes it took (maybe none while
    // the server's window is closed), -1 when the session has failed.
    virtual long read(char* buffer, std::size_t size) = 0;
    virtual long write(std::string_view data) = 0;
    // Whether read() has something to give without the socket becoming readable.
    virtual bool holdsInput() = 0;
    // Whether what was taken still waits for the socket to take it.
    virtual bool writePending() const = 0;
    // Moves what waits to the socket as far as it takes it now.
    virtual void flush() = 0;

    virtual std::string error() const = 0;
};

struct SshTarget {
    std::string host;
    int port = 22;
    std::string user;
    std::string knownHosts;   // the known-hosts file to check against
    std::string sshDirectory; // where the keys are; empty: libssh's own choice
};

// Why the known-hosts file cannot be used, or "": one that is there but is no
// regular file is never opened, since libssh opens it as it is (a FIFO would
// hold the program in open() for as long as nobody writes to it, a folder
// would pass for "no key known").
std::string knownHostsProblem(const std::string& file);

// A session over libssh on socket (which stays the caller's; the session
// works on a copy of it). Returns nullptr with why set when none can be made.
std::unique_ptr<SshSession> openLibsshSession(int socket, const SshTarget& target,
                                              std::string& why);

} // namespace nrover
