#include "check/findings.h"

#include <algorithm>

namespace nrover {

int Findings::count(Severity severity) const {
    return static_cast<int>(std::count_if(
        list_.begin(), list_.end(), [&](const Finding& f) { return f.severity == severity; }));
}

} // namespace nrover
