#pragma once
// The file-menu jobs, each from the file menu and back: the uploads of the
// record's slots, the download batch of its names, the new-file search.
namespace nrover {

struct Run;

void uploadFiles(Run& run);
void downloadBatch(Run& run);
void newFileSearch(Run& run);

} // namespace nrover
