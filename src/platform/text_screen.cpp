/*
 * Gives screens built without a display one shared ModelOnlyDisplay, made on first use.
 */
#include "platform/text_screen.h"

namespace nrover {

namespace {
ModelOnlyDisplay& modelOnlyDisplay() {
    static ModelOnlyDisplay display;
    return display;
}
} // namespace

TextScreen::TextScreen() : display_(&modelOnlyDisplay()) {}

} // namespace nrover
