/*
 * Turns a byte stream into finished lines; the partial line and a pending CR are kept between
 * calls, so a CR LF pair may be split across two pieces.
 */
#include "platform/error_tail.h"

namespace nrover {

namespace {
bool isBlank(const std::string& text) {
    return text.find_first_not_of(' ') == std::string::npos;
}
} // namespace

void ErrorTail::endLine() {
    if (!isBlank(current_)) {
        lines_.push_back(current_);
        if (lines_.size() > keptLines) lines_.pop_front();
    }
    current_.clear();
}

void ErrorTail::take(std::string_view bytes) {
    for (char c : bytes) {
        // With "10%", CR, "20%", LF, the "2" clears "10%" and only "20%" is kept.
        if (crPending_) {
            crPending_ = false;
            if (c != '\n') current_.clear(); // the line was overwritten
        }
        if (c == '\n') {
            endLine();
            continue;
        }
        if (c == '\r') {
            crPending_ = true;
            continue;
        }
        // Where char is signed, bytes from 128 up would be negative, compare below 32 and turn
        // into "?".
        const auto byte = static_cast<unsigned char>(c);
        if (current_.size() >= lineWidth) continue;
        if (c == '\t')
            current_ += ' ';
        else
            current_ += byte < 32 || byte == 127 ? '?' : c;
    }
}

std::vector<std::string> ErrorTail::lines() const {
    std::vector<std::string> out(lines_.begin(), lines_.end());
    // A line ended by a CR only was a progress line, to be overwritten.
    if (!crPending_ && !isBlank(current_)) out.push_back(current_);
    // Five ended lines plus the open one make six, so dropping one is enough.
    if (out.size() > keptLines) out.erase(out.begin());
    return out;
}

} // namespace nrover
