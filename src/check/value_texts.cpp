/*
 * Reads a file once as raw text, for the byte-order mark, and then value by value through the
 * run's own reader, for dropped text and overlong values. A file that cannot be read yields no
 * finding here.
 */
#include "check/value_texts.h"

#include "check/findings.h"
#include "platform/files.h"
#include "platform/program_error.h"
#include "session/value_reader.h"

#include <string_view>

namespace nrover {

namespace {
constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
} // namespace

void checkValueTexts(Findings& findings, Files& files, const ValueTexts& texts) {
    std::string content;
    try {
        content = files.readAll(texts.fileName);
    } catch (const ProgramError&) {
        return; // the loader has told why
    }
    // substr shortens itself to the content, so a file under three bytes is compared without harm.
    // With no values to read, label(0) would have nothing to name.
    if (std::string_view(content).substr(0, byteOrderMark.size()) == byteOrderMark &&
        texts.values > 0)
        findings.error(texts.label(0) +
                       " begins with a UTF-8 byte-order mark, which becomes part of it; save the "
                       "file without one");
    ValueReader reader(content);
    for (std::size_t i = 0; i < texts.values && !reader.atEnd(); ++i) {
        reader.readValue();
        // afterQuote and fullValue are asked about the value just read, so readValue has to come
        // first in each round.
        if (const std::string_view dropped = reader.afterQuote();
            dropped.find_first_not_of(' ') != std::string_view::npos)
            findings.warning(texts.label(i) + ": the text after its closing quote is dropped: " +
                             std::string(dropped));
        // Measured on the uncut value: 255 characters pass, 256 are an error.
        if (const std::size_t length = reader.fullValue().size(); length > maxValueLength) {
            findings.error(texts.label(i) + " is " + std::to_string(length) +
                           " characters long: a run uses only the first " +
                           std::to_string(maxValueLength));
        }
    }
}

} // namespace nrover
