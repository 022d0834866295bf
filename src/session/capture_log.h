#pragma once
// The capture log of a call: "LOG" while the board is called, kept afterwards
// as the board's packet ID with a generation digit, 0 newest to 9 oldest.
#include <memory>
#include <string>
#include <string_view>

namespace nrover {

class Files;
class OutputFile;

inline constexpr const char* captureFileName = "LOG";

class CaptureLog {
public:
    explicit CaptureLog(Files& files) : files_(&files) {}

    bool isOpen() const { return out_ != nullptr; }
    // Opens "LOG" for output, replacing an earlier one.
    void open();
    // The connection header: two rules of 79 code-205 bytes around
    // "Connected at:" + time12 + " on " + date.
    void writeHeader(std::string_view time12, std::string_view date);
    void writeLine(std::string_view text);
    void close();
    // Moves generations 0-8 of packetId up by one (9 is dropped) and renames
    // "LOG" to generation 0. The log must be closed.
    void renumberAs(std::string_view packetId);

private:
    Files* files_;
    std::unique_ptr<OutputFile> out_;
};

} // namespace nrover
