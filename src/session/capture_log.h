#pragma once
// The capture log of a call: "LOG" while the board is called ("LOG1",
// "LOG2", ... on the lines of a session on several), kept afterwards as the
// board's packet ID with a generation digit, 0 newest to 9 oldest.
//
// One call's log holds at most captureLimit bytes: a board that floods the
// line cannot fill the disk. The log then ends with one line that says it was
// cut, and the call goes on unlogged.
//
// What is written waits in a buffer of captureBuffer bytes and goes to disk
// in one write when the buffer is full, when its first byte has waited
// flushDelayMs (the receive step asks on every pass, and the idle wait wakes
// for flushDeadline()), before any pause or command, and at close. A kill
// that nothing can catch loses at most the last flushDelayMs of board text.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace nrover {

class Clock;
class Files;
class OutputFile;

inline constexpr const char* captureFileName = "LOG";
inline constexpr std::uint64_t captureLimit = std::uint64_t{64} << 20;
inline constexpr std::size_t captureBuffer = 64 * 1024;
inline constexpr std::int64_t flushDelayMs = 100;

// Where a call's capture log ended up, and what stood in the way.
struct SavedCapture {
    std::string name;                  // the generation, or a free "LOG.n"
    std::vector<std::string> problems; // one text each, naming the file
};

class CaptureLog {
public:
    CaptureLog(Files& files, Clock& clock, std::string name = captureFileName)
        : files_(&files), clock_(&clock), name_(std::move(name)) {}
    // The file's name while the call is made.
    const std::string& name() const { return name_; }

    bool isOpen() const { return out_ != nullptr; }
    // Creates "LOG" afresh; an earlier one (or a link of that name) is removed.
    void open();
    // The connection header: two rules of 79 code-205 bytes around
    // "Connected at:" + time12 + " on " + date.
    void writeHeader(std::string_view time12, std::string_view date);
    // A line received, with its line end.
    void writeLine(std::string_view text);
    // Part of a line that has not ended yet: a long one is written as it comes.
    void writePart(std::string_view text);
    // Puts what waits in the buffer on disk once its first byte has waited
    // flushDelayMs; cheap when nothing is due.
    void flushIfDue();
    // When what waits is due on disk (in Clock::monotonicMs() terms), or -1
    // when nothing waits.
    std::int64_t flushDeadline() const { return deadline_; }
    // Puts everything written on disk now.
    void flush();
    void close();
    // Moves generations 0-8 of packetId up by one (9 is dropped) and renames
    // "LOG" to generation 0. The log must be closed. A name among the
    // generations held by anything but a regular file (a link, even one that
    // points nowhere, a folder) is passed over, never removed or followed:
    // the generations move past it. When the generations cannot be moved,
    // "LOG" is kept under a free name "LOG.1", "LOG.2" ... instead, so that
    // the next call cannot replace it. Never throws for a file in the way.
    SavedCapture renumberAs(std::string_view packetId);
    // At start-up: a "LOG" with something in it is the capture of a call
    // whose run was killed; it is kept under a free name "LOG.1", "LOG.2" ...,
    // which is returned ("" when there was none to keep). Throws
    // ProgramError when it cannot be kept.
    std::string keepLeftOver();

    // The last line of a log that reached captureLimit, without its line end.
    static std::string cutLine();

private:
    void put(std::string_view bytes);
    void buffer(std::string_view bytes);
    // Renames "LOG" to the first "LOG.n" that nothing has.
    std::string keepUnderFreeName();

    Files* files_;
    Clock* clock_;
    std::string name_;
    std::unique_ptr<OutputFile> out_;
    std::string buffer_;         // written, not yet on disk
    std::int64_t deadline_ = -1; // when buffer_ is due on disk
    std::uint64_t written_ = 0;
    bool lineOpen_ = false; // the last byte written did not end a line
    bool cut_ = false;
};

} // namespace nrover
