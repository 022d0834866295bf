#pragma once
// What one call to a simulated board leaves on disk: the transcript
// <dir>/<board>-<n>.transcript, kept up to date while the call goes on, and
// the directory <dir>/<board>-<n>/ that the board's receives go into. n counts
// the board's calls from 1; the board's name is used with anything but
// letters, digits, "-" and "_" turned into "_".
//
// The transcript is plain text, a line per entry:
//   Alpha, call 1                    the heading
//   terminal: type ANSI              what the board learned of the caller's
//   terminal: window 80x25           terminal before its first screen, and
//   terminal: cursor 25;80           what the caller sent until then, as it
//   terminal: heard \xFF\xFB\x00...   came (see terminal_questions.h)
//   > JOHN DOE;SECRET                a unit the board read (see sim_board.h);
//                                    control bytes, bytes above 126 and "\" as \xNN
//   posted: to Sysop | subject Hello | folder B | public
//     First line.                    a message saved through the editor, its lines indented
//   transfer: sent ALPHA.QWK (2048 bytes): sz exit status 0
//   transfer: received ALPHA.REP (512 bytes): rz exit status 0
//   ended: the caller hung up        the last line
#include "sim/sim_board.h"
#include "sim/zmodem_transfer.h"

#include <cstddef>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace nrover::sim {

class CallRecord {
public:
    // Starts the record of the board's call n. The board's lists held
    // unitsBefore units and postedBefore messages before the call: only what
    // comes after them belongs to it. Throws std::runtime_error when the
    // transcript cannot be written.
    CallRecord(const std::string& dir, std::string_view boardName, int n, std::size_t unitsBefore,
               std::size_t postedBefore);

    const std::string& receiveDir() const { return receiveDir_; }
    const std::string& transcriptPath() const { return transcriptPath_; }

    // Adds what the board read and posted since the last look.
    void catchUp(const std::vector<std::string>& transcript,
                 const std::vector<PostedMessage>& posted);
    void transfer(const TransferRequest& request, const TransferOutcome& outcome);
    // A line of the board's own, as it is.
    void note(const std::string& text) { line(text); }
    // The last line; nothing is added after it.
    void end(std::string_view how);
    bool ended() const { return ended_; }

    static std::string fileName(std::string_view boardName, int n);
    static std::string showUnit(std::string_view unit);

private:
    void line(const std::string& text);

    std::string receiveDir_;
    std::string transcriptPath_;
    std::ofstream out_;
    std::size_t units_ = 0;
    std::size_t posted_ = 0;
    bool ended_ = false;
};

} // namespace nrover::sim
