/*
 * Checks whether the modem on a port could dial each board's phone, without dialling. portKindOf()
 * first sorts the port into a real device or a virtual modem, and checkPhone() then applies the
 * rules for that kind. For a virtual modem the phone is joined to what follows the D of the dial
 * prefix before it is read, so the address judged is the one the prefix leads to. Problems go into
 * Findings.
 */
#include "check/dial_checks.h"

#include "check/check_host.h"
#include "check/field_names.h"
#include "check/findings.h"
#include "platform/posix_serial.h"
#include "platform/text.h"
#include "session/board_record.h"
#include "session/settings.h"
#include "vmodem/dial_address.h"

#include <string_view>

namespace nrover {

namespace {

constexpr int dialPrefixValue = 9;
constexpr int phoneField = 2;
constexpr const char* variablePrefix = "NROVER_COM";
// What a modem takes in a number: digits, the dial modifiers, and the
// characters people write numbers with, which it passes over.
constexpr std::string_view dialCharacters = "0123456789*#,;!@WwPpTtRrAaBbCcDd()- ";

// How a bare address reads on a port of each kind.
const char* bareForm(LineKind kind) {
    return kind == LineKind::ssh ? "[user@]host[:port]" : "host[:port]";
}

// The value as every message shows it: a URL's password out of sight.
std::string phoneLabel(const BoardRecord& board, int number) {
    return recordLabel(number, board) + " " + fieldLabel(phoneField) + " " +
           isValue(shownAddress(board.phone()));
}

// What follows the D of the dial command.
std::string_view afterDial(std::string_view prefix) {
    // The last D counts, in either case: "ATDT" gives "T", "atdp9," gives "p9,", and a prefix
    // ending in D gives nothing. The result is a view into prefix, which must outlive it.
    const std::size_t d = upperCase(prefix).rfind('D');
    return d == std::string::npos ? std::string_view() : prefix.substr(d + 1);
}

std::string dialledAddress(std::string_view prefix, std::string_view phone) {
    return dialStringAddress(std::string(afterDial(prefix)) + std::string(phone));
}

} // namespace

PortKind portKindOf(CheckHost& host, int port) {
    PortKind kind;
    kind.variable = variablePrefix + std::to_string(port);
    const std::optional<std::string> value = host.variable(kind.variable);
    // A variable set to nothing is treated like one that is not set.
    kind.word = value && !value->empty() ? *value : defaultDeviceFor(port);
    kind.problem = portVariableProblem(port, kind.word);
    // A word with a problem is not sorted any further, so look at kind.problem before relying on
    // device or lineKind.
    if (!kind.problem.empty()) return kind;
    if (isVirtualModemWord(kind.word)) {
        kind.device = false;
        kind.lineKind = lineKindFor(lowerCase(kind.word));
    }
    return kind;
}

void checkDialPrefix(Findings& findings, const Settings& settings) {
    // Either case will do. Without a D, afterDial() yields nothing and the phone would be read as
    // if the prefix were empty.
    if (upperCase(settings.dialPrefix).find('D') != std::string::npos) return;
    findings.error(std::string(settingsFileName) + ": " + settingLabel(dialPrefixValue) + " " +
                   isValue(settings.dialPrefix) + ": has no D, so the modem is never told to dial");
}

void checkPhone(Findings& findings, const PortKind& kind, const Settings& settings,
                const BoardRecord& board, int number) {
    const std::string& phone = board.phone();
    if (phone.empty()) {
        findings.error(phoneLabel(board, number) + ": nothing to dial");
        return;
    }
    if (kind.device) {
        if (looksLikeUrl(phone)) {
            findings.error(
                urlOnDeviceProblem(board, number, kind.variable, "the device " + kind.word));
            return;
        }
        // Only the first bad character is named: "555x1234" is reported for its "x".
        const std::size_t bad = phone.find_first_not_of(dialCharacters);
        if (bad != std::string::npos)
            findings.error(phoneLabel(board, number) + ": a modem cannot dial \"" +
                           phone.substr(bad, 1) + "\" (" + kind.variable + " is the device " +
                           kind.word + ")");
        return;
    }
    // From here on the port is a virtual modem, and it is the address after the prefix that must
    // be readable, not the phone alone.
    const std::string address = dialledAddress(settings.dialPrefix, phone);
    const DialAddressReading reading = readDialAddress(address, kind.lineKind);
    if (!reading.ok) {
        // A URL says its own kind; a bare address is read as the port's.
        const std::string on = looksLikeUrl(address)
                                   ? std::string()
                                   : " (" + kind.variable + " is " + kind.word + ", which dials " +
                                         bareForm(kind.lineKind) + ")";
        findings.error(phoneLabel(board, number) + ": " + reading.problem + on);
        return;
    }
    // Spaces are left out of the comparison: a phone written "host : 23" draws no warning when
    // "host:23" is dialled. Any other difference means the prefix or the phone's own first letters
    // changed the address.
    std::string plain;
    for (char c : phone)
        if (c != ' ') plain += c;
    if (address != plain)
        findings.warning(phoneLabel(board, number) + ": after " + settingLabel(dialPrefixValue) +
                         " the modem dials " + shownAddress(address) +
                         " (a leading T or P chooses tone or "
                         "pulse dialling)");
}

// Only a URL that can be read counts; a bare address or a malformed URL gives false, and
// checkPhone() is what reports the latter.
bool holdsSshPassword(const Settings& settings, const BoardRecord& board) {
    const std::string address = dialledAddress(settings.dialPrefix, board.phone());
    if (!looksLikeUrl(address)) return false;
    const DialAddressReading reading = readDialAddress(address, LineKind::ssh);
    return reading.ok && reading.address.hasPassword;
}

// device is a phrase to follow "is", as in checkPhone()'s "the device " and the port's word, not
// just a path.
std::string urlOnDeviceProblem(const BoardRecord& board, int number, const std::string& variable,
                               const std::string& device) {
    return phoneLabel(board, number) + ": a URL is dialled only by the virtual modem, and " +
           variable + " is " + device + " (set it to telnet, raw or ssh)";
}

} // namespace nrover
