#pragma once
// The records of bbsinfo.nr, each judged by what a call of the board does
// with its fields.
namespace nrover {

class BbsDirectory;
class CheckScope;
class Files;
class Findings;
struct PortKind;
struct Settings;

// kind is the port the boards are called on; null when comPort names none.
// Each record is judged within scope (see check_scope.h).
void checkRecords(Findings& findings, const BbsDirectory& directory, const Settings& settings,
                  const PortKind* kind, Files& files, const CheckScope& scope);

} // namespace nrover
