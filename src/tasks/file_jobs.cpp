#include "tasks/file_jobs.h"

#include "modem/call_timer.h"
#include "modem/serial_link.h"
#include "platform/shell_word.h"
#include "platform/text.h"
#include "prompts/waits.h"
#include "screen/activity_line.h"
#include "screen/session_list.h"
#include "screen/status_screen.h"
#include "session/run.h"
#include "tasks/download_folder.h"
#include "tasks/transfer.h"

#include <array>
#include <string>

namespace nrover {

namespace {
constexpr const char* uploadingText = "Uploading";
constexpr const char* downloadingText = "Downloading ";
constexpr const char* newFileSearchText = "Performing new file search";
constexpr std::size_t descriptionLine = 40;
constexpr std::int64_t beforeReadyToSendMs = 500;
constexpr const char* completeText = " complete";

// The names of the batch, emptied in the record as they are sent. Unless the
// transfer is seen to succeed, they go back, so the next call asks again.
class RequestedNames {
public:
    explicit RequestedNames(BoardRecord& board) : board_(board) {}
    ~RequestedNames() {
        if (committed_) return;
        for (int i = 1; i <= downloadCount; ++i)
            if (!sent_[i - 1].empty() && board_.download(i).empty())
                board_.setDownload(i, sent_[i - 1]);
    }
    RequestedNames(const RequestedNames&) = delete;
    RequestedNames& operator=(const RequestedNames&) = delete;

    void sent(int i) {
        sent_[i - 1] = board_.download(i);
        board_.clearDownload(i);
    }
    void commit() { committed_ = true; }

private:
    BoardRecord& board_;
    std::array<std::string, downloadCount> sent_;
    bool committed_ = false;
};

void uploadSlot(Run& run, const UploadSlot& slot) {
    const std::string file = upperCase(slot.file);
    const std::string reply = upperCase(slot.reply);
    const std::string first = slot.description.substr(0, descriptionLine);
    const std::string second =
        slot.description.size() > descriptionLine ? slot.description.substr(descriptionLine) : "";
    showActivity(run, uploadingText);
    sendLine(run, "U");
    waitForPrompt(run, PromptId::select);
    for (const std::string& line : {std::string("Z"), file, reply, std::string("N"), first, second})
        sendLine(run, line);
    waitForPrompt(run, PromptId::readyToReceive);
    // The board is told the name in capitals; the command names the file as it
    // stands on this (case-sensitive) file system.
    const std::string command =
        run.settings.uploadCommand + " " + fileArgument(run.platform.files.resolve(file));
    transferPause(run, beforeTransferMs);
    const bool sent = runTransfer(run, command);
    transferPause(run, afterTransferMs);
    sendLine(run, "");
    sendLine(run, "");
    if (sent) {
        showActivity(run, uploadOfText + file + completeText);
        ++run.counters.filesUploaded;
    } else {
        transferFailed(run, uploadOfText, file);
    }
    waitForMenu(run, PromptId::fileMenu);
}
} // namespace

void uploadFiles(Run& run) {
    for (int n = 1; n <= uploadSlotCount; ++n) {
        const UploadSlot slot = run.board->upload(n);
        if (slot.file.empty()) return;
        uploadSlot(run, slot);
    }
}

void downloadBatch(Run& run) {
    BoardRecord& board = *run.board;
    const std::string first = upperCase(board.download(1));
    showActivity(run, downloadingText + first);
    sendLine(run, "D");
    waitForPrompt(run, PromptId::select);
    sendLine(run, "Z");
    RequestedNames requested(board);
    for (int i = 1; i <= downloadCount; ++i) {
        if (board.download(i).empty()) continue;
        sendLine(run, upperCase(board.download(i)));
        requested.sent(i);
    }
    sendLine(run, "");
    sendLine(run, "Y");
    pauseFor(run, beforeReadyToSendMs);
    waitForPrompt(run, PromptId::readyToSend);
    {
        DownloadFolder folder(run);
        const bool received = runTransfer(run, run.settings.downloadCommand, folder.name());
        reopenPort(run);
        run.platform.screen.clear();
        drawStatusScreen(run);
        drawSessionList(run);
        if (received) {
            requested.commit();
            showActivity(run, downloadOfText + first + completeText);
            ++run.counters.filesDownloaded;
            folder.takeBatch();
        } else {
            transferFailed(run, downloadOfText, first);
        }
    }
    sendLine(run, "");
    sendLine(run, "");
    waitForMenu(run, PromptId::fileMenu);
}

void newFileSearch(Run& run) {
    showActivity(run, newFileSearchText);
    sendLine(run, "N");
    sendLine(run, "");
    waitForMenu(run, PromptId::fileMenu);
}

} // namespace nrover
