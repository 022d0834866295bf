#pragma once
// The SSH line of the virtual modem. A dial is the TCP connection, then the
// SSH handshake, the server's key checked against the known-hosts file, the
// login and a shell on a pty ("ansi", 80 x 25), all before CONNECT; online,
// the channel carries the data, 8 bits both ways.
//
// How a dial fails: the TCP connection's failures are its own ("refused",
// BUSY; "unreachable", NO CARRIER); once it is up, every failure is
// "rejected" (NO CARRIER) with the reason as problem(): a host key that is
// not known or has changed (never accepted on its own: the reason says how to
// add it), a login the server does not take, a server that is no SSH server.
//
// The login tries the keys of the user's agent and ~/.ssh, then a password,
// by "password" and then "keyboard-interactive": the ssh account's own from
// an ssh:// URL, else the board's. The user is the dial string's, else the
// local login name, as ssh(1) has it.
//
// ~ is one home for everything: $HOME when set, else the home of the password
// database. The keys are in ~/.ssh; the known-hosts file is ~/.ssh/known_hosts,
// or the file NROVER_KNOWN_HOSTS names. A known-hosts file that is there but
// no regular file (a FIFO, a folder) is refused without opening it.
//
// The whole dial is bounded by the modem's carrier wait; its reason then
// names the stage that did not finish, and no failure has an empty reason.
#include "vmodem/ssh_session.h"
#include "vmodem/virtual_modem.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace nrover {

inline constexpr int sshDefaultPort = 22;

using SshSessionOpener =
    std::function<std::unique_ptr<SshSession>(int socket, const SshTarget&, std::string& why)>;

// The SSH dial over a TCP attempt, with the session made by open once TCP is
// up. knownHostsShown is the file's name as the reason shows it.
// password is the one the login may offer, none for keys only.
std::unique_ptr<DialAttempt> sshDialAttempt(std::unique_ptr<DialAttempt> tcp, SshTarget target,
                                            std::optional<std::string> password,
                                            std::string knownHostsShown,
                                            SshSessionOpener open = openLibsshSession);

// The password the login offers: the ssh account's own from the URL, else
// the board's; none when neither is given.
std::optional<std::string> sshLoginPassword(const DialRequest& request);

// The home ~/.ssh is found in: $HOME when set, else the password database's.
std::string sshHomeDirectory();

// The dial on the real network, with the user's known-hosts file.
std::unique_ptr<DialAttempt> connectSsh(const DialRequest& request);

} // namespace nrover
