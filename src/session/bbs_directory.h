#pragma once
// The BBS directory "bbsinfo.nr": up to 50 board records, looked up by name
// before each call and written back at the end of every session.
#include "session/board_record.h"

#include <string>
#include <string_view>
#include <vector>

namespace nrover {

class Files;

inline constexpr const char* directoryFileName = "bbsinfo.nr";
inline constexpr int maxBoards = 50;

class BbsDirectory {
public:
    // The records read from the file, in file order, at most 50.
    std::vector<BoardRecord>& records() { return records_; }
    const std::vector<BoardRecord>& records() const { return records_; }

    // The first record whose name equals boardName, letters compared without
    // regard to case and nothing trimmed; null when none does.
    BoardRecord* find(std::string_view boardName);

    // Records beyond the 50th, kept byte for byte so that the rewrite loses nothing.
    const std::string& overflow() const { return overflow_; }
    int overflowRecords() const { return overflowRecords_; }

    // The file content of the table: every loaded record in the 25-line layout,
    // then the overflow bytes, which read back as they did.
    std::string serialize() const;

    // Reads "bbsinfo.nr". Throws StartupError naming the file when it is missing
    // or ends inside a record ("bbsinfo.nr: record 3 ends after field 17 of 55").
    static BbsDirectory load(Files& files);
    // Replaces "bbsinfo.nr" atomically with serialize(). Throws ProgramError.
    void save(Files& files) const;

private:
    std::vector<BoardRecord> records_;
    std::string overflow_;
    std::string overflowLead_; // the 50th record's separator when an overflow follows
    int overflowRecords_ = 0;
};

} // namespace nrover
