#pragma once
// The names of a session file, each looked up as the run looks it up.
#include <string>

namespace nrover {

class BbsDirectory;
class Findings;
class SessionTable;

void checkSession(Findings& findings, const std::string& sessionName, const SessionTable& table,
                  BbsDirectory& directory);

} // namespace nrover
