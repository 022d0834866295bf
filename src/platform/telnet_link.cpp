#include "platform/telnet_link.h"

#include <libtelnet.h>

#include <new>

namespace nrover {

namespace {

// What we agree to: BINARY and SGA both ways. Options missing here are refused
// by the library with WONT/DONT.
const telnet_telopt_t supportedOptions[] = {
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {-1, 0, 0},
};

} // namespace

struct TelnetLink::State {
    telnet_t* telnet = nullptr;
    std::string outgoing;
    std::string* data = nullptr; // where received data goes during receive()
    bool binaryIn = false;
    bool binaryOut = false;
    bool afterCr = false; // the last data byte received was a CR

    static void onEvent(telnet_t*, telnet_event_t* event, void* userData) {
        static_cast<State*>(userData)->handle(*event);
    }

    void handle(const telnet_event_t& event) {
        switch (event.type) {
        case TELNET_EV_DATA:
            takeData(event.data.buffer, event.data.size);
            break;
        case TELNET_EV_SEND:
            outgoing.append(event.data.buffer, event.data.size);
            break;
        case TELNET_EV_WILL:
            if (event.neg.telopt == TELNET_TELOPT_BINARY) binaryIn = true;
            break;
        case TELNET_EV_WONT:
            if (event.neg.telopt == TELNET_TELOPT_BINARY) binaryIn = false;
            break;
        case TELNET_EV_DO:
            if (event.neg.telopt == TELNET_TELOPT_BINARY) binaryOut = true;
            break;
        case TELNET_EV_DONT:
            if (event.neg.telopt == TELNET_TELOPT_BINARY) binaryOut = false;
            break;
        default:
            // Other commands, subnegotiations and protocol warnings carry nothing
            // for the board's text; a broken sequence is dropped, not shown.
            break;
        }
    }

    // Appends the data in runs: a flooding board sends it by the megabyte.
    void takeData(const char* bytes, std::size_t size) {
        if (data == nullptr || size == 0) return;
        std::size_t start = 0;
        if (!binaryIn) {
            for (std::size_t i = 0; i < size; ++i) {
                const bool afterBareCr = i == 0 ? afterCr : bytes[i - 1] == '\r';
                if (bytes[i] != '\0' || !afterBareCr) continue;
                data->append(bytes + start, i - start);
                start = i + 1;
            }
        }
        data->append(bytes + start, size - start);
        afterCr = bytes[size - 1] == '\r';
    }
};

TelnetLink::TelnetLink() : state_(std::make_unique<State>()) {
    state_->telnet = telnet_init(supportedOptions, &State::onEvent, 0, state_.get());
    if (state_->telnet == nullptr) throw std::bad_alloc();
}

TelnetLink::~TelnetLink() {
    telnet_free(state_->telnet);
}

void TelnetLink::start() {
    telnet_negotiate(state_->telnet, TELNET_WILL, TELNET_TELOPT_BINARY);
    telnet_negotiate(state_->telnet, TELNET_DO, TELNET_TELOPT_BINARY);
    telnet_negotiate(state_->telnet, TELNET_WILL, TELNET_TELOPT_SGA);
    telnet_negotiate(state_->telnet, TELNET_DO, TELNET_TELOPT_SGA);
}

void TelnetLink::receive(std::string_view network, std::string& data) {
    if (network.empty()) return;
    state_->data = &data;
    telnet_recv(state_->telnet, network.data(), network.size());
    state_->data = nullptr;
}

void TelnetLink::send(std::string_view data) {
    if (state_->binaryOut) {
        telnet_send(state_->telnet, data.data(), data.size());
        return;
    }
    // Outside binary mode a bare CR goes out as CR NUL.
    static const char nul = '\0';
    std::size_t start = 0;
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (data[i] != '\r' || (i + 1 < data.size() && data[i + 1] == '\n')) continue;
        telnet_send(state_->telnet, data.data() + start, i + 1 - start);
        telnet_send(state_->telnet, &nul, 1);
        start = i + 1;
    }
    if (start < data.size()) telnet_send(state_->telnet, data.data() + start, data.size() - start);
}

std::string TelnetLink::takeOutgoing() {
    std::string out;
    out.swap(state_->outgoing);
    return out;
}

bool TelnetLink::binaryIn() const {
    return state_->binaryIn;
}
bool TelnetLink::binaryOut() const {
    return state_->binaryOut;
}

} // namespace nrover
