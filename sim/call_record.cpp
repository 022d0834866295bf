/*
 * Turns one call's events into lines of a text file that is truncated on opening and flushed after
 * each line. The board's full, growing lists are handed over again and again, and two counters
 * remember how far each has been written, so only new entries come out. Transfers, notes and the
 * closing text go through the same private writer, which falls silent once the call has ended;
 * entries still wanted must be handed over before that.
 */
#include "sim/call_record.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace nrover::sim {

namespace {

constexpr std::string_view callText = ", call ";
constexpr std::string_view unitMark = ">";
constexpr std::string_view postedText = "posted: to ";
constexpr std::string_view transferText = "transfer: ";
constexpr std::string_view endedText = "ended: ";

std::string bytesText(std::size_t n) {
    return " (" + std::to_string(n) + " bytes)";
}

} // namespace

// "Night Owl!" with n 2 gives "Night_Owl_-2"; the changed name serves paths only, the transcript's
// heading keeps the board's own.
std::string CallRecord::fileName(std::string_view boardName, int n) {
    std::string name;
    for (char c : boardName) {
        bool keep = std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
        name += keep ? c : '_';
    }
    return name + "-" + std::to_string(n);
}

std::string CallRecord::showUnit(std::string_view unit) {
    std::string shown;
    for (char c : unit) {
        auto byte = static_cast<unsigned char>(c);
        // The backslash is escaped too, as \x5C, so that a \x in the output can only come from
        // this branch.
        if (byte < 0x20 || byte > 0x7e || c == '\\') {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            shown += hex;
        } else {
            shown += c;
        }
    }
    return shown;
}

CallRecord::CallRecord(const std::string& dir, std::string_view boardName, int n,
                       std::size_t unitsBefore, std::size_t postedBefore)
    : units_(unitsBefore), posted_(postedBefore) {
    namespace fs = std::filesystem;
    const fs::path base = fs::path(dir) / fileName(boardName, n);
    receiveDir_ = base.string();
    transcriptPath_ = base.string() + ".transcript";
    out_.open(transcriptPath_, std::ios::binary | std::ios::trunc);
    if (!out_) throw std::runtime_error("cannot write " + transcriptPath_);
    line(std::string(boardName) + std::string(callText) + std::to_string(n));
}

void CallRecord::line(const std::string& text) {
    if (ended_) return;
    out_ << text << '\n';
    out_.flush(); // a board tool that is killed still leaves the call behind it
}

void CallRecord::catchUp(const std::vector<std::string>& transcript,
                         const std::vector<PostedMessage>& posted) {
    // The counters are members and stay where the loop stops: with units_ at 3 and five units in
    // the list, entries 3 and 4 are written, and the same list given again writes nothing.
    for (; units_ < transcript.size(); ++units_) {
        const std::string& unit = transcript[units_];
        line(unit.empty() ? std::string(unitMark) : std::string(unitMark) + " " + showUnit(unit));
    }
    for (; posted_ < posted.size(); ++posted_) {
        const PostedMessage& m = posted[posted_];
        line(std::string(postedText) + m.to + " | subject " + m.subject + " | folder " + m.folder +
             (m.isPrivate ? " | private" : " | public"));
        for (const auto& body : m.body)
            line("  " + showUnit(body));
    }
}

void CallRecord::transfer(const TransferRequest& request, const TransferOutcome& outcome) {
    std::string how;
    // A dropped line outranks a failure text, and either hides the exit status.
    if (outcome.cutShort)
        how = ": the line was dropped in the middle";
    else if (!outcome.failure.empty())
        how = ": " + outcome.failure;
    else
        how = std::string(": ") + (request.boardSends() ? "sz" : "rz") + " exit status " +
              std::to_string(outcome.status);
    if (request.boardSends()) {
        for (const auto& file : request.files)
            line(std::string(transferText) + "sent " + file.name + bytesText(file.content.size()) +
                 how);
        return;
    }
    namespace fs = std::filesystem;
    for (const auto& name : outcome.received) {
        // With an error code passed in, a file that cannot be measured is reported as 0 bytes
        // rather than by an exception.
        std::error_code ec;
        auto size = fs::file_size(fs::path(receiveDir_) / name, ec);
        line(std::string(transferText) + "received " + name + bytesText(ec ? 0 : size) + how);
    }
    if (outcome.received.empty()) {
        std::string expected = request.files.empty() ? std::string() : request.files[0].name;
        line(std::string(transferText) + "nothing received (expected " + expected + ")" + how);
    }
}

void CallRecord::end(std::string_view how) {
    // The line must precede the flag, since line() writes nothing once ended_ is set.
    line(std::string(endedText) + std::string(how));
    ended_ = true;
    out_.close();
}

} // namespace nrover::sim
