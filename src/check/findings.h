#pragma once
// What a check of the user's files found: errors, which would make a board
// fail, and warnings, which only look odd. Each is one line of text that
// names the file, the record or value and the field, and what is wrong.
#include <string>
#include <vector>

namespace nrover {

enum class Severity { error, warning };

struct Finding {
    Severity severity;
    std::string text;
};

class Findings {
public:
    void error(std::string text) { list_.push_back({Severity::error, std::move(text)}); }
    void warning(std::string text) { list_.push_back({Severity::warning, std::move(text)}); }

    const std::vector<Finding>& all() const { return list_; }
    int count(Severity severity) const;

private:
    std::vector<Finding> list_;
};

} // namespace nrover
