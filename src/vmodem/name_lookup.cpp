#include "vmodem/name_lookup.h"

#include "platform/unique_fd.h"

#include <netdb.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace nrover {

namespace {

LookupAnswer lookUp(const std::string& host, const std::string& service, int flags) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV | flags;
    addrinfo* list = nullptr;
    LookupAnswer answer;
    answer.error = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &list);
    if (answer.error != 0) return answer;
    for (const addrinfo* a = list; a != nullptr; a = a->ai_next) {
        if (a->ai_addrlen > sizeof(sockaddr_storage)) continue;
        ResolvedAddress address;
        std::memcpy(&address.storage, a->ai_addr, a->ai_addrlen);
        address.length = a->ai_addrlen;
        address.family = a->ai_family;
        answer.addresses.push_back(address);
    }
    ::freeaddrinfo(list);
    return answer;
}

} // namespace

LookupAnswer systemResolver(const std::string& host, const std::string& service) {
    return lookUp(host, service, 0);
}

// What the lookup's thread and its owner share; the last of them to let go
// frees it, so the thread of an abandoned lookup writes into a descriptor
// that is still its own.
struct NameLookup::Pending {
    std::mutex mutex;
    bool done = false;
    LookupAnswer answer;
    UniqueFd event;
};

NameLookup::NameLookup(const std::string& host, int port, Resolver resolver) {
    const std::string service = std::to_string(port);
    answer_ = lookUp(host, service, AI_NUMERICHOST);
    if (answer_.error != EAI_NONAME) return; // an address in numbers, or no address at all
    auto pending = std::make_shared<Pending>();
    pending->event.reset(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    if (pending->event.isOpen()) {
        try {
            std::thread([pending, host, service, resolver] {
                LookupAnswer answer = resolver(host, service);
                {
                    std::lock_guard<std::mutex> hold(pending->mutex);
                    pending->answer = std::move(answer);
                    pending->done = true;
                }
                const std::uint64_t one = 1;
                [[maybe_unused]] ssize_t written = ::write(pending->event.get(), &one, sizeof one);
            }).detach();
            pending_ = std::move(pending);
            return;
        } catch (const std::system_error&) {
            // No thread to be had: look it up here, as a lone line would.
        }
    }
    answer_ = resolver(host, service);
}

NameLookup::~NameLookup() = default;

bool NameLookup::done() const {
    if (!pending_) return true;
    std::lock_guard<std::mutex> hold(pending_->mutex);
    return pending_->done;
}

LookupAnswer NameLookup::take() {
    if (pending_) {
        std::lock_guard<std::mutex> hold(pending_->mutex);
        return std::move(pending_->answer);
    }
    return std::move(answer_);
}

int NameLookup::waitFd() const {
    return pending_ ? pending_->event.get() : -1;
}

} // namespace nrover
