#pragma once
// The values the shipped starting directory (examples/start) holds for the
// user to replace: a copy checked before they are all changed gets a warning
// for each, since a run with them calls no board of the user's.
namespace nrover {

class BbsDirectory;
class Findings;
struct Settings;

// Either may be null when its file could not be read.
void checkPlaceholders(Findings& findings, const Settings* settings, const BbsDirectory* directory);

} // namespace nrover
