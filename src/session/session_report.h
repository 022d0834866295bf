#pragma once
// The session report: a header, a "*RECYCLE:" marker at every visit of an
// entry and a time-stamped line for every activity. No report file named: no
// report. Lines end in CR LF. Once the session runs, a report that cannot be
// written (a full disk, say) stops being written and says why in failure():
// the mail run matters more than its log.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace nrover {

// The line of 74 hyphens that opens the report, and its closing table.
inline constexpr const char* reportRule =
    "--------------------------------------------------------------------------";

class Files;
class OutputFile;

class SessionReport {
public:
    SessionReport() = default;
    SessionReport(Files& files, std::string fileName)
        : files_(&files), fileName_(std::move(fileName)) {}

    bool enabled() const { return !fileName_.empty() && failure_.empty(); }
    // Why the report stopped being written, or "".
    const std::string& failure() const { return failure_; }
    bool isOpen() const { return out_ != nullptr || visitOpen_; }
    // The report of one line of a session on several: the same file, to
    // which it appends whole lines only, each led by the board's name
    // (setLead); the marker of a visit goes with the visit's first line.
    SessionReport forLine() const;
    void setLead(std::string_view boardName) { lead_ = std::string(boardName) + ": "; }
    // Once the calls are over: a line's report that stopped early stops the
    // session's too (unless it stopped already), so that the end tells why.
    void takeFailureOf(const SessionReport& line) {
        if (failure_.empty()) failure_ = line.failure_;
    }

    // Replaces an earlier report with the two header lines (an existing file
    // keeps its mode, a new one is made for its owner only); time12 and date
    // are the current time and date as the header shows them.
    // Throws ProgramError when the report cannot be written at all.
    void start(std::string_view sessionName, std::string_view time12, std::string_view date);
    // Reopens the report for appending and writes the entry marker.
    void markEntry();
    // One activity line at the time of day hhmmss, when the report is open.
    void writeActivity(std::string_view hhmmss, std::string_view text);
    // A line of its own (for notes such as unused directory records).
    void writeNote(std::string_view hhmmss, std::string_view text);
    // Lines as they are, without a time: the closing table and summary.
    void writeLines(const std::vector<std::string>& lines);
    void close();

private:
    template <typename Write>
    void keepGoing(Write write);
    // A line's report: appends the line (its lead first) in one write.
    void appendWhole(std::string_view line);

    Files* files_ = nullptr;
    std::string failure_;
    std::string fileName_;
    std::unique_ptr<OutputFile> out_;
    bool markerOpen_ = false; // the last line is a marker still waiting for its activity
    bool wholeLines_ = false; // a line's report (forLine)
    bool visitOpen_ = false;  // a line's report between markEntry() and close()
    std::string lead_;
};

} // namespace nrover
