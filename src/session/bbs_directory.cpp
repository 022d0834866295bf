#include "session/bbs_directory.h"

#include "platform/files.h"
#include "platform/program_error.h"
#include "session/startup_error.h"
#include "session/upper_case.h"
#include "session/value_reader.h"

#include <string>

namespace nrover {

namespace {
constexpr const char* lineEnd = "\r\n";

// How many fields stand on each of the 25 lines of a record in the file.
constexpr int fieldsPerLine[] = {4, 1, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                 1, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 6};

std::string fieldOfRecord(int field, int record) {
    return "field " + std::to_string(field) + " of record " + std::to_string(record);
}

// Reads up to 55 values into record number `number`; returns how many were
// read before the text ran out (55 when the record is complete). Notes the
// first quoted value that ran across a line end in firstCrossing.
int readRecord(ValueReader& reader, BoardRecord& record, int number, std::string& firstCrossing) {
    for (int n = 1; n <= boardFieldCount; ++n) {
        if (reader.atEnd()) return n - 1;
        record.field(n) = reader.readValue();
        if (firstCrossing.empty() && reader.quoteCrossedLine())
            firstCrossing = fieldOfRecord(n, number);
    }
    return boardFieldCount;
}

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upperCase(a[i]) != upperCase(b[i])) return false;
    return true;
}

void appendRecord(std::string& out, const BoardRecord& record) {
    int n = 1;
    for (int count : fieldsPerLine) {
        for (int k = 0; k < count; ++k, ++n) {
            if (k > 0) out += ',';
            out += quotedValue(record.field(n));
        }
        out += lineEnd;
    }
}
} // namespace

static_assert(sizeof(fieldsPerLine) / sizeof(fieldsPerLine[0]) == 25);

BoardRecord* BbsDirectory::find(std::string_view boardName) {
    for (auto& record : records_)
        if (sameName(record.name(), boardName)) return &record;
    return nullptr;
}

std::string BbsDirectory::serialize() const {
    std::string out;
    for (const auto& record : records_)
        appendRecord(out, record);
    // The 50th record ends with the separator it had in the file, so that what
    // follows reads back the same (a comma or a bare LF there, then an empty
    // line, would otherwise lose that line to the CR LF).
    if (!overflow_.empty() && !records_.empty()) {
        out.resize(out.size() - std::string_view(lineEnd).size());
        out += overflowLead_;
    }
    out += overflow_;
    return out;
}

BbsDirectory BbsDirectory::load(Files& files) {
    std::string content;
    try {
        content = files.readAll(directoryFileName);
    } catch (const ProgramError& e) {
        throw unreadableFileError(directoryFileName, e);
    }

    BbsDirectory directory;
    ValueReader reader(content);
    // A forgotten closing quote shifts every later field; the message points at it.
    std::string firstCrossing;
    while (!reader.atEnd() && static_cast<int>(directory.records_.size()) < maxBoards) {
        BoardRecord record;
        const int number = static_cast<int>(directory.records_.size()) + 1;
        const int read = readRecord(reader, record, number, firstCrossing);
        if (read < boardFieldCount)
            throw StartupError(
                std::string(directoryFileName) + ": record " + std::to_string(number) +
                " ends after field " + std::to_string(read) + " of " +
                std::to_string(boardFieldCount) +
                (read > 0 ? quoteHint(reader, firstCrossing, fieldOfRecord(read, number)) : ""));
        directory.records_.push_back(std::move(record));
    }

    // The table holds 50 boards; the rest of the file is carried through the
    // rewrite untouched so that nothing the user wrote is lost. A record cut
    // short there is kept as it is, only not counted.
    directory.overflow_ = content.substr(reader.position());
    if (!directory.overflow_.empty())
        directory.overflowLead_ =
            content.substr(reader.valueEnd(), reader.position() - reader.valueEnd());
    for (int number = maxBoards + 1; !reader.atEnd(); ++number) {
        BoardRecord record;
        if (readRecord(reader, record, number, firstCrossing) == boardFieldCount)
            ++directory.overflowRecords_;
    }
    return directory;
}

void BbsDirectory::save(Files& files) const {
    files.replaceAtomically(directoryFileName, serialize());
}

} // namespace nrover
