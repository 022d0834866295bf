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
    // While a Downgrade is held, errors are taken as warnings with its note
    // at their end: what is wrong with a record the run does not call.
    class Downgrade {
    public:
        Downgrade(Findings& findings, std::string note);
        ~Downgrade();
        Downgrade(const Downgrade&) = delete;
        Downgrade& operator=(const Downgrade&) = delete;

    private:
        Findings& findings_;
        std::string earlier_;
    };

    void error(std::string text);
    void warning(std::string text) { list_.push_back({Severity::warning, std::move(text)}); }

    const std::vector<Finding>& all() const { return list_; }
    int count(Severity severity) const;

private:
    std::vector<Finding> list_;
    std::string downgradeNote_; // empty: errors are errors
};

} // namespace nrover
