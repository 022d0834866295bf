#pragma once
// The value reader shared by the configuration, directory and session files:
// values separated by commas or line ends (CR LF, bare CR or bare LF), leading
// blanks skipped, a value may be enclosed in double quotes, at most 255
// characters kept of a value.
#include <cstddef>
#include <string>
#include <string_view>

namespace nrover {

inline constexpr std::size_t maxValueLength = 255;

class ValueReader {
public:
    explicit ValueReader(std::string_view content) : text_(content) {}

    // True when nothing is left to read.
    bool atEnd() const { return pos_ >= text_.size(); }
    // Reads the next value and consumes the separator after it.
    std::string readValue();
    // Reads the rest of the current line without its line end (message files).
    std::string readLine();
    // Byte offset of the next unread character.
    std::size_t position() const { return pos_; }
    // Byte offset just after the last value read, where its separator began.
    std::size_t valueEnd() const { return valueEnd_; }
    // The whole text of the last value read, however long (without its quotes
    // and anything dropped after the closing one); readValue keeps 255 of it.
    std::string_view fullValue() const { return text_.substr(fullStart_, fullLength_); }
    // What stood between the last value's closing quote and its separator,
    // which the value leaves out ("" when it was not quoted).
    std::string_view afterQuote() const { return text_.substr(afterStart_, afterLength_); }
    // True when the last value read opened a double quote that the text never
    // closed, so that it ran to the end of the text.
    bool quoteUnclosed() const { return quoteUnclosed_; }
    // True when the last value read was quoted and ran across a line end, as
    // one does whose closing quote was forgotten.
    bool quoteCrossedLine() const { return quoteCrossedLine_; }

private:
    void consumeLineEnd();

    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t valueEnd_ = 0;
    std::size_t fullStart_ = 0;
    std::size_t fullLength_ = 0;
    std::size_t afterStart_ = 0;
    std::size_t afterLength_ = 0;
    bool quoteUnclosed_ = false;
    bool quoteCrossedLine_ = false;
};

// A value as the directory rewrite writes it, so that readValue gives it back:
// enclosed in double quotes. A value holding a double quote cannot be quoted;
// it can only have been read unquoted, so it holds no comma or line end and
// does not begin with a blank, and is written as it was read.
std::string quotedValue(std::string_view value);
// A name as the program writes it into a session file: unquoted, unless it
// needs the quotes to be read back (a comma, a line end or a leading blank).
std::string plainValue(std::string_view value);

// For a file that ended before its last value: what an open quote had to do
// with it, as " (...)" to add to the message, or nothing. firstCrossing names
// the first quoted value that ran across a line end ("field 5 of record 1"),
// empty if none did; lastValue names the last value read.
std::string quoteHint(const ValueReader& reader, const std::string& firstCrossing,
                      const std::string& lastValue);

} // namespace nrover
