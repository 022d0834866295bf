#pragma once
// The private folder a download command runs in. The command writes there
// whatever the board sends; afterwards only what the job asked for is taken
// into the current directory, each thing left out is named in the report,
// and the folder goes with the rest of it.
#include "platform/files.h"

#include <string>
#include <vector>

namespace nrover {

struct Run;

class DownloadFolder {
public:
    // Makes the folder; a ProgramError when it cannot be made.
    explicit DownloadFolder(Run& run);
    // Removes the folder and what is still in it.
    ~DownloadFolder();
    DownloadFolder(const DownloadFolder&) = delete;
    DownloadFolder& operator=(const DownloadFolder&) = delete;

    const std::string& name() const { return name_; }
    // The path of one of its entries, for the file service.
    std::string path(const std::string& entry) const { return name_ + "/" + entry; }

    // A download batch: takes every regular file with a plain name that is
    // none of the program's own files and replaces nothing (one whose name is
    // taken is kept aside under another name, or left out); shows what was
    // left out. Returns the names taken, as they now stand.
    std::vector<std::string> takeBatch();
    // The mail door: the entry that is the packet (the first, when the board
    // sent it twice in different cases), or "" when none arrived; everything
    // else is shown as left out.
    std::string findPacket(const std::string& packetName);
    // The same for a board that names its packet as it likes: the one entry
    // that matches pattern ("*.QWK"), or "" when none or several arrived.
    std::string findOnePacket(const std::string& pattern);
    // Takes one entry into the current directory as the batch would; returns
    // the name it now has there, or "" when it could not be placed.
    std::string keep(const std::string& entry);

private:
    void ignored(const std::string& entry);

    Run& run_;
    std::string name_;
};

} // namespace nrover
