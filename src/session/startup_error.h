#pragma once
// An error that stops the program before the first dial: the message names the
// file and what is wrong with it.
#include <stdexcept>
#include <string>

namespace nrover {

class StartupError : public std::runtime_error {
public:
    explicit StartupError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace nrover
