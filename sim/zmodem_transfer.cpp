#include "sim/zmodem_transfer.h"

#include "platform/posix_command_runner.h"
#include "platform/program_error.h"
#include "platform/serial_port.h"
#include "platform/shell_word.h"
#include "vmodem/child_relay.h"

#include <poll.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <system_error>

namespace nrover::sim {

namespace fs = std::filesystem;

namespace {

// Names with folders go as they are (the receiver decides what to make of them).
constexpr const char* sendCommand = "exec sz -b -q --full-path";
constexpr const char* receiveCommand = "exec rz -b -q -y";
constexpr const char* tooLongText = "the transfer ran too long and was stopped";
constexpr const char* callerGoneText = "the caller hung up during the transfer";
constexpr const char* noSendDirText = "cannot make a directory for the files to send";
constexpr const char* noReceiveDirText = "cannot make the directory to receive into: ";
// A transfer that is stuck (the caller never starts its side, say) is given up
// well after lrzsz's own timeouts would have ended it.
constexpr auto transferLimit = std::chrono::minutes(3);
// Where a transfer cut short stops: past the opening headers, before the file
// is complete. A sender's headers and file information take well under 96
// bytes; a receiver sees the caller's first 64 bytes, which hold no file data.
constexpr std::size_t sendCutBase = 96;
constexpr std::size_t receiveCut = 64;
constexpr std::size_t lineHold = 64 * 1024;

// The receiver's ZFIN, a hex header: after it only the sender's "OO" is due.
constexpr std::string_view receiverFinished("**\x18"
                                            "B08");

struct CutShort {};
struct TooLong {};
struct CallerGone {};

// The caller's line, lent to the transfer program through a socket pair.
//
// When we receive, the end of the transfer needs care: the caller's sz writes
// its closing "OO" and at once flushes its line, which on a pty can throw the
// "OO" away before we have read it. Our rz would then wait for it for half a
// minute and eat the caller's next keys as it waits. So once rz has answered
// ZFIN, the first byte from the caller that is not that "OO" ends rz's input
// (it then ends at once), and that byte and what follows are kept for the
// board, as they would stay in a tty's input.
class RelayedLine : public SerialPort {
public:
    RelayedLine(CallerLine& line, std::size_t cutAfter, bool boardSends, int sendRate)
        : line_(line), cutAfter_(cutAfter), countFromChild_(boardSends), receiving_(!boardSends),
          sendRate_(boardSends ? sendRate : 0), start_(std::chrono::steady_clock::now()),
          deadline_(start_ + transferLimit) {}

    void open(const std::string&) override {}
    void close() override {}
    bool isOpen() const override { return true; }
    void send(std::string_view) override {}
    std::size_t available() override { return 0; }
    std::string read(std::size_t) override { return {}; }

    int beginChild() override { return relay_.open(); }

    void serviceChild(int timeoutMs) override {
        if (std::chrono::steady_clock::now() > deadline_) throw TooLong{};
        pollfd fds[2]{};
        fds[0].fd = relay_.relayFd();
        if (line_.queued() < lineHold && trickleRoom() > 0) fds[0].events |= POLLIN;
        if (relay_.holdsLineData()) fds[0].events |= POLLOUT;
        fds[1].fd = line_.fd();
        fds[1].events = line_.pollEvents(relay_.wantsLineData());
        if (::poll(fds, 2, timeoutMs) > 0) {
            if (fds[0].revents & (POLLIN | POLLERR | POLLHUP))
                toLine(relay_.fromChild(
                    std::min(lineHold - std::min(lineHold, line_.queued()), trickleRoom())));
            if (fds[1].revents != 0) toChild(line_.receive(lineHold));
        }
        line_.flush();
        relay_.flush();
        // Sending to a caller who has hung up: nobody will take the rest, and
        // a trickling send would hold the board for an hour.
        if (line_.gone() && countFromChild_) throw CallerGone{};
        if (line_.gone()) relay_.lineGone();
    }

    void endChild() override {
        ChildRelay::Leftovers left = relay_.close();
        if (!cut_) {
            line_.send(left.fromChild); // what the program said last still goes out
            unread_ = std::move(left.forChild) + afterEnd_;
        }
        line_.flush();
    }

    std::string takeUnread() { return std::move(unread_); }

private:
    // What a trickling board may put on the line by now.
    std::size_t trickleRoom() const {
        if (sendRate_ <= 0) return static_cast<std::size_t>(-1);
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - start_)
                      .count();
        auto due = static_cast<std::size_t>(ms * sendRate_ / 1000);
        return due > trickled_ ? due - trickled_ : 0;
    }

    // Moves bytes on, or the part of them up to the cut, and then cuts.
    std::string_view untilCut(std::string_view data, bool fromChild) {
        if (cutAfter_ == 0 || fromChild != countFromChild_) return data;
        std::size_t room = cutAfter_ > moved_ ? cutAfter_ - moved_ : 0;
        if (data.size() < room) {
            moved_ += data.size();
            return data;
        }
        cut_ = true;
        return data.substr(0, room);
    }
    void toLine(const std::string& data) {
        trickled_ += data.size();
        line_.send(untilCut(data, true));
        if (cut_) {
            line_.flush();
            throw CutShort{};
        }
        if (receiving_ && !finishing_) {
            childTail_ += data;
            finishing_ = childTail_.find(receiverFinished) != std::string::npos;
            if (childTail_.size() > receiverFinished.size())
                childTail_.erase(0, childTail_.size() - receiverFinished.size());
        }
    }
    void toChild(const std::string& data) {
        if (inputEnded_) {
            afterEnd_ += data;
            return;
        }
        if (finishing_) {
            std::size_t i = 0;
            while (i < data.size() && data[i] == 'O' && oSeen_ < 2) {
                ++i;
                ++oSeen_;
            }
            relay_.fromLine(std::string_view(data).substr(0, i));
            if (i < data.size()) {
                afterEnd_ = data.substr(i);
                inputEnded_ = true;
                relay_.lineGone();
            }
            return;
        }
        relay_.fromLine(untilCut(data, false));
        if (cut_) {
            relay_.flush();
            throw CutShort{};
        }
    }

    CallerLine& line_;
    ChildRelay relay_;
    std::size_t cutAfter_;
    bool countFromChild_;
    bool receiving_;
    int sendRate_;
    std::size_t trickled_ = 0;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point deadline_;
    std::size_t moved_ = 0;
    bool cut_ = false;
    std::string unread_;
    // The end of a receive.
    std::string childTail_; // rz's last bytes, to find its ZFIN in
    bool finishing_ = false;
    int oSeen_ = 0;
    bool inputEnded_ = false;
    std::string afterEnd_;
};

using Listing = std::map<std::string, fs::file_time_type>;

Listing listing(const fs::path& dir) {
    Listing files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec))
        if (entry.is_regular_file(ec))
            files[entry.path().filename().string()] = entry.last_write_time(ec);
    return files;
}

// A fresh directory for the files to send; empty when none can be made.
fs::path makeSendDirectory() {
    std::string pattern = (fs::temp_directory_path() / "nrover-board-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return {};
    return pattern;
}

} // namespace

TransferOutcome runZmodemTransfer(CallerLine& line, const TransferRequest& request,
                                  const std::string& receiveDir) {
    TransferOutcome outcome;
    std::string command;
    fs::path sendDir;
    std::size_t cutAfter = 0;
    Listing before;
    std::error_code ec;
    if (request.boardSends()) {
        sendDir = makeSendDirectory();
        if (sendDir.empty()) {
            outcome.failure = noSendDirText;
            return outcome;
        }
        command = "cd " + shellWord(sendDir.string()) + " && " + sendCommand;
        std::size_t total = 0;
        for (const auto& file : request.files) {
            fs::create_directories((sendDir / file.name).parent_path(), ec);
            std::ofstream(sendDir / file.name, std::ios::binary) << file.content;
            command += " " + shellWord(file.name);
            total += file.content.size();
        }
        if (request.cutShort) cutAfter = sendCutBase + total / 2;
    } else {
        fs::create_directories(receiveDir, ec);
        if (!fs::is_directory(receiveDir)) {
            outcome.failure = noReceiveDirText + receiveDir;
            return outcome;
        }
        before = listing(receiveDir);
        command = "cd " + shellWord(receiveDir) + " && " + receiveCommand;
        if (request.cutShort) cutAfter = receiveCut;
    }

    RelayedLine port(line, cutAfter, request.boardSends(), request.sendRate);
    PosixCommandRunner runner;
    try {
        outcome.status = runner.run(command, &port);
    } catch (const CutShort&) {
        outcome.cutShort = true;
    } catch (const TooLong&) {
        outcome.failure = tooLongText;
    } catch (const CallerGone&) {
        outcome.failure = callerGoneText;
    } catch (const ProgramError& e) {
        outcome.failure = e.what();
    }
    outcome.unread = port.takeUnread();

    if (!request.boardSends()) {
        for (const auto& [name, time] : listing(receiveDir)) {
            auto old = before.find(name);
            if (old == before.end() || old->second != time) outcome.received.push_back(name);
        }
    }
    if (!sendDir.empty()) fs::remove_all(sendDir, ec);
    return outcome;
}

} // namespace nrover::sim
