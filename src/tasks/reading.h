#pragma once
// The two reading jobs: the bulletins listed in the record (from the main
// menu and back), and the message reading at the message menu.
namespace nrover {

struct Run;

void readBulletins(Run& run);
void readMessages(Run& run);

} // namespace nrover
