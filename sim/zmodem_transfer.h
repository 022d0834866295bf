#pragma once
// The board's side of a ZMODEM transfer, done by the real lrzsz programs on
// the caller's line: sz of the files the board offers, or rz of what the
// caller sends into a directory. The programs talk through a socket pair that
// is relayed to the line, so a telnet line escapes their bytes as it does the
// board's text. Returns once the program has ended.
//
// A request that is to be cut short drops the line in the middle: once a part
// of the transfer has gone over it, the program is killed and the line hung
// up (a pty line stays, as its modem reports the lost carrier itself).
#include "sim/caller_line.h"
#include "sim/sim_board.h"

#include <string>
#include <vector>

namespace nrover::sim {

struct TransferOutcome {
    int status = -1; // exit status of sz or rz; -1 when it did not end by itself
    bool cutShort = false;
    std::vector<std::string> received; // names of the files that arrived, as they stand on disk
    std::string failure;               // why the program could not run, or ran too long
    // What the caller sent that the program never read (the caller's next
    // keys, typed once its side was done): the board's input after the transfer.
    std::string unread;
};

// receiveDir is made when it does not exist; the board's receives go there.
TransferOutcome runZmodemTransfer(CallerLine& line, const TransferRequest& request,
                                  const std::string& receiveDir);

} // namespace nrover::sim
