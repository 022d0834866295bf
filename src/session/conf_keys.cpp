/*
 * Binds each setting's key to the function that checks its text and stores it. Whoever reads the
 * file looks a key up in runKeys() or boardKeys() and calls its take, which writes the field only
 * when the value is good and otherwise returns the complaint. The spans view constant tables that
 * live as long as the program.
 */
#include "session/conf_keys.h"

#include "session/program_conf.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace nrover {

namespace {
constexpr long oneDay = 24 * 60 * 60;

const std::array runKeyTable{
    RunKey{"redial_pause",
           [](ProgramConf& conf, std::string_view value) {
               return takeSeconds(conf.redialPause, value, oneDay);
           }},
    RunKey{"idle_limit",
           [](ProgramConf& conf, std::string_view value) {
               return takeSeconds(conf.idleLimit, value, oneDay);
           }},
    RunKey{"lines",
           [](ProgramConf& conf, std::string_view value) {
               const int lines = readLineCount(value);
               // readLineCount gives 0 for a value it does not take, so 0 can't itself be a
               // setting; conf.lines keeps what it had.
               if (lines == 0)
                   return "must be a whole number of lines from 1 to " + std::to_string(maxLines);
               conf.lines = lines;
               return std::string();
           }},
};

// A dialect's name becomes part of a file name: nothing in it may lead elsewhere.
std::string takeDialectName(BoardSection& section, std::string_view value) {
    // "pc.board-2" passes; "../x" fails on its first character and "a/b" on the slash.
    const bool plain = !value.empty() && value.front() != '.' &&
                       std::all_of(value.begin(), value.end(), [](char c) {
                           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                  (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
                       });
    if (!plain) return "must be a name of letters, digits, \"-\", \"_\" and \".\"";
    section.dialect = std::string(value);
    return {};
}

const std::array boardKeyTable{
    BoardKey{"dialect", takeDialectName},
};
} // namespace

std::span<const RunKey> runKeys() {
    return runKeyTable;
}

std::span<const BoardKey> boardKeys() {
    return boardKeyTable;
}

std::string takeSeconds(long& into, std::string_view value, long max) {
    const std::string wanted = "must be a whole number of seconds from 0 to " + std::to_string(max);
    long n = 0;
    const char* end = value.data() + value.size();
    const auto [stop, error] = std::from_chars(value.data(), end, n);
    // from_chars stops at the first character that is no digit, so "12x" leaves stop short of end.
    // An overflow sets error, and "-5" parses but falls below 0.
    if (value.empty() || error != std::errc() || stop != end || n < 0 || n > max) return wanted;
    into = n;
    return {};
}

} // namespace nrover
