#pragma once
// An error that stops the program before the first dial: the message names the
// file and what is wrong with it.
#include <stdexcept>
#include <string>
#include <string_view>

namespace nrover {

class ProgramError;

class StartupError : public std::runtime_error {
public:
    explicit StartupError(const std::string& message) : std::runtime_error(message) {}
};

// The start-up error for a file that could not be read: "<file>: file not
// found" when it is missing, otherwise the file's name and the access problem.
StartupError unreadableFileError(std::string_view fileName, const ProgramError& error);

} // namespace nrover
