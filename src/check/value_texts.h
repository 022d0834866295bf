#pragma once
// What the value reader does to a file's text without a word: a UTF-8
// byte-order mark taken into the first value, text after a closing quote
// dropped, a value cut to 255 characters. Each is a finding that names the
// value; the file itself is read as a run reads it.
#include <cstddef>
#include <functional>
#include <string>

namespace nrover {

class Files;
class Findings;

struct ValueTexts {
    std::string fileName;
    std::size_t values = 0; // how many the run reads; those after it are not judged
    // The value with index i (0 the first) as a message names it, with the file.
    std::function<std::string(std::size_t)> label;
};

void checkValueTexts(Findings& findings, Files& files, const ValueTexts& texts);

} // namespace nrover
