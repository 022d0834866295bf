/*
 * Works out the called records once, at construction, and has judge() soften the findings about
 * the rest; an empty session name means every record is called.
 */
#include "check/check_scope.h"

#include "session/session_boards.h"

#include <algorithm>

namespace nrover {

CheckScope::CheckScope(std::string sessionName, const SessionTable& table,
                       const BbsDirectory& directory)
    : sessionName_(std::move(sessionName)), called_(recordsCalled(table, directory)) {}

bool CheckScope::calls(int recordNumber) const {
    return sessionName_.empty() ||
           std::find(called_.begin(), called_.end(), recordNumber) != called_.end();
}

std::optional<Findings::Downgrade> CheckScope::judge(Findings& findings, int recordNumber) const {
    if (calls(recordNumber)) return std::nullopt;
    // Built inside the optional, so the Downgrade is neither copied nor moved on its way to the
    // caller.
    return std::optional<Findings::Downgrade>(std::in_place, findings,
                                              " (" + sessionName_ + " does not call it)");
}

} // namespace nrover
