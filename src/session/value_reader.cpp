#include "session/value_reader.h"

namespace nrover {

namespace {
constexpr char quote = '"';
constexpr char comma = ',';
constexpr char cr = '\r';
constexpr char lf = '\n';

bool isLineEnd(char c) {
    return c == cr || c == lf;
}
} // namespace

void ValueReader::consumeLineEnd() {
    if (atEnd()) return;
    if (text_[pos_] == lf) {
        ++pos_;
        return;
    }
    // A CR takes every LF after it, so files that pad their line ends with
    // extra LFs still read one value per line. A CR after those LFs is the
    // start of the next (empty) line.
    ++pos_;
    while (!atEnd() && text_[pos_] == lf)
        ++pos_;
}

std::string ValueReader::readValue() {
    while (!atEnd() && text_[pos_] == ' ')
        ++pos_;

    std::string value;
    quoteUnclosed_ = false;
    quoteCrossedLine_ = false;
    afterLength_ = 0;
    auto keep = [&value](char c) {
        if (value.size() < maxValueLength) value.push_back(c);
    };

    if (!atEnd() && text_[pos_] == quote) {
        ++pos_;
        fullStart_ = pos_;
        while (!atEnd() && text_[pos_] != quote) {
            if (isLineEnd(text_[pos_])) quoteCrossedLine_ = true;
            keep(text_[pos_++]);
        }
        fullLength_ = pos_ - fullStart_;
        quoteUnclosed_ = atEnd();
        if (!atEnd()) ++pos_; // the closing quote
        // Whatever stands between the closing quote and the separator is dropped.
        afterStart_ = pos_;
        while (!atEnd() && text_[pos_] != comma && !isLineEnd(text_[pos_]))
            ++pos_;
        afterLength_ = pos_ - afterStart_;
    } else {
        fullStart_ = pos_;
        while (!atEnd() && text_[pos_] != comma && !isLineEnd(text_[pos_]))
            keep(text_[pos_++]);
        fullLength_ = pos_ - fullStart_;
    }

    valueEnd_ = pos_;
    if (atEnd()) return value;
    if (text_[pos_] == comma)
        ++pos_;
    else
        consumeLineEnd();
    return value;
}

std::string ValueReader::readLine() {
    std::size_t start = pos_;
    while (!atEnd() && !isLineEnd(text_[pos_]))
        ++pos_;
    std::string line(text_.substr(start, pos_ - start));
    // One line end only: an empty line in a message file is a line of its own.
    if (!atEnd() && text_[pos_] == cr) ++pos_;
    if (!atEnd() && text_[pos_] == lf) ++pos_;
    return line;
}

std::string quotedValue(std::string_view value) {
    if (value.find(quote) != std::string_view::npos) return std::string(value);
    return quote + std::string(value) + quote;
}

std::string plainValue(std::string_view value) {
    const bool needsQuotes = (!value.empty() && value[0] == ' ') ||
                             value.find_first_of(",\r\n") != std::string_view::npos;
    return needsQuotes ? quotedValue(value) : std::string(value);
}

std::string quoteHint(const ValueReader& reader, const std::string& firstCrossing,
                      const std::string& lastValue) {
    if (!firstCrossing.empty())
        return " (the quote that opens " + firstCrossing +
               " runs past its line end: is a closing quote missing?)";
    if (reader.quoteUnclosed()) return " (the quote that opens " + lastValue + " is never closed)";
    return "";
}

} // namespace nrover
