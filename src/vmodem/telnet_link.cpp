#include "vmodem/telnet_link.h"

#include <algorithm>
#include <cstring>

namespace nrover {

namespace {

constexpr unsigned char iac = 255, dont = 254, doVerb = 253, wont = 252, will = 251, sb = 250,
                        se = 240;
constexpr unsigned char optBinary = TelnetLink::optBinary, optEcho = TelnetLink::optEcho,
                        optSga = TelnetLink::optSga, optTtype = TelnetLink::optTtype,
                        optNaws = TelnetLink::optNaws;
constexpr unsigned char ttypeSend = 1;
// SB TTYPE's IS and our type.
constexpr std::string_view terminalTypeIs("\0ANSI", 5);
// The window size we tell: 80 columns, 25 rows, each as two bytes.
constexpr std::string_view windowSize("\0\x50\0\x19", 4);

// A BBS terminal tells its type and window size and lets the board echo;
// every other option is refused.
TelnetLink::Agreement terminalAgreement() {
    return TelnetLink::Agreement::of({optBinary, optSga, optTtype, optNaws},
                                     {optBinary, optSga, optEcho});
}

} // namespace

TelnetLink::Agreement TelnetLink::Agreement::of(std::initializer_list<unsigned char> weDo,
                                                std::initializer_list<unsigned char> peerDoes) {
    Agreement a;
    for (unsigned char option : weDo)
        a.weDo.set(option);
    for (unsigned char option : peerDoes)
        a.peerDoes.set(option);
    return a;
}

TelnetLink::TelnetLink() : TelnetLink(terminalAgreement()) {}

TelnetLink::TelnetLink(const Agreement& agreement) : agreement_(agreement) {}

void TelnetLink::offer(unsigned char option) {
    askEnable(options_[option].us, will, option);
}

void TelnetLink::request(unsigned char option) {
    askEnable(options_[option].him, doVerb, option);
}

void TelnetLink::subnegotiate(unsigned char option, std::string_view content) {
    outgoing_ += static_cast<char>(iac);
    outgoing_ += static_cast<char>(sb);
    outgoing_ += static_cast<char>(option);
    for (char c : content) {
        outgoing_ += c;
        if (static_cast<unsigned char>(c) == iac) outgoing_ += c;
    }
    outgoing_ += static_cast<char>(iac);
    outgoing_ += static_cast<char>(se);
}

bool TelnetLink::peerDoes(unsigned char option) const {
    return options_[option].him.state == Q::yes;
}

bool TelnetLink::requestPending(unsigned char option) const {
    return options_[option].him.state == Q::wantYes;
}

std::vector<std::string> TelnetLink::takeSubnegotiations() {
    std::vector<std::string> out;
    out.swap(peerSubnegotiations_);
    return out;
}

void TelnetLink::start() {
    for (unsigned char option : {optBinary, optSga}) {
        offer(option);
        request(option);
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
            afterIac(byte, data);
            break;
        case Parse::verb:
            command(verb_, byte);
            parse_ = Parse::data;
            break;
        case Parse::sub:
            takeSubnegotiation(network);
            continue;
        case Parse::subIac:
            if (byte == se) {
                parse_ = Parse::data;
                subnegotiationEnded();
            } else if (byte == iac || byte < se) {
                // IAC IAC, or IAC and a byte that is no command: one byte of
                // content, still inside.
                if (subLength_ < keptSubnegotiationLength) subKept_ += static_cast<char>(byte);
                parse_ = ++subLength_ < subnegotiationLimit ? Parse::sub : Parse::data;
            } else {
                afterIac(byte, data); // another command ends it, and acts
            }
            break;
        }
        network.remove_prefix(1);
    }
}

// The byte after an IAC outside a subnegotiation.
void TelnetLink::afterIac(unsigned char byte, std::string& data) {
    if (byte == iac) {
        static constexpr char dataIac = static_cast<char>(iac);
        takeData(std::string_view(&dataIac, 1), data); // IAC IAC is the data byte 255
        parse_ = Parse::data;
    } else if (byte >= will) {
        verb_ = byte;
        parse_ = Parse::verb;
    } else if (byte == sb) {
        subLength_ = 0;
        subKept_.clear();
        parse_ = Parse::sub;
    } else {
        parse_ = Parse::data; // NOP, GA, a stray SE and the rest mean nothing to us
    }
}

// Skips content up to the next IAC at once, so a long subnegotiation costs no
// more than reading it, and ends it at its limit.
void TelnetLink::takeSubnegotiation(std::string_view& network) {
    const std::size_t look = std::min(subnegotiationLimit - subLength_, network.size());
    const void* found = std::memchr(network.data(), iac, look);
    // Its first bytes are kept for the end.
    for (std::size_t i = 0;
         subLength_ + i < keptSubnegotiationLength && i < look && network[i] != '\xFF'; ++i)
        subKept_ += network[i];
    if (!found) {
        network.remove_prefix(look);
        subLength_ += look;
        if (subLength_ == subnegotiationLimit) parse_ = Parse::data;
        return;
    }
    const auto content = static_cast<std::size_t>(static_cast<const char*>(found) - network.data());
    subLength_ += content;
    network.remove_prefix(content + 1);
    parse_ = Parse::subIac;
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

// A whole subnegotiation, ended by IAC SE. The one we answer is the
// question for our terminal type, once we agreed to tell it, a few times a
// call at most; one of an option the peer performs is kept for our owner.
void TelnetLink::subnegotiationEnded() {
    if (subLength_ != subKept_.size() || subKept_.empty()) return; // too long to mean anything
    const auto option = static_cast<unsigned char>(subKept_[0]);
    if (options_[option].him.state == Q::yes && peerSubnegotiations_.size() < keptSubnegotiations)
        peerSubnegotiations_.push_back(subKept_);
    if (subLength_ != 2 || option != optTtype || subKept_[1] != static_cast<char>(ttypeSend))
        return;
    if (options_[optTtype].us.state != Q::yes || typeAnswers_ == maxTypeAnswers) return;
    ++typeAnswers_;
    subnegotiate(optTtype, terminalTypeIs);
}

// Told as soon as we agree to tell it.
void TelnetLink::sendWindowSize() {
    subnegotiate(optNaws, windowSize);
}

void TelnetLink::command(unsigned char verb, unsigned char option) {
    Option& o = options_[option];
    switch (verb) {
    case will:
        onEnable(o.him, agreement_.peerDoes.test(option), doVerb, dont, option);
        break;
    case wont:
        onDisable(o.him, doVerb, dont, option);
        break;
    case doVerb: {
        const bool wasOn = o.us.state == Q::yes;
        onEnable(o.us, agreement_.weDo.test(option), will, wont, option);
        if (option == optNaws && !wasOn && o.us.state == Q::yes) sendWindowSize();
        break;
    }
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
        // The peer takes back a request we refused: its next one is new.
        side.refused = false;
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
    if (data.empty()) return;
    outgoing_.reserve(outgoing_.size() + data.size() + 1);
    if (heldCr_) {
        heldCr_ = false;
        sendCr(data.front() == '\n');
    }
    const bool binary = binaryOut();
    for (std::size_t i = 0; i < data.size(); ++i) {
        const char c = data[i];
        if (c == '\r' && !binary) {
            // Outside binary mode a bare CR goes out as CR NUL; whether it is
            // bare is known with the byte after it.
            if (i + 1 == data.size())
                heldCr_ = true;
            else
                sendCr(data[i + 1] == '\n');
            continue;
        }
        outgoing_ += c;
        if (static_cast<unsigned char>(c) == iac) outgoing_ += c;
    }
}

void TelnetLink::idle() {
    if (!heldCr_) return;
    heldCr_ = false;
    sendCr(false);
}

void TelnetLink::sendCr(bool lineFeedNext) {
    outgoing_ += '\r';
    if (!lineFeedNext && !binaryOut()) outgoing_ += '\0';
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
