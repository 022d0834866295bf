#pragma once
// The private folder a download command runs in. The command writes there
// whatever the board sends; afterwards only what the job asked for is taken
// into the current directory, each thing left out is named in the report,
// and the folder goes with the rest of it. Keys and termination signals are
// served while a folder of many entries is gone through.
#include "platform/files.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace nrover {

struct Run;

// A file taken into the current directory.
struct TakenFile {
    std::string entry;  // its name as the board sent it
    std::string placed; // its name here now (NAME.new when its own was taken)
    std::uint64_t bytes = 0;
};

class DownloadFolder {
public:
    // Makes the folder; a ProgramError when it cannot be made.
    explicit DownloadFolder(Run& run);
    // Removes the folder and whatever is still in it; when it cannot, says so
    // on the activity line (and so in the report).
    ~DownloadFolder();
    DownloadFolder(const DownloadFolder&) = delete;
    DownloadFolder& operator=(const DownloadFolder&) = delete;

    const std::string& name() const { return name_; }
    // The path of one of its entries, for the file service.
    std::string path(const std::string& entry) const { return name_ + "/" + entry; }

    // A download batch: takes every regular file with a plain name that is
    // either asked for (a name or pattern of requested) or none of the
    // program's own files, and replaces nothing: a file whose name is taken,
    // or asked for under a name of the program's, is kept aside under
    // another name, or left out. Shows what was left out, and hands each file
    // taken to taken() as it is taken. A key or signal that ends the call
    // ends the batch too (CallEnded); what was taken by then stays.
    void takeBatch(const std::vector<std::string>& requested,
                   const std::function<void(const TakenFile&)>& taken);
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
    std::string keep(const std::string& entry, const std::vector<std::string>& own, bool aside);
    // The folder's entries, listed once, each handed to visit; between
    // them the keys and the signals are served now and then.
    void forEachEntry(const std::function<void(const FolderEntry&)>& visit);

    Run& run_;
    std::string name_;
};

} // namespace nrover
