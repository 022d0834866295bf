#include "tasks/transfer.h"

#include "screen/popup.h"
#include "session/run.h"

namespace nrover {

namespace {
constexpr const char* loadingText = "Loading";
constexpr const char* transferSoftwareText = "file transfer software";
} // namespace

void runTransfer(Run& run, const std::string& commandLine) {
    showPopup(run.platform.screen, loadingText, transferSoftwareText);
    run.platform.screen.present();
    run.platform.commands.run(commandLine, &run.platform.serial);
}

} // namespace nrover
