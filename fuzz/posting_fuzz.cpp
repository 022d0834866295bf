// Message posting on an arbitrary message file. The first byte holds the
// switches (bit 0: killRepFiles "Y"); the rest is the file. The board asks for
// the folder a little after every "S" and shows its message menu a little
// after the answer, so a well-formed file is posted to the end; a file that
// confuses it (a text line "S", say) leaves a wait that only the fake clock's
// limit ends, which is fine. A file of more than 1000 lines is an error that
// sends nothing and keeps the file.
#include "check.h"
#include "connected_call.h"
#include "platform/program_error.h"
#include "prompts/message_posting.h"
#include "session/call_ended.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace nrover;
using fuzz::require;

constexpr const char* messageFileName = "MSG.REP";
constexpr const char* folderPrompt = "\r\nSave to which folder? ";
constexpr const char* menuPrompt = "\r\nMessage Menu: ";
constexpr std::int64_t boardDelayMs = 700;
constexpr std::int64_t timePerLineMs = 3000;

// The file's lines as a reader of lines sees them: each ends at CR LF, a bare
// CR or a bare LF, and a last line may go without an end.
std::vector<std::string> linesOf(std::string_view text) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            lines.push_back(line);
            line.clear();
        } else {
            line += text[i];
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

bool isMarker(const std::string& line) {
    const std::string text =
        !line.empty() && line[0] == ':' ? (line.size() > 9 ? line.substr(9) : "") : line;
    return !text.empty() && text[0] == '>';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool kill = data[0] & 1;
    const std::string content(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::vector<std::string> lines = linesOf(content);

    fuzz::ConnectedCall call;
    auto& fake = call.fake;
    Run& run = call.run;
    run.settings.killRepFiles = kill ? "y" : "N";
    run.board->setMessageFile(messageFileName);
    fake.files.put(messageFileName, content);
    fake.clock.limitMs = timePerLineMs * static_cast<std::int64_t>(lines.size() + 2);

    bool folderAsked = false;
    fake.serial.onSend = [&](std::string_view bytes) {
        const std::int64_t now = fake.clock.monotonicMs();
        if (folderAsked) {
            folderAsked = false;
            fake.serial.deliver(menuPrompt, now + boardDelayMs);
        } else if (bytes == "S\r") {
            folderAsked = true;
            fake.serial.deliver(folderPrompt, now + boardDelayMs);
        }
    };

    try {
        postMessages(run);
    } catch (const ProgramError& error) {
        require(lines.size() > maxMessageLines, "only an overlong file is an error");
        require(error.what() == std::string(messageFileName) + ": more than 1000 lines",
                "the error names the file and its length");
        require(fake.serial.sends().empty(), "an overlong file sends nothing");
        require(fake.files.content(messageFileName) == content, "an overlong file is kept");
        return 0;
    } catch (const CallEnded&) {
        require(false, "nothing the board says here ends the call");
    } catch (const std::runtime_error&) {
        require(fake.clock.monotonicMs() > fake.clock.limitMs,
                "only the fake clock's limit stops a wait");
        return 0;
    }

    require(lines.size() <= maxMessageLines, "a file of up to 1000 lines is posted");
    for (const auto& send : fake.serial.sends()) {
        const std::string& bytes = send.bytes;
        require(!bytes.empty() && bytes.back() == '\r', "every line sent ends with CR");
        require(bytes.find_first_of("\r\n") == bytes.size() - 1,
                "a line sent holds no other line end");
    }
    std::size_t markers = 0;
    for (const std::string& line : lines)
        markers += isMarker(line);
    require(static_cast<std::size_t>(run.counters.messagesSent) == markers,
            "every marker posts one message");
    require(run.captureOn, "capture is on again after posting");
    require(fake.files.has(messageFileName) != kill,
            "the file is deleted exactly when the settings say so");
    require(run.board->messageFile().empty() == kill, "the record forgets a deleted file");
    require(fake.files.openFiles() == 1, "only the capture log stays open");
    return 0;
}
