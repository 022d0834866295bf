#pragma once
// Run-time errors of the program. The number says what went wrong (57 is the
// serial line's device input/output error, the one the error trap recovers from);
// the site says where it was raised. Both are shown in the disconnect reason.
#include <stdexcept>
#include <string>

namespace nrover {

enum ErrorNumber : int {
    errNone = 0, // what a check finds when nothing went wrong; never raised
    errIllegalFunction = 5,
    errFileNotFound = 53,
    errBadFileMode = 54,
    errDeviceIo = 57,
    errFileExists = 58,
    errDiskFull = 61,
    errInputPastEnd = 62,
    errDeviceUnavailable = 68,
    errQueueOverflow = 69,
    errPathAccess = 75,
};

// Stable numbers for the places that raise errors. Never renumber one: users
// quote them from their session reports.
enum ErrorSite : int {
    siteUnknown = 0,
    siteFileRead = 101,
    siteFileOpenOutput = 102,
    siteFileOpenAppend = 103,
    siteFileWrite = 104,
    siteFileDelete = 105,
    siteFileRename = 106,
    siteFileCopy = 107,
    siteFileReplace = 108,
    siteFolderMake = 109,
    sitePrivateFolder = 120,
    siteSerialOpen = 201,
    siteSerialRead = 202,
    siteSerialSend = 203,
    siteSerialNotOpen = 204,
    siteCommandRun = 301,
    siteMessageFile = 401,
    siteMailPacket = 402,
    siteUpgradeRun = 403,
};

class ProgramError : public std::runtime_error {
public:
    ProgramError(ErrorNumber number, ErrorSite site, const std::string& detail)
        : std::runtime_error(detail), number_(number), site_(site) {}
    ErrorNumber number() const { return number_; }
    ErrorSite site() const { return site_; }

private:
    ErrorNumber number_;
    ErrorSite site_;
};

} // namespace nrover
