#pragma once
// A Hayes-compatible modem with simulated boards at the far end of its
// phone line, driven entirely by the caller's clock: nothing happens between
// calls, and the same bytes at the same times give the same answers.
//
// Command mode. Each byte is echoed while E1 is set. A line ending in CR is
// a command from its first "AT" on (in either case); text before it is
// ignored. Supported: E, V, Q, X (0-4), S<n>=<v>, S<n>?, H/H0, H1, Z, &F,
// O, the ignored settings M, L, B, C, N, W, Y, P, T and other &-commands,
// and D/DT/DP with the number; anything else answers ERROR. Results are
// words framed CR LF ... CR LF with V1, digits and CR with V0, nothing with
// Q1; with X0 BUSY and NO DIALTONE read NO CARRIER and CONNECT has no speed,
// X1 adds the speed, X2 NO DIALTONE, X3 BUSY, X4 both. Factory settings:
// E1 V1 Q0 X4 S7=45.
//
// Dialling. The number after D (T or P) is matched against the boards'
// numbers, ignoring blanks, dashes, brackets and commas. An empty number
// answers NO DIALTONE at once. A board that answers gives BUSY or CONNECT
// <speed> after its answer delay and, after CONNECT, the board's session; a
// number that nobody answers (or a board told not to answer) gives NO CARRIER
// after S7 seconds. Any byte from the caller while dialling abandons the
// dial with NO CARRIER.
//
// Online. Bytes go to the board, except "+++" followed by a second without
// another byte, which returns to command mode with OK and keeps the
// connection; single "+" and "++" reach the board when the second passes.
// ATH hangs up (the board's session ends, its unsent output is lost), ATO
// goes back online. When the board hangs up, the modem reports NO CARRIER
// and returns to command mode.
//
// Timing of what the caller receives: every piece of output is handed out
// in order, none before its time. The CR LF that closes a result word comes
// a second after the word, so a caller reading the line sees the word on an
// unfinished line, as it does with a real modem's slow characters.
#include "sim/board_config.h"
#include "sim/sim_board.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nrover::sim {

class SimModem {
public:
    explicit SimModem(std::vector<BoardConfig> boards);

    // Bytes the caller sent at nowMs. Times must not go back.
    void fromProgram(std::string_view bytes, std::int64_t nowMs);
    // Everything due by nowMs for the caller, possibly nothing. Time-based
    // events (results after a delay, the guard time, a board hanging up)
    // happen here and in fromProgram.
    //
    // A transfer the board starts stops the output: the bytes before it are
    // handed out first, and the next call makes the transfer (onTransfer),
    // after which the board carries on and what it says next follows.
    std::string toProgram(std::int64_t nowMs);
    // The caller's port was closed and opened again: output due by nowMs is
    // lost, as characters are lost with a closed port. A transfer waiting to
    // start is kept.
    void discardOutput(std::int64_t nowMs);
    // When something next happens without input from the caller, if ever.
    std::optional<std::int64_t> nextEventMs() const;

    // Called when a board starts a ZMODEM send or receive. An in-process test
    // can leave it empty (its own fake transfer program does the work); a
    // server runs the real transfer over the line before returning. It is
    // called from inside toProgram and must not call back into the modem.
    std::function<void(const TransferRequest&)> onTransfer;

    // What a board received (the rule is in sim_board.h), what was posted
    // through its editor, the transfers it started. Unknown names throw
    // std::invalid_argument.
    const std::vector<std::string>& transcript(std::string_view boardName) const;
    const std::vector<PostedMessage>& posted(std::string_view boardName) const;
    const std::vector<TransferRequest>& transfers(std::string_view boardName) const;
    int connects(std::string_view boardName) const;

    // Dials of a number (matched as the modem matches it), connections ended
    // by the caller's ATH, connections ended by the board.
    int dials(std::string_view number) const;
    int hangUps() const { return hangUps_; }
    int carrierDrops() const { return carrierDrops_; }
    bool online() const { return connectedBoard_ != nullptr; }
    int sRegister(int n) const;

private:
    enum class Mode { command, dialing, online, onlineCommand };
    enum class Result { ok, connect, noCarrier, error, noDialtone, busy };
    struct Chunk {
        std::int64_t atMs = 0;
        std::string bytes;
        bool tail = false; // the line end that closes a result word
        bool fromBoard = false;
        bool carrierDrop = false;
        std::optional<TransferRequest> transfer;
    };

    static Chunk text(std::int64_t atMs, std::string bytes);
    const SimBoard& board(std::string_view name) const;
    void advance(std::int64_t nowMs);
    void execute(const std::string& line, std::int64_t nowMs);
    void dial(std::string_view number, std::int64_t nowMs);
    void hangUp(std::int64_t nowMs);
    void reset();
    std::vector<Chunk> resultChunks(Result r, std::int64_t atMs) const;
    void result(Result r, std::int64_t atMs);
    void emit(Chunk chunk);
    void collectBoardOutput();
    void dropCarrier(std::size_t index);

    std::vector<SimBoard> boards_;
    std::deque<Chunk> out_;
    Mode mode_ = Mode::command;
    SimBoard* connectedBoard_ = nullptr;

    // Settings.
    bool echo_ = true;
    bool verbose_ = true;
    bool quiet_ = false;
    int resultSet_ = 4;
    std::map<int, int> sRegisters_;

    std::string commandLine_;
    // The dial under way.
    SimBoard* dialedBoard_ = nullptr;
    SimBoard::DialAnswer dialAnswer_ = SimBoard::DialAnswer::noAnswer;
    std::int64_t dialDueMs_ = 0;
    int connectSpeed_ = 0;
    // "+" bytes held back while they may be the escape.
    int pluses_ = 0;
    std::int64_t lastPlusMs_ = 0;

    std::map<std::string, int> dials_;
    int hangUps_ = 0;
    int carrierDrops_ = 0;
};

} // namespace nrover::sim
