#include "prompts/auto_answers.h"

#include "modem/serial_link.h"
#include "screen/activity_line.h"
#include "session/call_ended.h"
#include "session/disconnect_reasons.h"
#include "session/run.h"

#include <array>
#include <string>
#include <string_view>

namespace nrover {

namespace {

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
    PromptQuestion question;
    Reply reply;
    std::string_view activity; // shown before the reply, when not empty
};

constexpr AutoAnswer answers[] = {
    {{PromptTest::contains, PromptId::notInUserList}, Reply::yes, ""},
    {{PromptTest::contains, PromptId::noCarrier}, Reply::carrierLost, reasonCarrierLost},
    {{PromptTest::contains, PromptId::msg}, Reply::enter, ""},
    {{PromptTest::contains, PromptId::specialBulletin}, Reply::enter, ""},
    {{PromptTest::contains, PromptId::enterInBrackets}, Reply::enter, ""},
    {{PromptTest::contains, PromptId::enterInAngles}, Reply::enter, ""},
    {{PromptTest::contains, PromptId::detailedMessage}, Reply::no, ""},
    {{PromptTest::contains, PromptId::caution}, Reply::enter, ""},
    {{PromptTest::endsWith, PromptId::firstName}, Reply::loginLine, "Sending name & password"},
    {{PromptTest::endsWith, PromptId::lastName}, Reply::enter, ""},
    {{PromptTest::contains, PromptId::monthDaySlash}, Reply::birthDate, ""},
    {{PromptTest::contains, PromptId::monthDayYear4}, Reply::monthFirst4, ""},
    {{PromptTest::contains, PromptId::monthDayDash}, Reply::birthDate, ""},
    {{PromptTest::contains, PromptId::dayMonthYear4}, Reply::dayFirst4, ""},
    {{PromptTest::contains, PromptId::yearDayDash}, Reply::yearDay, ""},
    {{PromptTest::contains, PromptId::yearDaySlash}, Reply::yearDay, ""},
    {{PromptTest::contains, PromptId::yearMonthDash}, Reply::yearMonth, ""},
    {{PromptTest::contains, PromptId::yearMonthSlash}, Reply::yearMonth, ""},
    {{PromptTest::contains, PromptId::phoneNumber}, Reply::phone, ""},
    {{PromptTest::contains, PromptId::correctYesNo}, Reply::yes, ""},
    {{PromptTest::contains, PromptId::lookingUp}, Reply::nothing, "Reading welcome screens"},
    {{PromptTest::contains, PromptId::bulletinMenuQuestion}, Reply::yes, ""},
    {{PromptTest::contains, PromptId::bulletinMenuYesNo}, Reply::yes, ""},
    {{PromptTest::contains, PromptId::nonstop}, Reply::noStop, ""},
};

constexpr std::size_t answerCount = std::size(answers);
// The table's questions in its order, asked all at once on every pass.
constexpr std::array<PromptQuestion, answerCount> answerQuestions = [] {
    std::array<PromptQuestion, answerCount> questions{};
    for (std::size_t i = 0; i < answerCount; ++i)
        questions[i] = answers[i].question;
    return questions;
}();

// The texts the table looks for, by how: a line that holds none of the first
// and ends with none of the second has no answer, which most lines show at once.
constexpr auto tableMask = [](PromptTest test) {
    PromptAutomaton::Mask mask = 0;
    for (const AutoAnswer& answer : answers)
        if (answer.question.test == test)
            mask |= PromptAutomaton::Mask{1} << promptIndex(answer.question.id);
    return mask;
};
constexpr PromptAutomaton::Mask containsMask = tableMask(PromptTest::contains);
constexpr PromptAutomaton::Mask endsWithMask = tableMask(PromptTest::endsWith);
static_assert(tableMask(PromptTest::startsAtSecond) == 0, "the quick check knows two tests");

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
        run.receive.recentText.clear();
        run.receive.lineBuffer.clear();
        throw CallEnded{};
    }
}

} // namespace

void applyAutomaticAnswers(Run& run) {
    const LineBuffer& line = run.receive.lineBuffer;
    if (line.empty()) return;
    if ((line.seen() & containsMask) == 0 && (line.endingNow() & endsWithMask) == 0) return;
    const std::size_t first = line.firstOf(answerQuestions);
    if (first == answerCount) return;
    const AutoAnswer& answer = answers[first];
    if (!answer.activity.empty()) showActivity(run, answer.activity);
    run.receive.lineBuffer.clear();
    reply(run, answer.reply);
}

} // namespace nrover
