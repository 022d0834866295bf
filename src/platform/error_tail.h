#pragma once
// The last few lines a program wrote on its standard error, as a reader of a
// log wants them: a line it overwrote by a carriage return (a progress
// count) is dropped, control characters show as "?", and every line is cut
// to a screen's width. Takes the bytes in pieces as they come.
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace nrover {

class ErrorTail {
public:
    static constexpr std::size_t keptLines = 5;
    static constexpr std::size_t lineWidth = 160;

    void take(std::string_view bytes);
    // The kept lines, oldest first, and last the one not yet ended when it
    // has text and no CR after it.
    std::vector<std::string> lines() const;

private:
    void endLine();

    std::deque<std::string> lines_;
    std::string current_;
    bool crPending_ = false; // a CR came last: LF ends the line, anything else overwrites it
};

} // namespace nrover
