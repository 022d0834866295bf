#pragma once
// The BBS directory "bbsinfo.nr": up to 50 board records, looked up by name
// before each call and written back at the end of every session.
#include "platform/files.h"
#include "session/board_record.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nrover {

inline constexpr const char* directoryFileName = "bbsinfo.nr";
inline constexpr const char* changedDirectoryFileName = "bbsinfo.nr.new";
inline constexpr int maxBoards = 50;

// What is wrong with the packet ID of record `number`, as a start-up message
// naming the record, or "" when it is a plain file name. The board's packets
// and capture logs are named by it, so a folder part ("../x") would put them
// outside their folder.
std::string packetIdProblem(const BoardRecord& record, int number);

class BbsDirectory {
public:
    // The records read from the file, in file order, at most 50.
    std::vector<BoardRecord>& records() { return records_; }
    const std::vector<BoardRecord>& records() const { return records_; }

    // The first record whose name equals boardName, letters compared without
    // regard to case and nothing trimmed; null when none does.
    BoardRecord* find(std::string_view boardName);
    const BoardRecord* find(std::string_view boardName) const;

    // Records beyond the 50th, kept byte for byte so that the rewrite loses nothing.
    const std::string& overflow() const { return overflow_; }
    int overflowRecords() const { return overflowRecords_; }

    // The file content of the table: every loaded record in the 25-line layout,
    // then the overflow bytes, which read back as they did. A value the reader
    // cut to 255 characters is written whole, as it stood in the file, unless
    // the session changed it.
    std::string serialize() const;

    // Reads "bbsinfo.nr". Throws StartupError naming the file when it is missing,
    // not a regular file, too large, ends inside a record ("bbsinfo.nr: record
    // 3 ends after field 17 of 55") or would be rewritten larger than the 16 MB
    // a run reads. A packet ID that is not a plain file name
    // is refused by the run only for the boards it calls (see packetIdProblem).
    static BbsDirectory load(Files& files);
    // Replaces "bbsinfo.nr" atomically with serialize(). When the file is no
    // longer the one that was loaded (its size, time or content changed, as
    // when the user edited it during the session), it is left alone: the
    // session's version goes beside it as "bbsinfo.nr.new" and a ProgramError
    // says so. Throws ProgramError when the file cannot be written.
    void save(Files& files) const;

private:
    struct Loaded {
        std::optional<FileStamp> stamp;
        std::string content;
    };
    bool unchangedSinceLoad(Files& files) const;

    std::vector<BoardRecord> records_;
    // Per record, the whole text of every field longer than 255 characters.
    std::vector<std::map<int, std::string>> fullTexts_;
    std::optional<Loaded> loaded_; // the file as load() found it
    std::string overflow_;
    std::string overflowLead_; // the 50th record's separator when an overflow follows
    int overflowRecords_ = 0;
};

} // namespace nrover
