#pragma once
// A name server for tests of the dial: it answers only when the test lets it,
// with one loopback address on the port asked for, or with "no such host".
#include "vmodem/name_lookup.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace nrover {

class HeldNameServer {
public:
    Resolver resolver() {
        return [state = state_](const std::string& host, const std::string& service) {
            std::unique_lock<std::mutex> hold(state->mutex);
            state->asked = host;
            state->askedChanged.notify_all();
            // Not for ever: a dial that blocks on it fails its test instead of hanging it.
            state->released.wait_for(hold, std::chrono::milliseconds(patienceMs_),
                                     [&] { return state->open; });
            LookupAnswer answer;
            if (state->fail) {
                answer.error = EAI_NONAME;
                return answer;
            }
            ResolvedAddress address;
            auto* in = reinterpret_cast<sockaddr_in*>(&address.storage);
            in->sin_family = AF_INET;
            in->sin_port = htons(static_cast<std::uint16_t>(std::stoi(service)));
            in->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.length = sizeof(sockaddr_in);
            address.family = AF_INET;
            answer.addresses.push_back(address);
            return answer;
        };
    }
    // Lets every lookup asked so far and later answer; fail says "no such host".
    void release(bool fail = false) {
        std::lock_guard<std::mutex> hold(state_->mutex);
        state_->open = true;
        state_->fail = fail;
        state_->released.notify_all();
    }
    // The name the server was last asked, once asked (or "" after the patience).
    std::string asked() {
        std::unique_lock<std::mutex> hold(state_->mutex);
        state_->askedChanged.wait_for(hold, std::chrono::milliseconds(patienceMs_),
                                      [&] { return !state_->asked.empty(); });
        return state_->asked;
    }
    // Whether every lookup given this server has ended and let it go.
    bool allLetGo(int msToWait) {
        for (int waited = 0; state_.use_count() > 1 && waited < msToWait; ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return state_.use_count() == 1;
    }
    ~HeldNameServer() { release(); }

private:
    static constexpr int patienceMs_ = 5000;
    struct State {
        std::mutex mutex;
        std::condition_variable released;
        std::condition_variable askedChanged;
        bool open = false;
        bool fail = false;
        std::string asked;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace nrover
