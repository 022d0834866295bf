#pragma once
// Simulated boards behind a Hayes modem on a pseudo-terminal, as boards were
// called through a real modem: the program opens the pty's slave as its
// serial device, and the dial string chooses the board by its phone number
// (see sim_modem.h for the modem's commands, results and timing). The master
// side stays open for as long as this object lives, so the program may open
// and close the slave as often as it likes.
//
// A transcript per call goes into the call directory (see call_record.h).
// Transfers run lrzsz on the pty (zmodem_transfer.h); one that is to be cut
// short stops in its middle and the modem then reports NO CARRIER.
#include "sim/board_config.h"
#include "sim/sim_modem.h"

#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace nrover::sim {

class CallerLine;
class CallRecord;

class PtyBoards {
public:
    // Opens the pty; throws std::runtime_error when it cannot.
    PtyBoards(std::vector<BoardConfig> boards, std::string callDir, std::ostream& log);
    ~PtyBoards();
    PtyBoards(const PtyBoards&) = delete;
    PtyBoards& operator=(const PtyBoards&) = delete;

    // The device the program is to open.
    const std::string& slavePath() const { return slavePath_; }

    // Serves until stopFd becomes readable; a call still up is then ended
    // and its transcript closed.
    void serve(int stopFd);

private:
    struct BoardState {
        int connectsSeen = 0;
        std::size_t unitsSoFar = 0;
        std::size_t postedSoFar = 0;
    };

    void noteCalls();
    void beginCall(const std::string& name);
    void endCall(const std::string& how);

    std::vector<std::string> names_;
    SimModem modem_;
    std::string callDir_;
    std::ostream& log_;
    int slaveFd_ = -1;
    std::string slavePath_;
    std::unique_ptr<CallerLine> line_;
    std::map<std::string, BoardState> states_;
    std::string current_; // the board in call, if any
    std::unique_ptr<CallRecord> record_;
    int hangUpsSeen_ = 0;
    std::string afterTransfer_; // what the caller sent while a transfer program had the line
};

} // namespace nrover::sim
