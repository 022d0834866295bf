#pragma once
// Whether a board's phone field can be dialled on the port it is called on:
// a telephone number for a modem on a device, an address for the virtual
// modem (host[:port] for telnet and raw, [user@]host[:port] for ssh, or a
// URL that chooses the kind for the board, see vmodem/dial_address.h).
#include "vmodem/dial_address.h"

#include <string>

namespace nrover {

class BoardRecord;
class CheckHost;
class Findings;
struct Settings;

// What NROVER_COMn makes of port n.
struct PortKind {
    std::string variable;                 // "NROVER_COM1"
    std::string word;                     // "telnet", "raw", "ssh", or the device path
    bool device = true;                   // a modem on a serial device
    LineKind lineKind = LineKind::telnet; // how the virtual modem dials a bare address
    std::string problem;                  // when the value is neither a path nor a kind
};

PortKind portKindOf(CheckHost& host, int port);

// The dial command itself (value 9 of nrover.cfg) must tell the modem to dial.
void checkDialPrefix(Findings& findings, const Settings& settings);
// The board's phone field on a port of this kind.
void checkPhone(Findings& findings, const PortKind& kind, const Settings& settings,
                const BoardRecord& board, int number);

// Whether the board's phone field is an ssh:// URL that holds a password.
bool holdsSshPassword(const Settings& settings, const BoardRecord& board);

// A URL in the phone field of record `number` on a port that is a modem
// device (variable "NROVER_COM1", device "the device /dev/ttyS0" or "a modem
// device"): the message of the check and of the run's dial.
std::string urlOnDeviceProblem(const BoardRecord& board, int number, const std::string& variable,
                               const std::string& device);

} // namespace nrover
