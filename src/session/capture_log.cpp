#include "session/capture_log.h"

#include "platform/clock.h"
#include "platform/files.h"

#include <string>
#include <utility>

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
    buffer_.clear();
    buffer_.reserve(captureBuffer);
    deadline_ = -1;
    written_ = 0;
    lineOpen_ = false;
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
        buffer(bytes);
        written_ += bytes.size();
        lineOpen_ = bytes.back() != '\n';
    }
    if (fits) return;
    cut_ = true;
    buffer((lineOpen_ ? std::string(lineEnd) : std::string()) + cutLine() + std::string(lineEnd));
}

// What would overfill the buffer sends it to disk first; a piece as large as
// the buffer goes straight after it.
void CaptureLog::buffer(std::string_view bytes) {
    if (buffer_.size() + bytes.size() >= captureBuffer) flush();
    if (bytes.size() >= captureBuffer) {
        out_->write(bytes);
        out_->flush();
        return;
    }
    if (buffer_.empty()) deadline_ = clock_->monotonicMs() + flushDelayMs;
    buffer_.append(bytes);
}

void CaptureLog::flushIfDue() {
    // The coarse clock is never behind the precise one: at worst it flushes a
    // little early.
    if (deadline_ >= 0 && clock_->monotonicCeilingMs() >= deadline_) flush();
}

void CaptureLog::flush() {
    deadline_ = -1;
    if (!out_ || buffer_.empty()) return;
    try {
        out_->write(buffer_);
        out_->flush();
    } catch (...) {
        buffer_.clear(); // the error is the caller's; the same bytes are not tried again
        throw;
    }
    buffer_.clear();
}

void CaptureLog::close() {
    if (!out_) return;
    auto out = std::move(out_);
    const std::string pending = std::exchange(buffer_, {});
    deadline_ = -1;
    out->write(pending); // on failure out's destructor still closes the file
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
