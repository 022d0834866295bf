#pragma once
// The mail door: reached from the main menu, the reply packet sent when one is
// waiting, the mail packet fetched and filed into the packet folder, and back
// to the main menu.
namespace nrover {

struct Run;

void runMailDoor(Run& run);

} // namespace nrover
