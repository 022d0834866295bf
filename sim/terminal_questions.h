#pragma once
// What a telnet board does between the connect and its first screen: it
// agrees the line's options and, as boards on today's telnet scene do, may
// ask the caller's terminal what it is before it draws anything.
//
// By default the board greets the caller once both BINARY offers are agreed,
// or after a second without agreement.
//
// With askTerminal it also offers WILL ECHO and asks DO TTYPE, DO NAWS and DO
// NEW-ENVIRON along with its BINARY and SUPPRESS-GO-AHEAD offers; once the
// caller agrees to TTYPE it asks SB TTYPE SEND. It waits until the caller has
// told its terminal type (SB TTYPE IS) or refused TTYPE, and told its window
// size (SB NAWS) or refused NAWS, or askWaitMs at most. NEW-ENVIRON is asked
// and never waited for.
//
// With askCursor it then moves the cursor as far as it goes and asks where it
// is (ESC[255;255H ESC[6n), which a terminal answers with its size
// (ESC[25;80R); the report is taken out of the caller's typing. It waits up
// to askWaitMs for it, and then sends a CR, back to the start of the row.
//
// A caller that refuses or stays silent gets the first screen after the
// wait, as from a real board. What the board learned goes into the call's
// transcript (record()); the caller's typing meanwhile is the board's first
// input (takeTyped()).
#include "sim/board_config.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nrover::sim {

class CallerLine;

class TerminalQuestions {
public:
    // Puts the questions on the line at once (they go out with its next flush).
    TerminalQuestions(const BoardConfig& config, CallerLine& line, std::int64_t nowMs);

    // The caller's typing, with telnet taken out, before the board is ready.
    void heard(std::string_view typed) { typed_ += typed; }
    // Looks at what has come, asks on; true once the first screen may come.
    bool ready(std::int64_t nowMs);
    // When the wait under way ends.
    std::int64_t dueMs() const { return dueMs_; }

    std::string takeTyped();
    // The transcript's lines of what the caller answered; none without questions.
    std::vector<std::string> record() const;

    // The most of the caller's bytes the record shows.
    static constexpr std::size_t heardLimit = 4096;

private:
    enum class Stage { telnet, cursor, done };

    bool telnetAnswered();
    void askCursor(std::int64_t nowMs);
    void takeCursorReport();

    CallerLine& line_;
    bool askTerminal_;
    bool askCursor_;
    std::int64_t waitMs_;
    Stage stage_ = Stage::telnet;
    std::int64_t dueMs_;
    bool typeAsked_ = false;
    std::optional<std::string> type_;
    std::optional<std::string> window_; // "80x25"
    std::optional<std::string> cursor_; // "25;80"
    bool typeRefused_ = false;
    bool windowRefused_ = false;
    std::string typed_;
    std::string heardBytes_;
};

} // namespace nrover::sim
