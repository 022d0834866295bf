#pragma once
// One call of a simulated board on a line that is already up, as a telnet
// board is reached: no modem in front, the board's session from its greeting
// to its hang-up. Driven by the caller's clock, as the modem is: what the
// board says is handed out in order and none of it before its time.
//
// A transfer the board starts stops its output: what came before is handed
// out first, the next toCaller() runs the transfer (onTransfer), and the board
// carries on after it. When the board hangs up, toCaller() hands out what it
// said before, and hungUp() turns true: the line is to be dropped.
#include "sim/sim_board.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace nrover::sim {

class BoardCall {
public:
    // Runs a transfer over the line; returns the time it ended.
    using TransferHook = std::function<std::int64_t(const TransferRequest&)>;

    // The board greets the caller at nowMs.
    BoardCall(SimBoard& board, std::int64_t nowMs, TransferHook onTransfer = {});
    ~BoardCall();
    BoardCall(const BoardCall&) = delete;
    BoardCall& operator=(const BoardCall&) = delete;

    // Bytes from the caller at nowMs. Times must not go back.
    void fromCaller(std::string_view bytes, std::int64_t nowMs);
    // Everything due by nowMs, possibly nothing; runs a transfer that is due.
    std::string toCaller(std::int64_t nowMs);
    // When something next falls due without input, if ever.
    std::optional<std::int64_t> nextEventMs() const;
    bool hungUp() const { return hungUp_; }
    // The caller has gone: the board's session ends, what it had to say is lost.
    void callerGone();

private:
    void collect();

    SimBoard& board_;
    TransferHook onTransfer_;
    std::deque<LineEvent> out_;
    bool hungUp_ = false;
};

} // namespace nrover::sim
