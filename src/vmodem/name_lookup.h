#pragma once
// Looking up the host a dial names without holding the caller. An address
// written in numbers is read at once; a name is looked up on a thread of its
// own, and a descriptor turns readable when its answer has come. The lines of
// a session share one loop: a name server that takes its time, or never
// answers, must hold only the call that asked it.
#include <sys/socket.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nrover {

struct ResolvedAddress {
    sockaddr_storage storage{};
    socklen_t length = 0;
    int family = AF_UNSPEC;
};

// What a lookup found: the addresses to try in turn, or a getaddrinfo error
// (EAI_...) and no address.
struct LookupAnswer {
    int error = 0;
    std::vector<ResolvedAddress> addresses;
};

// Looks host up for a TCP connection to the numeric service, blocking until
// the answer comes. systemResolver asks getaddrinfo; tests give their own.
using Resolver = std::function<LookupAnswer(const std::string& host, const std::string& service)>;
LookupAnswer systemResolver(const std::string& host, const std::string& service);

class NameLookup {
public:
    NameLookup(const std::string& host, int port, Resolver resolver = systemResolver);
    // Never waits: a lookup still under way finishes on its own and is dropped.
    ~NameLookup();
    NameLookup(const NameLookup&) = delete;
    NameLookup& operator=(const NameLookup&) = delete;

    // Whether the answer has come; never blocks.
    bool done() const;
    // Once done: the answer (once).
    LookupAnswer take();
    // Readable (POLLIN) once the answer has come; -1 when it came at once.
    int waitFd() const;

private:
    struct Pending;
    std::shared_ptr<Pending> pending_; // shared with the lookup's thread
    LookupAnswer answer_;              // an answer that came at once
};

} // namespace nrover
