/*
 * Checks each setting by itself and adds errors or warnings to the shared findings. The records
 * within scope are first boiled down to a few yes-or-no needs, and these decide whether a missing
 * command or packet folder is an error, a warning or nothing. The host answers what the settings'
 * text cannot: whether a program, a folder or a writable folder exists. Messages share one label
 * form, so each finding shows the setting and its value.
 */
#include "check/setting_checks.h"

#include "check/check_host.h"
#include "check/check_scope.h"
#include "check/dial_checks.h"
#include "check/field_names.h"
#include "check/findings.h"
#include "check/placeholder_checks.h"
#include "check/port_checks.h"
#include "platform/files.h"
#include "platform/name_match.h"
#include "platform/text.h"
#include "session/bbs_directory.h"
#include "session/settings.h"
#include "session/yes_setting.h"

#include <string_view>

namespace nrover {

namespace {

// These numbers are handed to settingLabel, so a wrong one would make a message name another
// setting.
enum Value : int {
    birthDateValue = 3,
    killRepFilesValue = 4,
    redialLimitValue = 5,
    downloadCommandValue = 6,
    uploadCommandValue = 7,
    sessionReportValue = 12,
    extraLogoffValue = 14,
    singleKeyValue = 15,
    packetDirectoryValue = 16,
};

constexpr std::size_t birthDateLength = 6;
// Characters that make a command's first word something only the shell can
// judge (a variable, a quote, a subshell).
constexpr std::string_view shellSyntax = "$`'\"\\;|&()<>{}*?[]~";

// What the boards the run calls ask of the settings.
struct Needs {
    bool packetFolder = false; // a mail door exchange: packets come from and go to it
    bool download = false;
    bool upload = false;
};

// A null directory leaves every need false: an empty command then passes in silence, and a packet
// folder that does not exist is a warning at most.
Needs needsOf(const BbsDirectory* directory, const CheckScope& scope) {
    Needs needs;
    if (!directory) return needs;
    for (std::size_t i = 0; i < directory->records().size(); ++i) {
        // The scope counts records from 1, the vector from 0.
        if (!scope.calls(static_cast<int>(i) + 1)) continue;
        const BoardRecord& board = directory->records()[i];
        // Upper case lets small task letters count as well. Tasks holding only D ask for the
        // packet folder and the download command; U asks for the folder and the upload command.
        const std::string tasks = upperCase(board.doorTasks());
        const bool sends = tasks.find('U') != std::string::npos;
        const bool fetches = tasks.find('D') != std::string::npos;
        needs.packetFolder = needs.packetFolder || sends || fetches;
        // Needs only ever turn on, so one board is enough to set them for the whole run. Of a
        // board's own file lists, just the first entry is looked at.
        needs.download = needs.download || fetches || !board.download(1).empty();
        needs.upload = needs.upload || sends || !board.upload(1).file.empty();
    }
    return needs;
}

std::string label(int value, std::string_view text) {
    return std::string(settingsFileName) + ": " + settingLabel(value) + " " + isValue(text);
}

// The program a command line starts: its first word after any VAR=value
// words; empty when only the shell could tell.
std::string programOf(std::string_view command) {
    // Each round drops one assignment word. "A=1 sz -b" loses "A=1" and then yields "sz"; "A=$B
    // sz" yields nothing, because shell characters are tested before the equals sign. A command of
    // assignments alone ends at the empty return.
    for (;;) {
        const std::size_t start = command.find_first_not_of(' ');
        if (start == std::string_view::npos) return {};
        command.remove_prefix(start);
        const std::string_view word = command.substr(0, command.find(' '));
        if (word.find_first_of(shellSyntax) != std::string_view::npos) return {};
        if (word.find('=') == std::string_view::npos) return std::string(word);
        command.remove_prefix(word.size());
    }
}

void checkCommand(Findings& findings, int value, const std::string& command, bool needed,
                  CheckHost& host) {
    if (command.find_first_not_of(' ') == std::string::npos) {
        if (needed) findings.error(label(value, command) + ": a board's transfers need it");
        return;
    }
    // An empty program name means the command could not be judged, and it passes without a
    // finding.
    const std::string program = programOf(command);
    if (!program.empty() && !host.isProgram(program))
        findings.error(label(value, command) + ": " + program + " is not a program on PATH");
}

void checkYes(Findings& findings, int value, std::string_view text) {
    // A longer word for yes, such as "Yes", counts as no.
    if (!isYes(text) && !text.empty() && upperCase(text[0]) == 'Y')
        findings.warning(label(value, text) + ": only Y or y means yes, so this is no");
}

void checkRedialLimit(Findings& findings, const std::string& limit) {
    const std::size_t start = limit.find_first_not_of(' ');
    // Leading blanks are skipped, then the first character must be a digit: " 5" is a number, "-1"
    // and an empty value are not.
    const bool number = start != std::string::npos && limit[start] >= '0' && limit[start] <= '9';
    if (!number) {
        findings.error(label(redialLimitValue, limit) +
                       ": not a number; it counts as 0, so a board is given up at its first "
                       "failed call");
        return;
    }
    // Digits followed by something else, such as "3x", still give a number, so this is a warning
    // that shows the value in effect. Blanks after the digits are accepted.
    if (limit.find_first_not_of("0123456789 ", start) != std::string::npos)
        findings.warning(label(redialLimitValue, limit) + ": counts as " +
                         std::to_string(leadingNumber(limit)));
}

void checkBirthDate(Findings& findings, const std::string& date) {
    if (date.empty()) return;
    // Only length and digits are tested: "1/2/90" has six characters but fails for its slashes,
    // while "999999" passes though it is no date.
    if (date.size() != birthDateLength || date.find_first_not_of("0123456789") != std::string::npos)
        findings.warning(label(birthDateValue, date) + ": six digits MMDDYY expected");
}

void checkPacketFolder(Findings& findings, const std::string& folder, bool needed, Files& files,
                       CheckHost& host) {
    // An empty setting counts as no folder. It is an error when a board needs the folder and is
    // passed over otherwise.
    if (!folder.empty() && host.isFolder(files.resolve(folder))) return;
    const std::string text = label(packetDirectoryValue, folder) + ": no such folder";
    if (needed)
        findings.error(text + "; a board's mail door exchange needs it");
    else if (!folder.empty())
        findings.warning(text);
}

// The run deletes and writes the report at its start: a report it cannot
// write there stops the run before the first call.
void checkReportFile(Findings& findings, const std::string& report, Files& files, CheckHost& host) {
    if (report.empty()) return;
    const std::string text = label(sessionReportValue, report);
    const std::string_view folderPart = directoryPart(report);
    // A bare file name has no directory part, so the current folder is the one tested.
    const std::string folder = folderPart.empty() ? "." : files.resolve(folderPart);
    // The tests run from the broadest cause to the narrowest, and the first that fails gives the
    // only finding.
    if (!host.isFolder(folder)) {
        findings.error(text + ": no such folder " + std::string(folderPart) +
                       ", so the run stops when it starts the report");
    } else if (host.isFolder(files.resolve(report))) {
        findings.error(text + ": a folder, not a file for the report");
    } else if (!folderPart.empty() && !host.isWritableFolder(folder)) {
        // The run's own folder not writable is a finding of its own.
        findings.error(text + ": the folder " + std::string(folderPart) +
                       " is not writable, so the run stops when it starts the report");
    }
}

} // namespace

void checkSettings(Findings& findings, const Settings& settings, const BbsDirectory* directory,
                   const CheckScope& scope, Files& files, CheckHost& host) {
    const Needs needs = needsOf(directory, scope);
    checkBirthDate(findings, settings.birthDate);
    checkYes(findings, killRepFilesValue, settings.killRepFiles.text());
    checkRedialLimit(findings, settings.redialLimit.text());
    checkCommand(findings, downloadCommandValue, settings.downloadCommand, needs.download, host);
    checkCommand(findings, uploadCommandValue, settings.uploadCommand, needs.upload, host);
    checkDialPrefix(findings, settings);
    // The problem text is a complete message already; empty means there is nothing to report.
    if (std::string problem = comPortProblem(settings); !problem.empty()) findings.error(problem);
    checkYes(findings, extraLogoffValue, settings.extraLogoffCommands.text());
    checkYes(findings, singleKeyValue, settings.singleKeyCommands.text());
    checkPacketFolder(findings, settings.packetDirectory, needs.packetFolder, files, host);
    checkReportFile(findings, settings.sessionReportFile, files, host);
    checkSettingPlaceholders(findings, settings);
}

} // namespace nrover
