#include "session/capture_log.h"

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/program_error.h"

#include <string>
#include <utility>

namespace nrover {

namespace {
constexpr std::string_view lineEnd = "\r\n";
constexpr int generations = 10;
constexpr const char* cutTextStart = "*** Capture log cut here: it reached its limit of ";
constexpr const char* cutTextEnd = " MB ***";
constexpr const char* passedOverText = ": not a regular file, passed over";
constexpr const char* noFreeNameText = ": no free name to keep it under";
constexpr int freeNameTries = 10000;

std::string generationName(std::string_view packetId, int g) {
    return std::string(packetId) + "." + static_cast<char>('0' + g);
}
} // namespace

std::string CaptureLog::cutLine() {
    return cutTextStart + std::to_string(captureLimit >> 20) + cutTextEnd;
}

void CaptureLog::open() {
    close();
    out_ = files_->openFresh(name_);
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

// The generations live in the names that are free or hold a regular file;
// each moves to the next such name up, the one in the highest is dropped,
// and "LOG" takes the lowest. A step that fails stops the moving there, so
// that no generation is removed before the one below it has moved onto it.
SavedCapture CaptureLog::renumberAs(std::string_view packetId) {
    SavedCapture saved;
    std::vector<std::string> usable;
    for (int g = 0; g < generations; ++g) {
        std::string name = generationName(packetId, g);
        const auto kind = files_->kindOf(name);
        if (kind && *kind != FolderEntry::Kind::regularFile)
            saved.problems.push_back(files_->resolve(name) + passedOverText);
        else
            usable.push_back(std::move(name));
    }
    try {
        for (std::size_t i = usable.size(); i-- > 1;) {
            if (files_->exists(usable[i])) files_->remove(usable[i]);
            if (files_->exists(usable[i - 1])) files_->rename(usable[i - 1], usable[i]);
        }
        if (!usable.empty()) {
            if (files_->exists(usable[0])) files_->remove(usable[0]);
            files_->rename(name_, usable[0]);
            saved.name = usable[0];
            return saved;
        }
    } catch (const ProgramError& error) {
        saved.problems.push_back(error.what());
    }
    try {
        saved.name = keepUnderFreeName();
    } catch (const ProgramError& error) {
        saved.problems.push_back(error.what());
        saved.name = name_;
    }
    return saved;
}

std::string CaptureLog::keepUnderFreeName() {
    for (int n = 1; n <= freeNameTries; ++n) {
        const std::string name = name_ + "." + std::to_string(n);
        if (files_->kindOf(name)) continue;
        files_->rename(name_, name);
        return name;
    }
    throw ProgramError(errFileExists, siteFileRename, name_ + noFreeNameText);
}

std::string CaptureLog::keepLeftOver() {
    const auto kind = files_->kindOf(name_);
    if (kind != FolderEntry::Kind::regularFile) return {};
    // One that holds nothing is what a call that never answered leaves.
    if (files_->size(name_).value_or(0) == 0) return {};
    return keepUnderFreeName();
}

} // namespace nrover
