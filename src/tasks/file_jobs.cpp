/*
 * Runs the uploads, the download batch and the new-file search, each typed as steps with waits
 * between them and ending at the file menu. An upload sends one slot per transfer, while a
 * download sends all names first and receives the files in one transfer into a DownloadFolder.
 * RequestedNames ties the two ends of a batch together: it takes the names out of the board record
 * as they are typed and puts back those that no file answered.
 */
#include "tasks/file_jobs.h"

#include "modem/call_timer.h"
#include "modem/serial_link.h"
#include "platform/name_match.h"
#include "platform/shell_word.h"
#include "platform/text.h"
#include "prompts/typing.h"
#include "prompts/waits.h"
#include "screen/run_screen.h"
#include "session/run.h"
#include "tasks/download_filter.h"
#include "tasks/download_folder.h"
#include "tasks/transfer.h"

#include <array>
#include <string>
#include <vector>

namespace nrover {

namespace {
constexpr const char* uploadingText = "Uploading";
constexpr const char* downloadingText = "Downloading ";
constexpr const char* newFileSearchText = "Performing new file search";
constexpr std::size_t descriptionLine = 40;
constexpr std::int64_t beforeReadyToSendMs = 500;
constexpr const char* completeText = " complete";

// The names of the batch, emptied in the record as they are sent. Each goes
// back unless a file it asked for is seen taken, so the next call asks again.
class RequestedNames {
public:
    explicit RequestedNames(BoardRecord& board) : board_(board) {}
    // Being a destructor, this also runs when CallEnded or another exception cuts the batch short,
    // so names are not lost with the call. A slot that has been filled again meanwhile is left as
    // it is.
    ~RequestedNames() {
        for (int i = 1; i <= downloadCount; ++i)
            if (!sent_[i - 1].empty() && !taken_[i - 1] && board_.download(i).empty())
                board_.setDownload(i, sent_[i - 1]);
    }
    RequestedNames(const RequestedNames&) = delete;
    RequestedNames& operator=(const RequestedNames&) = delete;

    // The name is copied before the record is cleared, as the copy is all that can restore it.
    // Slots count from 1, the arrays from 0.
    void sent(int i) {
        sent_[i - 1] = board_.download(i);
        board_.clearDownload(i);
    }
    // The names sent, as patterns a file the board sent may match.
    std::vector<std::string> names() const {
        std::vector<std::string> all;
        for (const std::string& name : sent_)
            if (!name.empty()) all.push_back(name);
        return all;
    }
    // Marks the names the file answers.
    void taken(const std::string& entry) {
        for (int i = 1; i <= downloadCount; ++i)
            if (!sent_[i - 1].empty() && nameMatches(entry, sent_[i - 1])) taken_[i - 1] = true;
    }
    // Shows each name that no file answered as a failed download.
    void reportMissing(Run& run) const {
        for (int i = 1; i <= downloadCount; ++i)
            if (!sent_[i - 1].empty() && !taken_[i - 1])
                transferFailed(run, downloadOfText, upperCase(sent_[i - 1]));
    }

private:
    BoardRecord& board_;
    std::array<std::string, downloadCount> sent_;
    std::array<bool, downloadCount> taken_{};
};

void uploadSlot(Run& run, const UploadSlot& slot) {
    const std::string file = upperCase(slot.file);
    const std::string reply = upperCase(slot.reply);
    // A description of 55 characters is split into 40 and 15; one of 40 or fewer leaves the second
    // line empty.
    const std::string first = slot.description.substr(0, descriptionLine);
    const std::string second =
        slot.description.size() > descriptionLine ? slot.description.substr(descriptionLine) : "";
    showActivity(run, uploadingText);
    typeStep(run, Step::upload);
    waitForPrompt(run, PromptId::select);
    StepValues values;
    values.file = file;
    values.reply = reply;
    values.description1 = first;
    values.description2 = second;
    typeStep(run, Step::uploadDetails, values);
    waitForPrompt(run, PromptId::readyToReceive);
    // The board is told the name in capitals; the command names the file as it
    // stands on this (case-sensitive) file system.
    const std::string command =
        run.settings.uploadCommand + " " + fileArgument(run.platform.files.resolve(file));
    transferPause(run, beforeTransferMs);
    // The result only picks the message and the counters. Either way the upload step is finished
    // and the file menu awaited, so a failed file does not keep the next slot from being sent.
    const bool sent = runTransfer(run, command);
    transferPause(run, afterTransferMs);
    typeStep(run, Step::uploadDone);
    if (sent) {
        showActivity(run, uploadOfText + file + completeText);
        ++run.counters.filesUploaded;
        ++run.currentResult().filesUp;
    } else {
        transferFailed(run, uploadOfText, file);
    }
    waitForMenu(run, PromptId::fileMenu);
}
} // namespace

void uploadFiles(Run& run) {
    for (int n = 1; n <= uploadSlotCount; ++n) {
        const UploadSlot slot = run.board->upload(n);
        // The first empty slot ends the uploads: with slots 1 and 3 filled, only slot 1 is sent.
        // The download batch, by contrast, skips its gaps.
        if (slot.file.empty()) return;
        uploadSlot(run, slot);
    }
}

void downloadBatch(Run& run) {
    BoardRecord& board = *run.board;
    // Kept now because sent() empties slot 1 below, and the failure message still needs the name.
    const std::string first = upperCase(board.download(1));
    showActivity(run, downloadingText + first);
    typeStep(run, Step::download);
    waitForPrompt(run, PromptId::select);
    typeStep(run, Step::downloadStart);
    // Made before the first name is typed and alive until the function is left, so it covers an
    // end of the call at any point from here on.
    RequestedNames requested(board);
    for (int i = 1; i <= downloadCount; ++i) {
        if (board.download(i).empty()) continue;
        StepValues values;
        values.name = upperCase(board.download(i));
        typeStep(run, Step::downloadName, values);
        requested.sent(i);
    }
    typeStep(run, Step::downloadEnd);
    pauseFor(run, beforeReadyToSendMs);
    waitForPrompt(run, PromptId::readyToSend);
    {
        // The inner block limits the folder's life: it is removed, with whatever was not taken,
        // before the download is closed on the board's side. The same happens after a failed
        // transfer, from which no file is taken.
        DownloadFolder folder(run);
        const bool received = runTransfer(run, run.settings.downloadCommand, folder.name());
        reopenPort(run);
        run.platform.screen.clear();
        drawStatusScreen(run);
        drawSessionList(run);
        redrawBoardView(run);
        if (received) {
            int placed = 0;
            // The callback runs as each file is placed, so if the call ends halfway through the
            // folder, names already answered stay marked and are not asked for again.
            folder.takeBatch(requested.names(), [&](const TakenFile& file) {
                requested.taken(file.entry);
                showActivity(run, downloadOfText + shownName(file.entry) + completeText + ", " +
                                      sizeText(file.bytes));
                ++placed;
                ++run.currentResult().filesDown;
            });
            requested.reportMissing(run);
            // This counter rises once per batch, filesDown once per file: a batch of three files
            // adds 1 here and 3 there.
            if (placed > 0) ++run.counters.filesDownloaded;
        } else {
            // No name is marked as taken on this path, so all the names sent go back into the
            // record; the message shows just the first.
            transferFailed(run, downloadOfText, first);
        }
    }
    typeStep(run, Step::downloadDone);
    waitForMenu(run, PromptId::fileMenu);
}

void newFileSearch(Run& run) {
    showActivity(run, newFileSearchText);
    typeStep(run, Step::newFiles);
    waitForMenu(run, PromptId::fileMenu);
}

} // namespace nrover
