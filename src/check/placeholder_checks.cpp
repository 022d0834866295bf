/*
 * Compares settings and board fields with the values of the shipped examples and gives a warning,
 * not an error, for each one left unchanged. The user's values, the board name and the password
 * must match as a whole, letter case aside; the phone field is searched for the example host
 * instead, since an address can be written around it.
 */
#include "check/placeholder_checks.h"

#include "check/field_names.h"
#include "check/findings.h"
#include "platform/text.h"
#include "session/board_record.h"
#include "session/settings.h"

#include <string>
#include <string_view>

namespace nrover {

namespace {

// Values the user must change, in the examples as shipped. Compared without
// regard to letter case.
constexpr std::string_view exampleUserName = "JOHN DOE";
constexpr std::string_view examplePhoneNumber = "555-0100";
constexpr std::string_view exampleBirthDate = "071565";
constexpr std::string_view exampleBoardName = "EXAMPLE";
constexpr std::string_view examplePassword = "CHANGE-ME";
// The board's host, however the address around it is written
// (host:port, user@host, scheme://host/...).
constexpr std::string_view exampleHost = "BBS.EXAMPLE.ORG";
constexpr std::string_view hostBefore = "@/";
constexpr std::string_view hostAfter = ":/";

constexpr const char* stillExample = ": still the example's placeholder; put in your own";

enum : int {
    userNameValue = 1,
    phoneNumberValue = 2,
    birthDateValue = 3,
    nameField = 1,
    phoneField = 2,
    passwordField = 4,
};

// Only value is raised to upper case, so an example constant with a lower-case letter in it would
// never match.
bool same(std::string_view value, std::string_view example) {
    return upperCase(value) == example;
}

bool namesExampleHost(std::string_view phone) {
    const std::string upper = upperCase(phone);
    // After a rejected hit the search goes on one character later, so a false start does not hide
    // a real host further on.
    for (std::size_t at = upper.find(exampleHost); at != std::string::npos;
         at = upper.find(exampleHost, at + 1)) {
        const std::size_t end = at + exampleHost.size();
        const bool startsHost = at == 0 || hostBefore.find(upper[at - 1]) != std::string::npos;
        const bool endsHost =
            end == upper.size() || hostAfter.find(upper[end]) != std::string::npos;
        if (startsHost && endsHost) return true;
    }
    return false;
}

void checkSetting(Findings& findings, int value, std::string_view text, std::string_view example) {
    if (same(text, example))
        findings.warning(std::string(settingsFileName) + ": " + settingLabel(value) + " " +
                         isValue(text) + stillExample);
}

// The caller decides whether the field is an example, because the phone needs another comparison
// than the name and the password.
void checkField(Findings& findings, const BoardRecord& board, int number, int field,
                bool isExample) {
    if (isExample)
        findings.warning(recordLabel(number, board) + " " + fieldLabel(field) + " " +
                         isValue(board.field(field)) + stillExample);
}

} // namespace

void checkSettingPlaceholders(Findings& findings, const Settings& settings) {
    checkSetting(findings, userNameValue, settings.userName, exampleUserName);
    checkSetting(findings, phoneNumberValue, settings.phoneNumber, examplePhoneNumber);
    checkSetting(findings, birthDateValue, settings.birthDate, exampleBirthDate);
}

void checkRecordPlaceholders(Findings& findings, const BoardRecord& board, int number) {
    checkField(findings, board, number, nameField, same(board.name(), exampleBoardName));
    checkField(findings, board, number, phoneField, namesExampleHost(board.phone()));
    checkField(findings, board, number, passwordField, same(board.password(), examplePassword));
}

} // namespace nrover
