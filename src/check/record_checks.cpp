/*
 * Judges the records of the directory one by one, each by a series of small checks that add
 * findings and do not stop one another. Record and field numbers count from 1, so records() is
 * indexed with number - 1. The scope is asked about a record before its first check runs, and a
 * null port kind leaves the phones out.
 */
#include "check/record_checks.h"

#include "check/check_scope.h"
#include "check/dial_checks.h"
#include "check/field_names.h"
#include "check/findings.h"
#include "check/placeholder_checks.h"
#include "check/port_checks.h"
#include "platform/files.h"
#include "platform/text.h"
#include "session/bbs_directory.h"
#include "session/yes_setting.h"

#include <string_view>

namespace nrover {

namespace {

enum Field : int {
    nameField = 1,
    messageFileField = 7,
    newFileSearchField = 8,
    firstDownloadField = 10,
    firstUploadField = 20,
    packetIdField = 55,
};

// A packetId names files in the current directory (logs, packets). One with
// a folder part is refused by a run that calls the board; a wildcard would
// make the tests for its logs match other files.
constexpr std::string_view wildcards = "\\*?";

std::string label(int number, const BoardRecord& board, int field) {
    return recordLabel(number, board) + " " + fieldLabel(field) + " " + isValue(board.field(field));
}

void checkName(Findings& findings, const BbsDirectory& directory, int number) {
    const BoardRecord& board = directory.records()[number - 1];
    // Returning here keeps records without a name from being reported as duplicates of each other.
    if (board.name().empty()) {
        findings.warning(label(number, board, nameField) + ": the record cannot be called");
        return;
    }
    // Names are compared in upper case, so "Beta" and "BETA" clash. Only the first earlier match
    // is named, and only the later record gets the warning.
    for (int earlier = 1; earlier < number; ++earlier)
        if (upperCase(directory.records()[earlier - 1].name()) == upperCase(board.name())) {
            findings.warning(label(number, board, nameField) + ": record " +
                             std::to_string(earlier) + " has that name and is the one called");
            return;
        }
}

void checkPacketId(Findings& findings, const BoardRecord& board, int number) {
    const std::string& id = board.packetId();
    // At most one finding comes from this chain: packetIdProblem goes before the wildcard test,
    // and the hidden-file warning is left for an id that passed both.
    if (std::string problem = packetIdProblem(board, number); !problem.empty())
        findings.error(problem);
    else if (id.find_first_of(wildcards) != std::string::npos)
        findings.error(label(number, board, packetIdField) +
                       ": must be a plain file name (no wildcard)");
    else if (id.empty() || id[0] == '.')
        findings.warning(label(number, board, packetIdField) +
                         ": the board's capture logs and packets are hidden files");
}

void checkMessageFile(Findings& findings, const BoardRecord& board, int number, Files& files) {
    if (board.messageFile().empty() || files.exists(board.messageFile())) return;
    findings.warning(label(number, board, messageFileField) +
                     ": no such file, so no messages are posted");
}

void checkUploads(Findings& findings, const BoardRecord& board, int number, Files& files) {
    bool ended = false; // an empty file ends the uploads
    for (int slot = 1; slot <= uploadSlotCount; ++slot) {
        // A slot has three fields, the file first: slot 2 gives 20 + 3 * 1 = 23.
        const int field = firstUploadField + 3 * (slot - 1);
        const std::string& file = board.field(field);
        if (file.empty()) {
            // With slots A, empty, C, the empty one gives no finding by itself; C is warned about
            // as never uploaded, and whether C exists is not tested.
            ended = true;
        } else if (ended) {
            findings.warning(label(number, board, field) +
                             ": never uploaded, since an upload before it is empty");
        } else if (!files.exists(upperCase(file))) {
            findings.error(label(number, board, field) + ": no such file to upload");
        }
    }
}

void checkDownloads(Findings& findings, const BoardRecord& board, int number) {
    // With download 1 set there is nothing to report. When it is empty, each later one that is set
    // gets its own warning, download 3 as field 10 + 3 - 1 = 12.
    if (!board.download(1).empty()) return;
    for (int i = 2; i <= downloadCount; ++i)
        if (!board.download(i).empty())
            findings.warning(label(number, board, firstDownloadField + i - 1) +
                             ": never "
                             "requested, since the downloads run only when download 1 is set");
}

void checkYesField(Findings& findings, const BoardRecord& board, int number, int field) {
    const std::string& text = board.field(field);
    // Reports texts such as "Yes", which begin with Y but are not taken as yes; "no" or an empty
    // field passes without a finding.
    if (!isYes(text) && !text.empty() && upperCase(text[0]) == 'Y')
        findings.warning(label(number, board, field) + ": only Y or y means yes, so this is no");
}

} // namespace

void checkRecords(Findings& findings, const BbsDirectory& directory, const Settings& settings,
                  const PortKind* kind, Files& files, const CheckScope& scope) {
    const int count = static_cast<int>(directory.records().size());
    for (int number = 1; number <= count; ++number) {
        const BoardRecord& board = directory.records()[number - 1];
        // Named so that it lives to the end of the loop body; a temporary would be gone before the
        // checks below add their findings.
        const auto judged = scope.judge(findings, number);
        checkName(findings, directory, number);
        if (kind) checkPhone(findings, *kind, settings, board, number);
        if (std::string problem = baudProblem(board, number); !problem.empty())
            findings.error(problem);
        checkMessageFile(findings, board, number, files);
        checkYesField(findings, board, number, newFileSearchField);
        checkDownloads(findings, board, number);
        checkUploads(findings, board, number, files);
        checkPacketId(findings, board, number);
        checkRecordPlaceholders(findings, board, number);
    }
    // Records above the limit are counted, not judged: one warning after the loop stands for all
    // of them.
    if (directory.overflowRecords() > 0)
        findings.warning(std::string(directoryFileName) + ": " +
                         std::to_string(directory.overflowRecords()) +
                         " records beyond the 50th are kept but never called");
}

} // namespace nrover
