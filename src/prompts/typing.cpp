/*
 * Turns a step's list of keys into what is sent to the board. typeStep fetches the list from the
 * call's dialect, and typeKeys walks it in order, gathering text in one buffer. A CR hands the
 * buffer over as a line; a pause or the end of the list sends it raw. Names in braces are replaced
 * from the run or from the step's values when their text is reached.
 */
#include "prompts/typing.h"

#include "modem/call_timer.h"
#include "modem/serial_link.h"
#include "session/run.h"

#include <string_view>

namespace nrover {

namespace {
// The birth date, MMDDYY, cut by position: a short date gives short pieces.
std::string datePiece(const std::string& birthDate, std::size_t pos) {
    // substr throws when the position is past the end, as position 4 would be in a three-character
    // date.
    return pos < birthDate.size() ? birthDate.substr(pos, 2) : std::string();
}

std::string valueOf(const Run& run, const StepValues& v, std::string_view name) {
    const std::string& birth = run.settings.birthDate;
    if (name == "user") return run.settings.userName;
    if (name == "password") return run.board ? run.board->password() : std::string();
    if (name == "login") return run.loginLine;
    if (name == "birth") return birth;
    if (name == "mm") return datePiece(birth, 0);
    if (name == "dd") return datePiece(birth, 2);
    // Counted from the end: "070485" gives "85". A shorter text than two characters is given
    // whole, because size() - 2 would wrap around.
    if (name == "yy") return birth.size() >= 2 ? birth.substr(birth.size() - 2) : birth;
    if (name == "phone") return run.settings.phoneNumber;
    if (name == "command") return v.command;
    if (name == "request") return v.request;
    if (name == "arguments") return v.arguments;
    if (name == "door") return v.door;
    if (name == "file") return v.file;
    if (name == "reply") return v.reply;
    if (name == "description1") return v.description1;
    if (name == "description2") return v.description2;
    if (name == "name") return v.name;
    return {}; // the reader lets no other name through
}

std::string filled(const Run& run, const StepValues& values, std::string_view text) {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t open = text.find('{', at);
        // A missing "{" carries npos over to close, so the one test below copies the rest
        // literally whichever brace is missing.
        const std::size_t close = open == std::string_view::npos ? open : text.find('}', open);
        if (close == std::string_view::npos) {
            out.append(text.substr(at));
            break;
        }
        out.append(text.substr(at, open - at));
        out.append(valueOf(run, values, text.substr(open + 1, close - open - 1)));
        // Goes on after the brace in the source text, so a filled-in value that itself holds "{"
        // is not searched again.
        at = close + 1;
    }
    return out;
}
} // namespace

void typeKeys(Run& run, const Keys& keys, const StepValues& values) {
    std::string pending; // typed since the last line end, sent with the next
    bool held = false;   // something (if only an empty END) waits to be sent raw
    for (const KeyItem& item : keys.items) {
        switch (item.kind) {
        case KeyItem::Kind::text:
            pending += filled(run, values, item.text);
            held = true;
            break;
        case KeyItem::Kind::terminalKey:
            // Not run through filled(): braces in a terminal key stay as they are.
            pending += item.text;
            held = true;
            break;
        case KeyItem::Kind::end:
            pending += run.cmdEnd;
            held = true;
            break;
        case KeyItem::Kind::cr:
            sendLine(run, pending);
            pending.clear();
            held = false;
            break;
        case KeyItem::Kind::pause:
            // What was typed before the pause has to leave before it; kept back, it would reach
            // the board only after the wait.
            if (held) sendRaw(run, pending);
            pending.clear();
            held = false;
            pauseFor(run, item.pauseMs);
            break;
        }
    }
    if (held) sendRaw(run, pending);
}

void typeStep(Run& run, Step step, const StepValues& values) {
    typeKeys(run, run.dialect->keys(step), values);
}

} // namespace nrover
