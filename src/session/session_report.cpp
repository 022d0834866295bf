#include "session/session_report.h"

#include "platform/files.h"
#include "platform/printable.h"
#include "platform/program_error.h"
#include "platform/text.h"

#include <string>

namespace nrover {

namespace {
constexpr const char* entryMarker = "*RECYCLE:";
constexpr const char* lineEnd = "\r\n";
} // namespace

void SessionReport::start(std::string_view sessionName, std::string_view time12,
                          std::string_view date) {
    if (!enabled()) return;
    // An earlier report is emptied and keeps its mode; a new one is private,
    // for the activities tell what the user sent and received.
    auto out = files_->openOutput(fileName_, NewFileAccess::ownerOnly);
    const std::string upper = printable(upperCase(sessionName));
    out->write(std::string(reportRule) + lineEnd);
    out->write("Session: " + upper + " started at " + std::string(time12) + " on " +
               std::string(date) + lineEnd);
    out->close();
}

template <typename Write>
void SessionReport::keepGoing(Write write) {
    try {
        write();
    } catch (const ProgramError& error) {
        failure_ = error.what();
        out_.reset();
    }
}

SessionReport SessionReport::forLine() const {
    SessionReport line;
    line.files_ = files_;
    line.fileName_ = fileName_;
    line.failure_ = failure_;
    line.wholeLines_ = true;
    return line;
}

void SessionReport::appendWhole(std::string_view line) {
    keepGoing([&] {
        auto out = files_->openAppend(fileName_);
        out->write(lead_ + std::string(line) + lineEnd);
        out->close();
    });
}

void SessionReport::markEntry() {
    close();
    if (!enabled()) return;
    if (wholeLines_) {
        visitOpen_ = markerOpen_ = true;
        return;
    }
    keepGoing([&] {
        out_ = files_->openAppend(fileName_);
        out_->write(entryMarker);
        out_->flush();
        markerOpen_ = true;
    });
}

void SessionReport::writeActivity(std::string_view hhmmss, std::string_view text) {
    if (wholeLines_) {
        if (!visitOpen_ || !enabled()) return;
        appendWhole((markerOpen_ ? std::string(entryMarker) : std::string()) + " " +
                    std::string(hhmmss) + "  " + printable(text));
        markerOpen_ = false;
        return;
    }
    if (!out_) return;
    // On disk as soon as it is shown: a run killed outright still leaves its
    // report whole up to that moment.
    keepGoing([&] {
        out_->write(" " + std::string(hhmmss) + "  " + printable(text) + lineEnd);
        out_->flush();
        markerOpen_ = false;
    });
}

void SessionReport::writeNote(std::string_view hhmmss, std::string_view text) {
    if (!enabled()) return;
    if (wholeLines_) {
        const bool wasOpen = visitOpen_;
        visitOpen_ = true;
        writeActivity(hhmmss, text);
        visitOpen_ = wasOpen;
        return;
    }
    bool wasOpen = isOpen();
    if (!wasOpen) keepGoing([&] { out_ = files_->openAppend(fileName_); });
    writeActivity(hhmmss, text);
    if (!wasOpen) close();
}

void SessionReport::writeLines(const std::vector<std::string>& lines) {
    if (!enabled()) return;
    const bool wasOpen = isOpen();
    if (!wasOpen) keepGoing([&] { out_ = files_->openAppend(fileName_); });
    if (!out_) return;
    keepGoing([&] {
        // The marker of an entry passed over last ends its line first.
        if (markerOpen_) out_->write(lineEnd);
        markerOpen_ = false;
        for (const std::string& line : lines)
            out_->write(printable(line) + lineEnd);
        out_->flush();
    });
    if (!wasOpen) close();
}

void SessionReport::close() {
    if (wholeLines_) {
        // A visit that showed nothing still has its marker, on a line of its own.
        if (visitOpen_ && markerOpen_ && enabled()) appendWhole(entryMarker);
        visitOpen_ = markerOpen_ = false;
        return;
    }
    if (!out_) return;
    auto out = std::move(out_);
    keepGoing([&] { out->close(); });
}

} // namespace nrover
