#include "session/capture_log.h"

#include "platform/files.h"

#include <string>

namespace nrover {

namespace {
constexpr const char* lineEnd = "\r\n";
constexpr int generations = 10;

std::string generationName(std::string_view packetId, int g) {
    return std::string(packetId) + "." + static_cast<char>('0' + g);
}
} // namespace

void CaptureLog::open() {
    close();
    out_ = files_->openOutput(captureFileName);
}

void CaptureLog::writeHeader(std::string_view time12, std::string_view date) {
    if (!out_) return;
    const std::string rule(79, static_cast<char>(205));
    out_->write(rule + lineEnd);
    out_->write("Connected at:" + std::string(time12) + " on " + std::string(date) + lineEnd);
    out_->write(rule + lineEnd);
}

void CaptureLog::writeLine(std::string_view text) {
    if (out_) out_->write(std::string(text) + lineEnd);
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
