#pragma once
// The number of the ProgramError an action raises (0 for none), with its
// message when asked for.
#include "platform/program_error.h"

#include <functional>
#include <string>

namespace nrover::test {

inline int errorNumberOf(const std::function<void()>& f, std::string* message = nullptr) {
    try {
        f();
    } catch (const ProgramError& e) {
        if (message) *message = e.what();
        return e.number();
    }
    return 0;
}

} // namespace nrover::test
