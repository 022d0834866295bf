#include "vmodem/telnet_link.h"

#include <cstring>

namespace nrover {

namespace {

constexpr unsigned char iac = 255, dont = 254, doVerb = 253, wont = 252, will = 251, sb = 250,
                        se = 240;
constexpr unsigned char optBinary = 0, optSga = 3;

// What we agree to, both ways; every other option is refused.
bool supported(unsigned char option) {
    return option == optBinary || option == optSga;
}

} // namespace

void TelnetLink::start() {
    for (unsigned char option : {optBinary, optSga}) {
        askEnable(options_[option].us, will, option);
        askEnable(options_[option].him, doVerb, option);
    }
}

void TelnetLink::receive(std::string_view network, std::string& data) {
    while (!network.empty()) {
        const auto byte = static_cast<unsigned char>(network.front());
        switch (parse_) {
        case Parse::data: {
            // Data comes in runs, up to the next IAC: a flooding board sends it
            // by the megabyte.
            const void* found = std::memchr(network.data(), iac, network.size());
            const std::size_t run =
                found ? static_cast<std::size_t>(static_cast<const char*>(found) - network.data())
                      : network.size();
            takeData(network.substr(0, run), data);
            network.remove_prefix(run);
            if (!network.empty()) {
                parse_ = Parse::iac;
                network.remove_prefix(1);
            }
            continue;
        }
        case Parse::iac:
            if (byte == iac) {
                takeData(network.substr(0, 1), data); // IAC IAC is the data byte 255
                parse_ = Parse::data;
            } else if (byte >= will) {
                verb_ = byte;
                parse_ = Parse::verb;
            } else {
                // IAC SB starts a subnegotiation; every other command (NOP, GA,
                // a stray SE) means nothing to us.
                parse_ = byte == sb ? Parse::sub : Parse::data;
            }
            break;
        case Parse::verb:
            command(verb_, byte);
            parse_ = Parse::data;
            break;
        case Parse::sub: {
            // Skip to the next IAC at once: an endless subnegotiation costs no
            // more than reading it.
            const void* found = std::memchr(network.data(), iac, network.size());
            if (!found) return;
            network.remove_prefix(
                static_cast<std::size_t>(static_cast<const char*>(found) - network.data()) + 1);
            parse_ = Parse::subIac;
            continue;
        }
        case Parse::subIac:
            // Only IAC SE ends it; IAC IAC and anything malformed stay inside.
            parse_ = byte == se ? Parse::data : Parse::sub;
            break;
        }
        network.remove_prefix(1);
    }
}

void TelnetLink::takeData(std::string_view bytes, std::string& data) {
    if (bytes.empty()) return;
    const bool endsInCr = bytes.back() == '\r';
    if (!binaryIn()) {
        std::size_t start = 0;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const bool afterBareCr = i == 0 ? afterCr_ : bytes[i - 1] == '\r';
            if (bytes[i] != '\0' || !afterBareCr) continue;
            data.append(bytes.substr(start, i - start));
            start = i + 1;
        }
        bytes.remove_prefix(start);
    }
    data.append(bytes);
    afterCr_ = endsInCr;
}

void TelnetLink::command(unsigned char verb, unsigned char option) {
    Option& o = options_[option];
    switch (verb) {
    case will:
        onEnable(o.him, supported(option), doVerb, dont, option);
        break;
    case wont:
        onDisable(o.him, doVerb, dont, option);
        break;
    case doVerb:
        onEnable(o.us, supported(option), will, wont, option);
        break;
    case dont:
        onDisable(o.us, will, wont, option);
        break;
    default:
        break;
    }
}

void TelnetLink::askEnable(Side& side, unsigned char verb, unsigned char option) {
    switch (side.state) {
    case Q::no:
        side.state = Q::wantYes;
        reply(verb, option);
        break;
    case Q::wantNo:
        side.opposite = true;
        break;
    case Q::wantYes:
        side.opposite = false;
        break;
    case Q::yes:
        break;
    }
}

// The peer asks for the option, or agrees to our asking for it.
void TelnetLink::onEnable(Side& side, bool agreeable, unsigned char agree, unsigned char refuse,
                          unsigned char option) {
    switch (side.state) {
    case Q::no:
        if (agreeable) {
            side.state = Q::yes;
            reply(agree, option);
        } else if (!side.refused) {
            // The state stays "no", so a repeated request would be answered
            // again and again: once is enough.
            side.refused = true;
            reply(refuse, option);
        }
        break;
    case Q::yes:
        break;
    case Q::wantNo:
        // Our refusal answered by an offer: the peer is confused; take it as no,
        // unless we wanted it back meanwhile.
        side.state = side.opposite ? Q::yes : Q::no;
        side.opposite = false;
        break;
    case Q::wantYes:
        if (side.opposite) {
            side.state = Q::wantNo;
            side.opposite = false;
            reply(refuse, option);
        } else {
            side.state = Q::yes;
        }
        break;
    }
}

// The peer refuses the option, or stops it.
void TelnetLink::onDisable(Side& side, unsigned char agree, unsigned char refuse,
                           unsigned char option) {
    switch (side.state) {
    case Q::no:
        break;
    case Q::yes:
        side.state = Q::no;
        reply(refuse, option);
        break;
    case Q::wantNo:
        if (side.opposite) {
            side.state = Q::wantYes;
            side.opposite = false;
            reply(agree, option);
        } else {
            side.state = Q::no;
        }
        break;
    case Q::wantYes:
        side.state = Q::no;
        side.opposite = false;
        break;
    }
}

void TelnetLink::reply(unsigned char verb, unsigned char option) {
    outgoing_ += static_cast<char>(iac);
    outgoing_ += static_cast<char>(verb);
    outgoing_ += static_cast<char>(option);
}

void TelnetLink::send(std::string_view data) {
    const bool binary = binaryOut();
    outgoing_.reserve(outgoing_.size() + data.size());
    for (std::size_t i = 0; i < data.size(); ++i) {
        const char c = data[i];
        outgoing_ += c;
        if (static_cast<unsigned char>(c) == iac) outgoing_ += c;
        // Outside binary mode a bare CR goes out as CR NUL.
        if (c == '\r' && !binary && (i + 1 == data.size() || data[i + 1] != '\n'))
            outgoing_ += '\0';
    }
}

std::string TelnetLink::takeOutgoing() {
    std::string out;
    out.swap(outgoing_);
    return out;
}

bool TelnetLink::binaryIn() const {
    return options_[optBinary].him.state == Q::yes;
}
bool TelnetLink::binaryOut() const {
    return options_[optBinary].us.state == Q::yes;
}
bool TelnetLink::settled() const {
    const Option& binary = options_[optBinary];
    return binary.us.state != Q::wantYes && binary.him.state != Q::wantYes;
}

} // namespace nrover
