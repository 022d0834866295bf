#pragma once
// Whether a board's phone field can be dialled on the port it is called on:
// a telephone number for a modem on a device, an address for the virtual
// modem (host[:port] for telnet and raw, [user@]host[:port] for ssh).
#include <string>

namespace nrover {

class BoardRecord;
class CheckHost;
class Findings;
struct Settings;

// What NROVER_COMn makes of port n.
struct PortKind {
    std::string variable; // "NROVER_COM1"
    std::string word;     // "telnet", "raw", "ssh", or the device path
    bool device = true;   // a modem on a serial device
    int defaultPort = 0;  // the virtual modem's port when an address names none
    bool allowUser = false;
    std::string problem; // when the value is neither a path nor a kind
};

PortKind portKindOf(CheckHost& host, int port);

// The dial command itself (value 9 of nrover.cfg) must tell the modem to dial.
void checkDialPrefix(Findings& findings, const Settings& settings);
// The board's phone field on a port of this kind.
void checkPhone(Findings& findings, const PortKind& kind, const Settings& settings,
                const BoardRecord& board, int number);

} // namespace nrover
