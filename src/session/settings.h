#pragma once
// The sixteen values of "nrover.cfg", in the file's order, read once at start-up
// and never changed. The switches and the count are read as such once, when set.
#include "session/yes_setting.h"

#include <string>

namespace nrover {

class Files;

inline constexpr const char* settingsFileName = "nrover.cfg";
inline constexpr int settingCount = 16; // the values read; the rest of the file is not

struct Settings {
    std::string userName;
    std::string phoneNumber;
    std::string birthDate;
    YesSetting killRepFiles;
    CountSetting redialLimit;
    std::string downloadCommand;
    std::string uploadCommand;
    std::string modemInit;
    std::string dialPrefix;
    std::string reserved10;
    std::string reserved11;
    std::string sessionReportFile;
    std::string comPort;
    YesSetting extraLogoffCommands;
    YesSetting singleKeyCommands;
    std::string packetDirectory;
};

// Reads "nrover.cfg". Throws StartupError naming the file and the problem when
// it is missing, unreadable or ends before the sixteenth value.
Settings loadSettings(Files& files);

} // namespace nrover
