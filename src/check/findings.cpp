/*
 * Keeps findings in the order they arrive and, while a Downgrade is held, stores errors as
 * warnings that end in its note.
 */
#include "check/findings.h"

#include <algorithm>
#include <utility>

namespace nrover {

Findings::Downgrade::Downgrade(Findings& findings, std::string note)
    : findings_(findings), earlier_(std::exchange(findings.downgradeNote_, std::move(note))) {}

// Putting the earlier note back lets Downgrades nest, provided they end in reverse order.
Findings::Downgrade::~Downgrade() {
    findings_.downgradeNote_ = std::move(earlier_);
}

void Findings::error(std::string text) {
    if (downgradeNote_.empty()) {
        list_.push_back({Severity::error, std::move(text)});
        return;
    }
    warning(std::move(text) + downgradeNote_);
}

int Findings::count(Severity severity) const {
    return static_cast<int>(std::count_if(
        list_.begin(), list_.end(), [&](const Finding& f) { return f.severity == severity; }));
}

} // namespace nrover
