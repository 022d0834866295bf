#pragma once
// The values of nrover.cfg, each judged by how the run uses it.
namespace nrover {

class BbsDirectory;
class CheckHost;
class CheckScope;
class Files;
class Findings;
struct Settings;

// directory is what the boards need of the settings (the packet folder, the
// transfer commands), the boards within scope only; null when the directory
// could not be read.
void checkSettings(Findings& findings, const Settings& settings, const BbsDirectory* directory,
                   const CheckScope& scope, Files& files, CheckHost& host);

} // namespace nrover
