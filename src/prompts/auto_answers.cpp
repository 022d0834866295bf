#include "prompts/auto_answers.h"

#include "modem/serial_link.h"
#include "screen/activity_line.h"
#include "session/call_ended.h"
#include "session/disconnect_reasons.h"
#include "session/run.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace nrover {

namespace {

enum class Test { contains, endsWith };

enum class Reply {
    yes,         // "Y" + CR
    enter,       // CR
    no,          // "N" + CR
    loginLine,   // userName;password + CR
    birthDate,   // MMDDYY + CR
    monthFirst4, // MMDD19YY + CR
    dayFirst4,   // DDMM19YY + CR
    yearDay,     // YYDDMM + CR
    yearMonth,   // YYMMDD + CR
    phone,       // phoneNumber + CR
    noStop,      // "N" + CmdEnd, no further line end
    nothing,
    carrierLost,
};

struct AutoAnswer {
    Test test;
    std::string_view pattern;
    Reply reply;
    std::string_view activity; // shown before the reply, when not empty
};

constexpr AutoAnswer answers[] = {
    {Test::contains, "WAS NOT FOUND IN THE USER LIST", Reply::yes, ""},
    {Test::contains, "NO CARRIER", Reply::carrierLost, reasonCarrierLost},
    {Test::contains, "MSG ", Reply::enter, ""},
    {Test::contains, "SPECIAL BULLETIN", Reply::enter, ""},
    {Test::contains, "[ENTER]", Reply::enter, ""},
    {Test::contains, "<ENTER>", Reply::enter, ""},
    {Test::contains, "DETAILED MESSAGE", Reply::no, ""},
    {Test::contains, "CAUTION!", Reply::enter, ""},
    {Test::endsWith, "FIRST NAME? ", Reply::loginLine, "Sending name & password"},
    {Test::endsWith, "LAST NAME? ", Reply::enter, ""},
    {Test::contains, "MM/DD", Reply::birthDate, ""},
    {Test::contains, "MM-DD-YYYY", Reply::monthFirst4, ""},
    {Test::contains, "MM-DD", Reply::birthDate, ""},
    {Test::contains, "DD-MM-YYYY", Reply::dayFirst4, ""},
    {Test::contains, "YY-DD", Reply::yearDay, ""},
    {Test::contains, "YY/DD", Reply::yearDay, ""},
    {Test::contains, "YY-MM", Reply::yearMonth, ""},
    {Test::contains, "YY/MM", Reply::yearMonth, ""},
    {Test::contains, "XXX-", Reply::phone, ""},
    {Test::contains, "CORRECT [Y/N]", Reply::yes, ""},
    {Test::contains, "LOOKING UP", Reply::nothing, "Reading welcome screens"},
    {Test::contains, "BULLETIN MENU? [Y/N]", Reply::yes, ""},
    {Test::contains, "BULLETIN MENU [Y/N]?", Reply::yes, ""},
    {Test::contains, "]ONSTOP", Reply::noStop, ""},
};

constexpr std::size_t answerCount = std::size(answers);
// The texts of the table in its order, asked about all at once on every pass.
constexpr std::array<std::string_view, answerCount> answerTexts = [] {
    std::array<std::string_view, answerCount> texts{};
    for (std::size_t i = 0; i < answerCount; ++i)
        texts[i] = answers[i].pattern;
    return texts;
}();
static_assert(answerCount <= 64, "containsWhich() answers for 64 texts at most");

constexpr const char* century = "19";

// The pieces of the birth date, MMDDYY, cut by position.
struct DateParts {
    std::string mm, dd, yy;
};

DateParts dateParts(const std::string& birthDate) {
    auto piece = [&](std::size_t pos, std::size_t len) {
        return pos < birthDate.size() ? birthDate.substr(pos, len) : std::string();
    };
    std::string yy = birthDate.size() >= 2 ? birthDate.substr(birthDate.size() - 2) : birthDate;
    return {piece(0, 2), piece(2, 2), yy};
}

void reply(Run& run, Reply kind) {
    const Settings& s = run.settings;
    const DateParts d = dateParts(s.birthDate);
    switch (kind) {
    case Reply::yes:
        return sendLine(run, "Y");
    case Reply::enter:
        return sendLine(run, "");
    case Reply::no:
        return sendLine(run, "N");
    case Reply::loginLine:
        return sendLine(run, run.loginLine);
    case Reply::birthDate:
        return sendLine(run, s.birthDate);
    case Reply::monthFirst4:
        return sendLine(run, d.mm + d.dd + century + d.yy);
    case Reply::dayFirst4:
        return sendLine(run, d.dd + d.mm + century + d.yy);
    case Reply::yearDay:
        return sendLine(run, d.yy + d.dd + d.mm);
    case Reply::yearMonth:
        return sendLine(run, d.yy + d.mm + d.dd);
    case Reply::phone:
        return sendLine(run, s.phoneNumber);
    case Reply::noStop:
        return sendRaw(run, "N" + run.cmdEnd);
    case Reply::nothing:
        return;
    case Reply::carrierLost:
        // A drop during the log-off is the log-off's end, and says so.
        if (run.disconnectReason != reasonLoggedOff) run.disconnectReason = reasonCarrierLost;
        run.recentText.clear();
        run.lineBuffer.clear();
        throw CallEnded{};
    }
}

} // namespace

void applyAutomaticAnswers(Run& run) {
    if (run.lineBuffer.empty()) return;
    const std::uint64_t contained = run.lineBuffer.containsWhich(answerTexts);
    for (std::size_t i = 0; i < answerCount; ++i) {
        const AutoAnswer& answer = answers[i];
        const bool matches = answer.test == Test::contains
                                 ? (contained >> i & 1) != 0
                                 : run.lineBuffer.endsWith(answer.pattern);
        if (!matches) continue;
        if (!answer.activity.empty()) showActivity(run, answer.activity);
        run.lineBuffer.clear();
        reply(run, answer.reply);
        return;
    }
}

} // namespace nrover
