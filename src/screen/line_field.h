#pragma once
// A one-line input field on row 11, inside the pop-up box.
#include <string>

namespace nrover {

struct Platform;

// Draws "[", width spaces and "]" on row 11, centred, shows the cursor in the
// field and reads keys until Enter. Letters a-z are taken as A-Z; Esc empties
// the text, Backspace removes the last character, any other character is
// appended while there is room and dropped otherwise; extended keys are
// ignored. Returns the text when Enter is pressed, leaving the field on the
// screen and the cursor visible. Idles while no key is waiting. A stop
// request (a termination signal) ends it at once with an empty text.
std::string readLineField(Platform& platform, int width);

} // namespace nrover
