#pragma once
// What of a transfer program's private folder may come into the current
// directory. A board chooses the names of the files it sends, so none of them
// is trusted: a download batch lets in only regular files with plain names
// that are none of the program's own files; the mail door lets in its packet
// and nothing else.
#include "platform/files.h"

#include <string>
#include <string_view>
#include <vector>

namespace nrover {

struct Run;

// The names (and wildcard patterns) of the program's own files in the current
// directory, matched without regard to case: the settings, the directory, the
// session files, the session report, the capture logs, the packets, and the
// message, upload and upgrade files the run reads.
std::vector<std::string> ownFileNames(const Run& run);

enum class DownloadVerdict {
    take,
    takeAside,  // asked for, but named like one of the program's own: kept as NAME.new
    notPlain,   // empty, a leading dot or "-", a folder part, wildcards or control characters
    notRegular, // a folder, a link (also a hard one), a device...
    ownFile,
};

// A name that can stand for itself in the current directory, and in a
// command line without being taken for an option.
bool isPlainName(std::string_view name);
// An entry the record asked for is taken whatever its plain name; one it
// did not ask for only when it is none of the program's own.
DownloadVerdict judgeBatchEntry(const FolderEntry& entry, const std::vector<std::string>& own,
                                bool requested = false);
// Whether the entry's name is one of the names (or patterns) asked for.
bool isRequested(std::string_view entry, const std::vector<std::string>& requested);
// The mail door's packet: a regular file with the packet's name in any case.
bool isDoorPacket(const FolderEntry& entry, std::string_view packetName);

// Where a file whose name is taken is kept instead.
std::string asideName(std::string_view name);
// A board's name as the activity line and the report may show it: control
// characters as "?", cut to a length the line holds.
std::string shownName(std::string_view name);

} // namespace nrover
