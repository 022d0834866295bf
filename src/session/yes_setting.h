#pragma once
// The two readings of a text setting: "Y" in either case switches something on,
// and a count is the leading number of the text (none counts as 0).
#include <string>
#include <string_view>
#include <utility>

namespace nrover {

bool isYes(std::string_view value);
long leadingNumber(std::string_view value);

// A yes-or-no value of the settings as written, read once when it is set. The
// text is kept for what shows it (the status screen, the check).
class YesSetting {
public:
    YesSetting() = default;
    YesSetting(std::string text) : text_(std::move(text)), on_(isYes(text_)) {}
    YesSetting(const char* text) : YesSetting(std::string(text)) {}

    const std::string& text() const { return text_; }
    bool on() const { return on_; }

private:
    std::string text_;
    bool on_ = false;
};

// A count of the settings as written, read once when it is set.
class CountSetting {
public:
    CountSetting() = default;
    CountSetting(std::string text) : text_(std::move(text)), count_(leadingNumber(text_)) {}
    CountSetting(const char* text) : CountSetting(std::string(text)) {}

    const std::string& text() const { return text_; }
    long count() const { return count_; }

private:
    std::string text_;
    long count_ = 0;
};

} // namespace nrover
