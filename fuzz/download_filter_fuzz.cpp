// The download filter on arbitrary names, as a board can choose them. Input:
// the board's packet ID on the first line, then one entry a line, its first
// byte the kind (regular file, folder, anything else) and the rest the name.
// Whatever the names, a batch lets in only plain names that are none of the
// program's own files, changes no file that was there, and leaves no folder
// behind; the door lets in nothing but its packet; what is shown of a name
// holds no control character.
#include "check.h"
#include "platform/text.h"
#include "session/run.h"
#include "support/fake_platform.h"
#include "tasks/download_filter.h"
#include "tasks/download_folder.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace nrover;
using fuzz::require;

bool hasControl(std::string_view text) {
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) return true;
    }
    return false;
}

bool endsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The program's own names, written out again without the filter's help.
bool namesOwnFile(const std::string& name, const std::string& packetId) {
    const std::string upper = upperCase(name);
    for (const char* own :
         {"NROVER.CFG", "BBSINFO.NR", "LOG", "REPORT.TXT", "UPGRADE", "UPNOTE", "ALPHA.MSG"})
        if (upper == own) return true;
    for (const char* end : {".SES", ".QWK", ".REP"})
        if (endsWith(upper, end)) return true;
    const std::string id = upperCase(packetId);
    return upper.size() == id.size() + 2 && upper.compare(0, id.size(), id) == 0 &&
           upper[id.size()] == '.';
}

FolderEntry::Kind kindOf(char c) {
    switch (static_cast<unsigned char>(c) % 3) {
    case 0:
        return FolderEntry::Kind::regularFile;
    case 1:
        return FolderEntry::Kind::folder;
    default:
        return FolderEntry::Kind::other;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start <= input.size();) {
        std::size_t end = input.find('\n', start);
        if (end == std::string_view::npos) end = input.size();
        lines.push_back(input.substr(start, end - start));
        start = end + 1;
    }
    const std::string packetId(lines[0].substr(0, 16));

    test::FakePlatform fake;
    Run run{fake.platform};
    run.settings.sessionReportFile = "REPORT.TXT";
    BoardRecord record;
    record.field(1) = "Alpha";
    record.field(7) = "alpha.msg";
    record.field(55) = packetId;
    run.directory.records().push_back(record);
    run.board = &run.directory.records()[0];
    for (const char* name : {"nrover.cfg", "bbsinfo.nr", "t.ses", "OLD.TXT"})
        fake.files.put(name, "user's");
    const auto before = fake.files.all();

    const std::vector<std::string> own = ownFileNames(run);
    const std::string packetName = packetId + ".QWK";
    std::vector<FolderEntry> entries;
    for (std::size_t i = 1; i < lines.size() && i <= 64; ++i) {
        if (lines[i].empty()) continue;
        FolderEntry entry{std::string(lines[i].substr(1)), kindOf(lines[i][0])};
        const DownloadVerdict verdict = judgeBatchEntry(entry, own);
        if (verdict == DownloadVerdict::take) {
            require(isPlainName(entry.name), "a name taken is a plain name");
            require(entry.kind == FolderEntry::Kind::regularFile, "only regular files are taken");
            require(entry.name.front() != '.', "no dot name is taken");
            require(entry.name.find('/') == std::string::npos, "no name with a folder is taken");
            require(!hasControl(entry.name), "no name with control characters is taken");
            require(!namesOwnFile(entry.name, packetId), "none of the program's files is taken");
        }
        if (isDoorPacket(entry, packetName))
            require(upperCase(entry.name) == upperCase(packetName),
                    "the door takes its packet and nothing else");
        const std::string shown = shownName(entry.name);
        require(!hasControl(shown) && shown.size() <= 67, "a name is shown tame and short");
        if (entry.name.find('/') == std::string::npos && !entry.name.empty() && entry.name != "." &&
            entry.name != "..")
            entries.push_back(std::move(entry));
    }

    // The same entries as a transfer would leave them in its folder.
    std::string folderName;
    {
        DownloadFolder folder(run);
        folderName = folder.name();
        for (const FolderEntry& entry : entries) {
            if (entry.kind == FolderEntry::Kind::regularFile)
                fake.files.put(folder.path(entry.name), "board's");
            else if (entry.kind == FolderEntry::Kind::folder)
                fake.files.makeDirectory(folder.path(entry.name));
            else
                fake.files.putLink(folder.path(entry.name));
        }
        folder.takeBatch({}, [&](const TakenFile& taken) {
            require(isPlainName(taken.placed) && !namesOwnFile(taken.placed, packetId),
                    "what a batch takes has a plain name of no file of the program's");
        });
    }
    for (const auto& [name, content] : before)
        require(fake.files.content(name) == content, "no file that was there changes");
    for (const auto& [name, content] : fake.files.all())
        require(before.count(name) || (isPlainName(name) && content == "board's"),
                "nothing but plain names is added");
    require(!fake.files.hasDirectory(folderName), "the folder goes");
    for (const std::string& note : fake.screen.notes)
        require(!hasControl(note), "what is shown holds no control character");
    return 0;
}
