#include "prompts/auto_answers.h"

#include "modem/serial_link.h"
#include "screen/run_screen.h"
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

// Whether a row answers all call long, or only until the login has worked:
// the rows that type the name, the password, the date and the telephone number
// would type them into whatever the board shows later.
enum class Active { allCall, login };

struct AutoAnswer {
    PromptQuestion question;
    Reply reply;
    std::string_view activity; // shown before the reply, when not empty
    Active active = Active::allCall;
};

constexpr Active login = Active::login;

constexpr AutoAnswer answers[] = {
    {{PromptTest::contains, PromptId::notInUserList}, Reply::yes, ""},
    // The modem's word, on a line of its own: not the same words in a board's text.
    {{PromptTest::startsAfterBlanks, PromptId::noCarrier}, Reply::carrierLost, reasonCarrierLost},
    {{PromptTest::contains, PromptId::msg}, Reply::enter, ""},
    {{PromptTest::contains, PromptId::specialBulletin}, Reply::enter, ""},
    {{PromptTest::contains, PromptId::enterInBrackets}, Reply::enter, ""},
    {{PromptTest::contains, PromptId::enterInAngles}, Reply::enter, ""},
    {{PromptTest::contains, PromptId::detailedMessage}, Reply::no, ""},
    {{PromptTest::contains, PromptId::caution}, Reply::enter, ""},
    {{PromptTest::endsWith, PromptId::firstName},
     Reply::loginLine,
     "Sending name & password",
     login},
    {{PromptTest::endsWith, PromptId::lastName}, Reply::enter, "", login},
    {{PromptTest::contains, PromptId::monthDaySlash}, Reply::birthDate, "", login},
    {{PromptTest::contains, PromptId::monthDayYear4}, Reply::monthFirst4, "", login},
    {{PromptTest::contains, PromptId::monthDayDash}, Reply::birthDate, "", login},
    {{PromptTest::contains, PromptId::dayMonthYear4}, Reply::dayFirst4, "", login},
    {{PromptTest::contains, PromptId::yearDayDash}, Reply::yearDay, "", login},
    {{PromptTest::contains, PromptId::yearDaySlash}, Reply::yearDay, "", login},
    {{PromptTest::contains, PromptId::yearMonthDash}, Reply::yearMonth, "", login},
    {{PromptTest::contains, PromptId::yearMonthSlash}, Reply::yearMonth, "", login},
    {{PromptTest::contains, PromptId::phoneNumber}, Reply::phone, "", login},
    {{PromptTest::contains, PromptId::correctYesNo}, Reply::yes, ""},
    {{PromptTest::contains, PromptId::lookingUp}, Reply::nothing, "Reading welcome screens"},
    {{PromptTest::contains, PromptId::bulletinMenuQuestion}, Reply::yes, ""},
    {{PromptTest::contains, PromptId::bulletinMenuYesNo}, Reply::yes, ""},
    {{PromptTest::contains, PromptId::nonstop}, Reply::noStop, ""},
};

// The rows of the table that answer in one part of the call, in the table's
// order, with their questions asked all at once on every pass, and the texts
// they look for by how: a line that holds none of the first and ends with
// none of the second has no answer, which most lines show at once.
template <std::size_t N>
struct AnswerSet {
    std::array<const AutoAnswer*, N> rows{};
    std::array<PromptQuestion, N> questions{};
    PromptAutomaton::Mask containsMask = 0; // a line that starts with a text contains it too
    PromptAutomaton::Mask endsWithMask = 0;
};

constexpr std::size_t countActive(bool loginDone) {
    std::size_t n = 0;
    for (const AutoAnswer& answer : answers)
        if (!loginDone || answer.active == Active::allCall) ++n;
    return n;
}

template <bool loginDone>
constexpr auto answerSet() {
    AnswerSet<countActive(loginDone)> set;
    std::size_t n = 0;
    for (const AutoAnswer& answer : answers) {
        if (loginDone && answer.active != Active::allCall) continue;
        set.rows[n] = &answer;
        set.questions[n++] = answer.question;
        const PromptAutomaton::Mask bit = PromptAutomaton::Mask{1}
                                          << promptIndex(answer.question.id);
        if (answer.question.test == PromptTest::endsWith)
            set.endsWithMask |= bit;
        else
            set.containsMask |= bit;
    }
    return set;
}

constexpr auto duringLogin = answerSet<false>();
constexpr auto afterLogin = answerSet<true>();

// A board that asks for the name again after two login lines has refused them.
constexpr int maxLoginLines = 2;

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
        ++run.call.loginsSent;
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

// Ends the call: the login does not mend itself, and sending it again and
// again gets the account locked.
[[noreturn]] void refuseLogin(Run& run) {
    showActivity(run, reasonLoginRefused);
    run.disconnectReason = reasonLoginRefused;
    run.call.permanentFailure = true;
    run.receive.recentText.clear();
    run.receive.lineBuffer.clear();
    throw CallEnded{};
}

template <typename Set>
void answerFrom(Run& run, const Set& set) {
    const LineBuffer& line = run.receive.lineBuffer;
    if ((line.seen() & set.containsMask) == 0 && (line.endingNow() & set.endsWithMask) == 0) return;
    const std::size_t first = line.firstOf(set.questions);
    if (first == set.questions.size()) return;
    const AutoAnswer& answer = *set.rows[first];
    if (answer.reply == Reply::loginLine && run.call.loginsSent >= maxLoginLines) refuseLogin(run);
    if (!answer.activity.empty()) showActivity(run, answer.activity);
    run.receive.lineBuffer.clear();
    reply(run, answer.reply);
}

} // namespace

void applyAutomaticAnswers(Run& run) {
    if (run.receive.lineBuffer.empty()) return;
    if (run.call.loggedIn())
        answerFrom(run, afterLogin);
    else
        answerFrom(run, duringLogin);
}

} // namespace nrover
