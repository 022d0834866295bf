#include "session/conf_keys.h"

#include "session/program_conf.h"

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
};

// No board key yet: a section may stand empty, and any key in it is unknown.
const std::array<BoardKey, 0> boardKeyTable{};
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
    if (value.empty() || error != std::errc() || stop != end || n < 0 || n > max) return wanted;
    into = n;
    return {};
}

} // namespace nrover
