#pragma once
// Which records a check judges as the run will call them. Checked with a
// session, only the records its names call (see session_boards.h): what is
// wrong with any other record is a warning at most, since that run never
// reaches it. Checked without one, every record is judged.
//
// Every finding about one record is made while judge() for it is held, so
// that each kind of finding follows the session the same way.
#include "check/findings.h"

#include <optional>
#include <string>
#include <vector>

namespace nrover {

class BbsDirectory;
class SessionTable;

class CheckScope {
public:
    // Every record.
    CheckScope() = default;
    // The records the session file (named as the user reads it) calls.
    CheckScope(std::string sessionName, const SessionTable& table, const BbsDirectory& directory);

    bool calls(int recordNumber) const;
    // Held while record recordNumber is judged: turns its errors into warnings
    // ("... (MAIL.SES does not call it)") when the session does not call it.
    std::optional<Findings::Downgrade> judge(Findings& findings, int recordNumber) const;

private:
    std::string sessionName_; // empty: every record
    std::vector<int> called_;
};

} // namespace nrover
