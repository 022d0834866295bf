/*
 * Runs the loaders of the user's files on a read-only view, then judges what they gave. A loader
 * that refuses its file leaves an empty optional, and later checks run only when the parts they
 * need were loaded. The port kind, drawn from the settings, and the scope, drawn from session and
 * directory, have to be settled before the records are judged. Session findings are gathered apart
 * and appended last, and reportFindings turns the whole list into text and an exit status.
 */
#include "check/file_check.h"

#include "check/check_host.h"
#include "check/check_scope.h"
#include "check/dial_checks.h"
#include "check/field_names.h"
#include "check/port_checks.h"
#include "check/read_only_files.h"
#include "check/record_checks.h"
#include "check/session_checks.h"
#include "check/setting_checks.h"
#include "check/value_texts.h"
#include "platform/printable.h"
#include "platform/program_error.h"
#include "platform/text.h"
#include "session/bbs_directory.h"
#include "session/conf_file.h"
#include "session/dialect_file.h"
#include "session/session_table.h"
#include "session/settings.h"
#include "session/startup_error.h"

#include <optional>

namespace nrover {

namespace {

constexpr const char* warningMark = "warning: ";
constexpr const char* sessionNotFound = ": file not found";
constexpr const char* sessionNotRegular = ": not a regular file";
constexpr const char* noBoardText = ": names no board, so a run calls nothing";
constexpr const char* notWritableText =
    "the current directory is not writable: a run writes bbsinfo.nr, the session report, the "
    "capture logs and s-i-p.ses there";

// The values of each file as a run reads them, named as the other findings name them.
ValueTexts settingTexts() {
    // The index counts from 0 and the labels from 1, so index 12 is labelled as value 13
    // (comPort).
    return {settingsFileName, settingCount, [](std::size_t i) {
                return std::string(settingsFileName) + ": " + settingLabel(static_cast<int>(i) + 1);
            }};
}

// The returned function keeps the bare pointer, so the directory must stay alive and in place as
// long as the ValueTexts is used. Null means the directory did not load.
ValueTexts directoryTexts(const BbsDirectory* directory) {
    return {directoryFileName, static_cast<std::size_t>(maxBoards) * boardFieldCount,
            [directory](std::size_t i) {
                // The values lie record after record, 55 to each: index 57 gives 57 / 55 + 1 =
                // record 2 and 57 % 55 + 1 = field 3.
                const int number = static_cast<int>(i / boardFieldCount) + 1;
                const int field = static_cast<int>(i % boardFieldCount) + 1;
                // An index past the loaded records, or any index without a directory, is named by
                // record number alone, since there is no record to take a board name from.
                const bool loaded =
                    directory && number <= static_cast<int>(directory->records().size());
                return (loaded ? recordLabel(number, directory->records()[number - 1])
                               : std::string(directoryFileName) + ": record " +
                                     std::to_string(number)) +
                       " " + fieldLabel(field);
            }};
}

ValueTexts sessionTexts(const std::string& sessionName) {
    return {sessionName, static_cast<std::size_t>(maxEntries), [sessionName](std::size_t i) {
                return sessionName + ": name " + std::to_string(i + 1);
            }};
}

// Runs a loader; a file it refuses is one finding, in the run's own words.
template <typename Load>
auto loaded(Findings& findings, Load load) -> std::optional<decltype(load())> {
    // Exceptions of other types pass through to the caller.
    try {
        return load();
    } catch (const StartupError& e) {
        findings.error(e.what());
    } catch (const ProgramError& e) {
        findings.error(e.what());
    }
    return std::nullopt;
}

// The user's ssh passwords are only as safe as the file that holds them.
void checkSshPasswords(Findings& findings, const BbsDirectory& directory, const Settings& settings,
                       CheckHost& host) {
    const auto& records = directory.records();
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (!holdsSshPassword(settings, records[i])) continue;
        if (host.readableByOthers(directoryFileName))
            findings.warning(std::string(directoryFileName) + ": holds ssh passwords (record " +
                             std::to_string(i + 1) + ", " + records[i].name() +
                             ") and others may read it (chmod 600 " + directoryFileName + ")");
        // The permissions belong to the whole file, so the first record with a password settles
        // the matter and at most one warning is given.
        return;
    }
}

// A section for a board the directory does not have is a misspelt name, or
// one left over: either way it changes no call.
void checkBoardSections(Findings& findings, const ProgramConf& conf,
                        const BbsDirectory& directory) {
    for (const BoardSection& section : conf.boards)
        if (!directory.find(section.name))
            findings.warning(std::string(confFileName) + ": line " + std::to_string(section.line) +
                             ": [board " + section.name + "]: no such board in " +
                             directoryFileName);
}

std::string plural(int n, const char* word) {
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

} // namespace

Findings checkFiles(Files& realFiles, CheckHost& host, std::string_view sessionTail,
                    int linesOption) {
    // Loading can change files in a run, so the loaders below get this wrapper and not realFiles.
    ReadOnlyFiles files(realFiles);
    Findings findings;
    const std::optional<Settings> settings = loaded(findings, [&] { return loadSettings(files); });
    const ConfReading conf = readConfFile(files);
    for (const std::string& problem : conf.problems)
        findings.error(problem);
    std::vector<std::string> dialectProblems;
    loadBoardDialects(files, conf.conf, dialectProblems);
    for (const std::string& problem : dialectProblems)
        findings.error(problem);
    std::optional<BbsDirectory> directory =
        loaded(findings, [&] { return BbsDirectory::load(files); });
    // The texts are checked even when the loader refused the file, so one check can show both
    // kinds of problem.
    checkValueTexts(findings, files, settingTexts());
    checkValueTexts(findings, files, directoryTexts(directory ? &*directory : nullptr));
    if (!host.isWritableFolder(".")) findings.error(notWritableText);

    // The session's name as a run takes it: leading blanks dropped, upper case.
    // Its findings come after the records', which it decides the weight of.
    Findings sessionFindings;
    std::optional<SessionTable> table;
    std::string sessionName;
    // A tail that is empty or all blanks names no session: table stays empty and no session
    // finding arises. "  games.ses" becomes "GAMES.SES".
    if (const std::size_t start = sessionTail.find_first_not_of(' ');
        start != std::string_view::npos) {
        sessionName = upperCase(sessionTail.substr(start));
        if (!files.exists(sessionName)) {
            sessionFindings.error(
                sessionName + (files.kindOf(sessionName) ? sessionNotRegular : sessionNotFound));
        } else {
            table = loaded(sessionFindings, [&] { return SessionTable::load(files, sessionName); });
            checkValueTexts(sessionFindings, files, sessionTexts(sessionName));
        }
        if (table && table->numbersToCall() == 0) sessionFindings.error(sessionName + noBoardText);
    }
    // Which records the session calls can be told only with both files loaded; otherwise the
    // default scope is used.
    const CheckScope scope =
        table && directory ? CheckScope(sessionName, *table, *directory) : CheckScope();

    // Without the settings the records are still judged, all but their phones.
    std::optional<PortKind> kind;
    if (settings) {
        checkSettings(findings, *settings, directory ? &*directory : nullptr, scope, files, host);
        // Port 0 means that comPort names no port; kind then stays empty and the phones are not
        // judged.
        if (const int port = comPortNumber(*settings); port != 0) {
            kind = portKindOf(host, port);
            if (!kind->problem.empty()) findings.error(kind->problem);
            // A --lines value above 0 wins over nrover.conf, and the last argument of linesSetting
            // tells which of them the number came from. More than one line is an error only on a
            // device port whose value was understood.
            const int lines = linesOption > 0 ? linesOption : conf.conf.lines;
            if (lines > 1 && kind->problem.empty() && kind->device)
                findings.error(linesOnDeviceProblem(linesSetting(lines, linesOption > 0),
                                                    kind->variable, kind->word));
        }
    }
    if (directory) {
        // A kind with a problem has been reported once above; passing null keeps it from being
        // applied to the phone of each board.
        const bool known = kind && kind->problem.empty();
        const Settings& used = settings ? *settings : Settings{};
        checkRecords(findings, *directory, used, known ? &*kind : nullptr, files, scope);
        checkSshPasswords(findings, *directory, used, host);
        checkBoardSections(findings, conf.conf, *directory);
    }
    if (table && directory) checkSession(sessionFindings, sessionName, *table, *directory);
    // Appended with no Downgrade held here, so each finding keeps the severity it was given.
    for (const Finding& f : sessionFindings.all())
        (f.severity == Severity::error ? findings.error(f.text) : findings.warning(f.text));
    return findings;
}

int reportFindings(const Findings& findings, std::FILE* out) {
    for (const Finding& f : findings.all())
        std::fprintf(out, "%s%s\n", f.severity == Severity::warning ? warningMark : "",
                     printable(f.text).c_str());
    const int errors = findings.count(Severity::error);
    std::fprintf(out, "%s, %s\n", plural(errors, "error").c_str(),
                 plural(findings.count(Severity::warning), "warning").c_str());
    return errors > 0 ? 1 : 0;
}

} // namespace nrover
