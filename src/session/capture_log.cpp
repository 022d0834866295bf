#include "session/capture_log.h"

#include "platform/files.h"

#include <string>

namespace nrover {

namespace {
constexpr std::string_view lineEnd = "\r\n";
constexpr int generations = 10;
constexpr const char* cutTextStart = "*** Capture log cut here: it reached its limit of ";
constexpr const char* cutTextEnd = " MB ***";

std::string generationName(std::string_view packetId, int g) {
    return std::string(packetId) + "." + static_cast<char>('0' + g);
}
} // namespace

std::string CaptureLog::cutLine() {
    return cutTextStart + std::to_string(captureLimit >> 20) + cutTextEnd;
}

void CaptureLog::open() {
    close();
    out_ = files_->openFresh(captureFileName);
    written_ = 0;
    lineOpen_ = false;
    dirty_ = false;
    cut_ = false;
}

void CaptureLog::writeHeader(std::string_view time12, std::string_view date) {
    const std::string rule(79, static_cast<char>(205));
    put(rule + std::string(lineEnd));
    put("Connected at:" + std::string(time12) + " on " + std::string(date) + std::string(lineEnd));
    put(rule + std::string(lineEnd));
}

// The text and its line end are written as two pieces, which the limit cuts
// just where it would cut them as one.
void CaptureLog::writeLine(std::string_view text) {
    put(text);
    put(lineEnd);
}

void CaptureLog::writePart(std::string_view text) {
    put(text);
}

// Writes within the limit; what does not fit is replaced by the cut line, on a
// line of its own, which the limit leaves room for.
void CaptureLog::put(std::string_view bytes) {
    if (!out_ || cut_ || bytes.empty()) return;
    static const std::size_t lastSize = cutLine().size();
    const std::uint64_t room = captureLimit - 2 * lineEnd.size() - lastSize - written_;
    const bool fits = bytes.size() <= room;
    if (!fits) bytes = bytes.substr(0, static_cast<std::size_t>(room));
    if (!bytes.empty()) {
        out_->write(bytes);
        written_ += bytes.size();
        lineOpen_ = bytes.back() != '\n';
        dirty_ = true;
    }
    if (fits) return;
    cut_ = true;
    out_->write((lineOpen_ ? std::string(lineEnd) : std::string()) + cutLine() +
                std::string(lineEnd));
    dirty_ = true;
}

void CaptureLog::flush() {
    if (!out_ || !dirty_) return;
    dirty_ = false;
    out_->flush();
}

void CaptureLog::close() {
    if (!out_) return;
    auto out = std::move(out_);
    out->close();
}

void CaptureLog::renumberAs(std::string_view packetId) {
    for (int g = generations - 1; g >= 1; --g) {
        const std::string newer = generationName(packetId, g);
        const std::string older = generationName(packetId, g - 1);
        if (files_->exists(newer)) files_->remove(newer);
        if (files_->exists(older)) files_->rename(older, newer);
    }
    const std::string newest = generationName(packetId, 0);
    if (files_->exists(newest)) files_->remove(newest);
    files_->rename(captureFileName, newest);
}

} // namespace nrover
