#include "session/bbs_directory.h"

#include "platform/files.h"
#include "platform/program_error.h"
#include "platform/text.h"
#include "session/startup_error.h"
#include "session/value_reader.h"

#include <string>
#include <utility>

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
// Fields longer than 255 characters go whole into fullTexts.
int readRecord(ValueReader& reader, BoardRecord& record, int number, std::string& firstCrossing,
               std::map<int, std::string>& fullTexts) {
    for (int n = 1; n <= boardFieldCount; ++n) {
        if (reader.atEnd()) return n - 1;
        record.field(n) = reader.readValue();
        if (reader.fullValue().size() > maxValueLength) fullTexts[n] = reader.fullValue();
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

// The text to write for field n: the field, or its whole text when the
// reader cut it and the session left it as it was read.
const std::string& textOf(const BoardRecord& record, int n,
                          const std::map<int, std::string>* fullTexts) {
    if (fullTexts) {
        auto full = fullTexts->find(n);
        if (full != fullTexts->end() &&
            std::string_view(full->second).substr(0, maxValueLength) == record.field(n))
            return full->second;
    }
    return record.field(n);
}

void appendRecord(std::string& out, const BoardRecord& record,
                  const std::map<int, std::string>* fullTexts) {
    int n = 1;
    for (int count : fieldsPerLine) {
        for (int k = 0; k < count; ++k, ++n) {
            if (k > 0) out += ',';
            out += quotedValue(textOf(record, n, fullTexts));
        }
        out += lineEnd;
    }
}

constexpr const char* rewriteTooLargeText =
    ": rewritten with every value quoted, it would be larger than 16 MB, which no run reads; "
    "make it smaller";
constexpr const char* changedText = ": changed during the session; this session's version is in ";
} // namespace

static_assert(sizeof(fieldsPerLine) / sizeof(fieldsPerLine[0]) == 25);

std::string packetIdProblem(const BoardRecord& record, int number) {
    const std::string& id = record.packetId();
    const char* problem = id.find('/') != std::string::npos    ? "has a folder part"
                          : id.find('\0') != std::string::npos ? "holds a NUL byte"
                                                               : nullptr;
    if (!problem) return {};
    std::string shown; // a message is a C string: a NUL is written out
    for (char c : id)
        shown += c == '\0' ? std::string("\\0") : std::string(1, c);
    return std::string(directoryFileName) + ": record " + std::to_string(number) + " (" +
           record.name() + ") field 55 (packetId) is \"" + shown + "\": " + problem +
           "; it must be a plain file name";
}

BoardRecord* BbsDirectory::find(std::string_view boardName) {
    return const_cast<BoardRecord*>(std::as_const(*this).find(boardName));
}

const BoardRecord* BbsDirectory::find(std::string_view boardName) const {
    for (const auto& record : records_)
        if (sameName(record.name(), boardName)) return &record;
    return nullptr;
}

std::string BbsDirectory::serialize() const {
    std::string out;
    for (std::size_t i = 0; i < records_.size(); ++i)
        appendRecord(out, records_[i], i < fullTexts_.size() ? &fullTexts_[i] : nullptr);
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
    directory.loaded_ = Loaded{files.stamp(directoryFileName), content};
    ValueReader reader(content);
    // A forgotten closing quote shifts every later field; the message points at it.
    std::string firstCrossing;
    while (!reader.atEnd() && static_cast<int>(directory.records_.size()) < maxBoards) {
        BoardRecord record;
        std::map<int, std::string> fullTexts;
        const int number = static_cast<int>(directory.records_.size()) + 1;
        const int read = readRecord(reader, record, number, firstCrossing, fullTexts);
        if (read < boardFieldCount)
            throw StartupError(
                std::string(directoryFileName) + ": record " + std::to_string(number) +
                " ends after field " + std::to_string(read) + " of " +
                std::to_string(boardFieldCount) +
                (read > 0 ? quoteHint(reader, firstCrossing, fieldOfRecord(read, number)) : ""));
        directory.records_.push_back(std::move(record));
        directory.fullTexts_.push_back(std::move(fullTexts));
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
        std::map<int, std::string> unused;
        if (readRecord(reader, record, number, firstCrossing, unused) == boardFieldCount)
            ++directory.overflowRecords_;
    }
    // The rewrite quotes every value: a file close to the limit could come
    // back larger than any run would read again. The session never makes a
    // record longer, so what fits now fits at its end.
    if (content.size() > maxReadSize / 2 && directory.serialize().size() > maxReadSize)
        throw StartupError(std::string(directoryFileName) + rewriteTooLargeText);
    return directory;
}

bool BbsDirectory::unchangedSinceLoad(Files& files) const {
    if (!loaded_) return true; // a table built in memory replaces whatever is there
    if (files.stamp(directoryFileName) != loaded_->stamp) return false;
    try {
        return files.readAll(directoryFileName) == loaded_->content;
    } catch (const ProgramError&) {
        return false;
    }
}

void BbsDirectory::save(Files& files) const {
    const std::string content = serialize();
    if (unchangedSinceLoad(files)) {
        files.replaceAtomically(directoryFileName, content);
        return;
    }
    // Someone else's change wins; the session's own changes are kept beside it.
    files.replaceAtomically(changedDirectoryFileName, content, NewFileAccess::ownerOnly);
    throw ProgramError(errFileExists, siteFileReplace,
                       std::string(directoryFileName) + changedText + changedDirectoryFileName);
}

} // namespace nrover
