// The idle wait of the tight-loop build, in place of src/platform/idle.cpp: it
// returns at once, so every wait runs its passes back to back without
// blocking, as a wait written as a bare polling loop does. The receive step
// still shows the screen when it is due.
#include "platform/platform.h"

namespace nrover {

void idle(Platform&, IdleWake, IdleSources) {}

} // namespace nrover
