#pragma once
// Simulated boards served over telnet on loopback ports, one port per board,
// as boards on the Internet are called through the program's virtual modem
// (which does the Hayes part itself and dials 127.0.0.1:port). A connection
// is a call that is already up: after the telnet options are agreed (or a
// second without agreement), and after its questions to the caller's
// terminal if it asks any (terminal_questions.h), the board greets the
// caller, and the call lasts until either side drops the connection. Each board takes one call at a
// time; while it is in a call its port refuses others, which the caller's
// modem reports as BUSY.
//
// A telnet port cannot count the dials it refuses, so the line's answers are
// paced by the other boards' calls instead: a board with busy = n refuses its
// port until n calls to other boards of this server have ended, then rings
// without answering (the connect never completes, NO CARRIER after the
// caller's S7) for its no_answer count of further calls, then answers.
// always_busy refuses for good, never_answer rings for good. The answer delay
// and the connect speed are the modem's business and not used here.
//
// A transcript per call goes into the call directory (see call_record.h).
// Transfers run lrzsz on the connection (zmodem_transfer.h); one that is to
// be cut short drops the connection in its middle.
#include "sim/board_config.h"

#include <iosfwd>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace nrover::sim {

class TelnetBoards {
public:
    // ports[i] is the port of boards[i], 0 for any free one. Binds them all at
    // once; throws std::runtime_error naming a port that is in use (by anyone,
    // also by connections that have just ended) or cannot be had.
    TelnetBoards(std::vector<BoardConfig> boards, const std::vector<int>& ports,
                 std::string callDir, std::ostream& log);
    ~TelnetBoards();
    TelnetBoards(const TelnetBoards&) = delete;
    TelnetBoards& operator=(const TelnetBoards&) = delete;

    // Each board's name and the port it is served on, in config order.
    std::vector<std::pair<std::string, int>> ports() const;

    // Serves until stopFd becomes readable; the calls still up are then ended
    // and their transcripts closed.
    void serve(int stopFd);

    // From now on, a line per exchange goes to out, for measuring how fast a
    // caller reacts: "<us>\t<board>\t<call>\tout\t<last bytes>" once all
    // that the board said has gone to the network, "...\tin\t<bytes>" when
    // the caller's typing arrives. Times are microseconds of the monotonic
    // clock; bytes are shown as in the transcript. Flushed at each call's end.
    void stampTo(std::ostream& out) { stamps_ = &out; }

private:
    struct Slot;
    struct Connection;

    void applyAnswer(Slot& slot);
    void accept(Slot& slot, std::int64_t nowMs);
    void startBoard(Connection& c, std::int64_t nowMs);
    void service(Connection& c, bool ready, std::int64_t nowMs);
    void endCall(Connection& c, const std::string& how);
    void stamp(const Connection& c, const char* what, std::string_view bytes);

    std::vector<std::unique_ptr<Slot>> slots_;
    std::vector<std::unique_ptr<Connection>> connections_;
    std::string callDir_;
    std::ostream& log_;
    std::ostream* stamps_ = nullptr;
};

} // namespace nrover::sim
