#pragma once
// What a check of the files asks of the machine besides the files
// themselves: the environment, folders, and the programs the shell would run.
#include <optional>
#include <string>
#include <string_view>

namespace nrover {

class CheckHost {
public:
    virtual ~CheckHost() = default;
    // The value of an environment variable, or nothing when it is not set.
    virtual std::optional<std::string> variable(std::string_view name) = 0;
    virtual bool isFolder(std::string_view path) = 0;
    // A folder this user may make and remove files in.
    virtual bool isWritableFolder(std::string_view path) = 0;
    // True when the shell would find the program: a path to an executable
    // file, or a name found as one in a folder of PATH.
    virtual bool isProgram(std::string_view name) = 0;
    // True when users other than the owner may read the file.
    virtual bool readableByOthers(std::string_view path) = 0;
};

// The real machine.
class PosixCheckHost : public CheckHost {
public:
    std::optional<std::string> variable(std::string_view name) override;
    bool isFolder(std::string_view path) override;
    bool isWritableFolder(std::string_view path) override;
    bool isProgram(std::string_view name) override;
    bool readableByOthers(std::string_view path) override;
};

} // namespace nrover
