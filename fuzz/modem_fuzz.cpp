// The virtual modem's two parsers on arbitrary bytes: the Hayes command
// interpreter (what the computer types) and the telnet layer (what the
// network sends), each fed in pieces so that state carried between reads is
// exercised. The telnet layer must also carry any data through a pair of links
// unchanged once they have agreed their options.
#include "check.h"

#include "vmodem/hayes_interpreter.h"
#include "vmodem/telnet_link.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using nrover::fuzz::require;

// Cuts the input into pieces whose lengths come from a stride byte.
template <typename Take>
void inPieces(std::string_view bytes, std::uint8_t stride, Take take) {
    const std::size_t step = stride % 17 + 1;
    for (std::size_t i = 0; i < bytes.size(); i += step)
        take(bytes.substr(i, step));
}

void commandMode(std::string_view bytes, std::uint8_t stride) {
    nrover::HayesInterpreter modem;
    inPieces(bytes, stride, [&](std::string_view piece) {
        nrover::HayesOutput out;
        modem.feed(piece, out);
        for (const auto& action : out.actions) {
            if (action.kind == nrover::ModemAction::Kind::dial) {
                require(!action.address.host.empty(), "a dial names a host");
                require(action.address.port > 0 && action.address.port < 65536,
                        "a dial's port is a TCP port");
            }
        }
    });
    require(modem.carrierWaitSeconds() >= 0 && modem.carrierWaitSeconds() <= 255,
            "S7 stays a register value");
}

void agree(nrover::TelnetLink& a, nrover::TelnetLink& b) {
    std::string ignored;
    for (int round = 0; round < 16; ++round) {
        const std::string fromA = a.takeOutgoing();
        const std::string fromB = b.takeOutgoing();
        if (fromA.empty() && fromB.empty()) return;
        b.receive(fromA, ignored);
        a.receive(fromB, ignored);
    }
    require(false, "telnet negotiation settles");
}

void network(std::string_view bytes, std::uint8_t stride) {
    // Arbitrary network bytes, commands and all, into one link.
    nrover::TelnetLink link;
    link.start();
    std::string data;
    inPieces(bytes, stride, [&](std::string_view piece) { link.receive(piece, data); });
    require(data.size() <= bytes.size(), "data never outgrows what arrived");
    require(link.takeOutgoing().size() <= 64 + 3 * bytes.size(), "answers stay in proportion");

    // The same bytes as data, through two links that agreed their options.
    nrover::TelnetLink sender, receiver;
    sender.start();
    receiver.start();
    agree(sender, receiver);
    sender.send(bytes);
    std::string wire = sender.takeOutgoing(), carried;
    inPieces(wire, stride, [&](std::string_view piece) { receiver.receive(piece, carried); });
    require(carried == bytes, "data passes through the telnet layer unchanged");

    // And through two links outside binary mode, sent in pieces: the NUL after
    // a bare CR comes and goes, a CR LF cut between sends included.
    nrover::TelnetLink plainSender, plainReceiver;
    inPieces(bytes, stride, [&](std::string_view piece) { plainSender.send(piece); });
    plainSender.idle();
    std::string plainCarried;
    plainReceiver.receive(plainSender.takeOutgoing(), plainCarried);
    require(plainCarried == bytes, "data passes outside binary mode unchanged");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t stride = data[0];
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    commandMode(bytes, stride);
    network(bytes, stride);
    return 0;
}
