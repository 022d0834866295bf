/*
 * Builds the built-in dialogue and answers questions about a Dialect, whether built in or changed
 * by a file. Constant tables tie the enum values to the names used in dialect files, so reading
 * and writing such a file go through the same rows. makeBuiltIn fills the texts, waits, answers
 * and steps once, and builtInDialect hands out that one object for others to copy. The prompt set
 * and the answer masks are worked out on first request and kept, so texts and answers must have
 * their final form before promptSet or answerMasks is called.
 */
#include "session/dialect.h"

#include "session/disconnect_reasons.h"

#include <algorithm>

namespace nrover {

namespace {
using Kind = KeyItem::Kind;

KeyItem text(std::string_view t) {
    return {Kind::text, std::string(t), 0};
}
const KeyItem cr{Kind::cr, {}, 0};
const KeyItem end{Kind::end, {}, 0};

// Gathers text(), cr and end items into one reply or step, kept in the order they are written.
Keys keys(std::initializer_list<KeyItem> items) {
    return Keys{std::vector<KeyItem>(items)};
}

struct StepEntry {
    Step step;
    std::string_view name;
};
// stepName indexes this table by the enum's value, so the rows must stand in the order of Step.
// The assertion below checks only their number: two rows swapped would still compile and give each
// step the other's name.
constexpr StepEntry stepNames[] = {
    {Step::login, "login"},
    {Step::setUp, "set_up"},
    {Step::bulletin, "bulletin"},
    {Step::bulletinLeave, "bulletin_leave"},
    {Step::read, "read"},
    {Step::postStart, "post_start"},
    {Step::postSave, "post_save"},
    {Step::doorByLetter, "door_by_letter"},
    {Step::doorByNumber, "door_by_number"},
    {Step::doorSelect, "door_select"},
    {Step::doorUpload, "door_upload"},
    {Step::doorDownload, "door_download"},
    {Step::doorConfirm, "door_confirm"},
    {Step::doorLeave, "door_leave"},
    {Step::upload, "upload"},
    {Step::uploadDetails, "upload_details"},
    {Step::uploadDone, "upload_done"},
    {Step::download, "download"},
    {Step::downloadStart, "download_start"},
    {Step::downloadName, "download_name"},
    {Step::downloadEnd, "download_end"},
    {Step::downloadDone, "download_done"},
    {Step::newFiles, "new_files"},
    {Step::logOff, "log_off"},
};
static_assert(std::size(stepNames) == stepCount);

struct WaitEntry {
    PromptId id;
    std::string_view name;
    bool menu;
};
// Searched by id or by name, so the order is free. The menu flag picks the test a wait has when
// nothing else is said: a menu title is looked for from the second character, a prompt anywhere in
// the line.
constexpr WaitEntry waitNames[] = {
    {PromptId::mainMenu, "main_menu", true},
    {PromptId::messageMenu, "message_menu", true},
    {PromptId::fileMenu, "file_menu", true},
    {PromptId::select, "select", false},
    {PromptId::readyToSend, "ready_to_send", false},
    {PromptId::readyToReceive, "ready_to_receive", false},
    {PromptId::packetConfirm, "packet_confirm", false},
    {PromptId::doorMenu, "door_menu", false},
    {PromptId::enterDoor, "enter_door", false},
    {PromptId::enterBulletin, "bulletin_prompt", false},
    {PromptId::saveFolder, "save_prompt", false},
    {PromptId::carrierDrop, "log_off_end", false},
};
static_assert(std::size(waitNames) == waitIds.size());

struct TestEntry {
    PromptTest test;
    std::string_view name;
};
constexpr TestEntry testNames[] = {
    {PromptTest::contains, "contains"},     {PromptTest::endsWith, "ends"},
    {PromptTest::startsAtSecond, "starts"}, {PromptTest::startsAfterBlanks, "begins"},
    {PromptTest::cursorRow, "row"},         {PromptTest::onScreen, "screen"},
};

// The names isPlaceholder accepts inside a key text. A step named at the start of a meaning is
// information for the reader only: the check compares the name alone and does not ask which step
// uses it.
constexpr Placeholder placeholderTable[] = {
    {"user", "the user's name (nrover.cfg)"},
    {"password", "the board's password (bbsinfo.nr)"},
    {"login", "the login line: the user's name, \";\" and the password"},
    {"birth", "the birth date as written, MMDDYY"},
    {"mm", "the birth date's month"},
    {"dd", "the birth date's day"},
    {"yy", "the birth date's two-digit year"},
    {"phone", "the telephone number"},
    {"command", "bulletin: the board's bulletin command"},
    {"request", "bulletin: the bulletin asked for"},
    {"arguments", "read: the board's read arguments"},
    {"door", "door_select: the board's door selection"},
    {"file", "upload_details: the file's name, in capitals"},
    {"reply", "upload_details: the upload's reply, in capitals"},
    {"description1", "upload_details: the description's first 40 characters"},
    {"description2", "upload_details: the rest of the description"},
    {"name", "download_name: the file asked for, in capitals"},
};

// One answer row with hangUp and loginOnly off; makeBuiltIn sets those two afterwards on the rows
// that need them.
AnswerRow row(std::string_view name, PromptTest test, PromptId id, Keys reply,
              std::string_view activity = "") {
    return AnswerRow{std::string(name), {test, id}, std::move(reply), false, std::string(activity)};
}

// The order of work matters here. The texts are copied from the registry first, so that every
// PromptId used below finds its text at its own place. The rows then refer to texts by id alone,
// and the login's rows are marked once the whole list stands.
Dialect makeBuiltIn() {
    Dialect d;
    d.name = "built-in";
    for (const PromptEntry& entry : promptRegistry)
        d.texts.emplace_back(entry.text);
    // Only the waits a dialect may change are set; the other places of the array keep the default
    // test.
    for (const WaitEntry& w : waitNames)
        d.waits[promptIndex(w.id)].test =
            w.menu ? PromptTest::startsAtSecond : PromptTest::contains;

    const Keys yes = keys({text("Y"), cr}), enter = keys({cr}), no = keys({text("N"), cr});
    using T = PromptTest;
    using P = PromptId;
    // The modem's word, on a line of its own: not the same words in a board's text.
    AnswerRow carrier =
        row("no_carrier", T::startsAfterBlanks, P::noCarrier, {}, reasonCarrierLost);
    // The row has no keys and ends the call instead. The flag also keeps the row on its line test
    // when a dialect file says "match = screen".
    carrier.hangUp = true;
    // Each date row puts the parts of the birth date in the order its question asks for. With
    // 031572 written in the settings, mm is 03, dd is 15 and yy is 72: date_mm_dd_yyyy types
    // 03151972, date_dd_mm_yyyy 15031972, date_yy_dd 721503 and date_yy_mm 720315. The century is
    // a fixed 19.
    d.answers = {
        row("not_in_user_list", T::contains, P::notInUserList, yes),
        carrier,
        row("msg", T::contains, P::msg, enter),
        row("special_bulletin", T::contains, P::specialBulletin, enter),
        row("enter_brackets", T::contains, P::enterInBrackets, enter),
        row("enter_angles", T::contains, P::enterInAngles, enter),
        row("detailed_message", T::contains, P::detailedMessage, no),
        row("caution", T::contains, P::caution, enter),
        row("first_name", T::endsWith, P::firstName, keys({text("{login}"), cr}),
            "Sending name & password"),
        row("last_name", T::endsWith, P::lastName, enter),
        row("date_mm_dd_slash", T::contains, P::monthDaySlash, keys({text("{birth}"), cr})),
        row("date_mm_dd_yyyy", T::contains, P::monthDayYear4, keys({text("{mm}{dd}19{yy}"), cr})),
        row("date_mm_dd", T::contains, P::monthDayDash, keys({text("{birth}"), cr})),
        row("date_dd_mm_yyyy", T::contains, P::dayMonthYear4, keys({text("{dd}{mm}19{yy}"), cr})),
        row("date_yy_dd", T::contains, P::yearDayDash, keys({text("{yy}{dd}{mm}"), cr})),
        row("date_yy_dd_slash", T::contains, P::yearDaySlash, keys({text("{yy}{dd}{mm}"), cr})),
        row("date_yy_mm", T::contains, P::yearMonthDash, keys({text("{yy}{mm}{dd}"), cr})),
        row("date_yy_mm_slash", T::contains, P::yearMonthSlash, keys({text("{yy}{mm}{dd}"), cr})),
        row("phone", T::contains, P::phoneNumber, keys({text("{phone}"), cr})),
        row("correct", T::contains, P::correctYesNo, yes),
        row("looking_up", T::contains, P::lookingUp, {}, "Reading welcome screens"),
        row("bulletin_menu_question", T::contains, P::bulletinMenuQuestion, yes),
        row("bulletin_menu_yes_no", T::contains, P::bulletinMenuYesNo, yes),
        row("nonstop", T::contains, P::nonstop, keys({text("N"), end})),
    };
    // The rows of the login, from the name to the telephone number.
    const auto from = std::find_if(d.answers.begin(), d.answers.end(),
                                   [](const AnswerRow& r) { return r.name == "first_name"; });
    const auto to = std::find_if(d.answers.begin(), d.answers.end(),
                                 [](const AnswerRow& r) { return r.name == "phone"; });
    // The loop takes in the row "phone" itself. Both names must therefore stay in the list,
    // first_name before phone: were one missing, find_if would give the end and the loop would run
    // past the last row. A row put between the two becomes login-only as well.
    for (auto r = from; r <= to; ++r)
        r->loginOnly = true;

    // Steps are stored at their enum value, the place where Dialect::keys looks them up. A step
    // not set here would have an empty key list.
    auto set = [&](Step s, Keys k) { d.steps[static_cast<std::size_t>(s)] = std::move(k); };
    set(Step::login, enter);
    set(Step::setUp, keys({text("H"), end, text("E"), end, end}));
    set(Step::bulletin, keys({text("{command}"), cr, text(" {request}"), cr}));
    set(Step::bulletinLeave, enter);
    set(Step::read, keys({text("R"), cr, text("{arguments}"), cr, cr}));
    set(Step::postStart, keys({text("E"), cr}));
    set(Step::postSave, keys({cr, text("S"), cr}));
    set(Step::doorByLetter, keys({text("M"), cr}));
    set(Step::doorByNumber, keys({text("D"), cr}));
    set(Step::doorSelect, keys({text("{door}"), cr}));
    set(Step::doorUpload, keys({text("UZ"), cr}));
    set(Step::doorDownload, keys({text("DZ"), cr, cr}));
    set(Step::doorConfirm, yes);
    set(Step::doorLeave, keys({text("Q"), cr}));
    set(Step::upload, keys({text("U"), cr}));
    set(Step::uploadDetails,
        keys({text("Z"), cr, text("{file}"), cr, text("{reply}"), cr, text("N"), cr,
              text("{description1}"), cr, text("{description2}"), cr}));
    set(Step::uploadDone, keys({cr, cr}));
    set(Step::download, keys({text("D"), cr}));
    set(Step::downloadStart, keys({text("Z"), cr}));
    set(Step::downloadName, keys({text("{name}"), cr}));
    set(Step::downloadEnd, keys({cr, text("Y"), cr}));
    set(Step::downloadDone, keys({cr, cr}));
    set(Step::newFiles, keys({text("N"), cr, cr}));
    set(Step::logOff, keys({text("g;y"), cr}));
    return d;
}

} // namespace

// The reference points into what this dialect holds, so it lasts until the dialect is destroyed or
// assigned to. A later change to texts is not noticed, since the set is built only while there is
// none.
const PromptSet& Dialect::promptSet() const {
    auto& set = set_.value;
    if (!set) {
        const bool registry =
            texts.size() == promptCount &&
            std::equal(texts.begin(), texts.end(), std::begin(promptRegistry),
                       [](const std::string& t, const PromptEntry& e) { return t == e.text; });
        // The program's own set is shared, not owned: the empty deleter keeps the shared_ptr from
        // destroying it. A single changed text, or one more for a row of the file's own, makes the
        // comparison fail, and the dialect builds a set from its own texts.
        if (registry)
            set = std::shared_ptr<const PromptSet>(&PromptSet::program(), [](const PromptSet*) {});
        else
            set = std::make_shared<const PromptSet>(texts);
    }
    return *set;
}

// Looks for the placeholders as they are written, before they are filled in. A password typed out
// literally in a dialect file is thus not recognised.
bool AnswerRow::sendsLogin() const {
    return std::any_of(reply.items.begin(), reply.items.end(), [](const KeyItem& item) {
        return item.kind == KeyItem::Kind::text &&
               (item.text.find("{login}") != std::string::npos ||
                item.text.find("{password}") != std::string::npos);
    });
}

// Two results are kept, one for each state of the login, so passing from one to the other needs no
// new work.
const AnswerMasks& Dialect::answerMasks(bool loggedIn) const {
    const Derived<AnswerMasks>& cached = loggedIn ? loggedInMasks_ : masks_;
    if (!cached.value) {
        AnswerMasks m;
        for (const AnswerRow& row : answers) {
            if (loggedIn && row.loginOnly) continue;
            // The bit is the text's place: a row whose text stands at place 5 sets 1 << 5, or 32.
            // A place must therefore be smaller than the number of bits in Mask.
            const PromptAutomaton::Mask bit = PromptAutomaton::Mask{1}
                                              << promptIndex(row.question.id);
            // Every test but endsWith lands in contains, those of the screen included. A bit there
            // says which text to look for, not that the row's own test has been met.
            if (row.question.test == PromptTest::endsWith)
                m.endsWith |= bit;
            else
                m.contains |= bit;
        }
        cached.value = std::make_shared<const AnswerMasks>(m);
    }
    return *cached.value;
}

// A skipped wait does not count, whatever its test, since nothing is looked for. Answers count
// even when they are login-only.
bool Dialect::looksAtScreen() const {
    for (PromptId id : waitIds)
        if (!wait(id).skipped && asksScreen(wait(id).test)) return true;
    return std::any_of(answers.begin(), answers.end(),
                       [](const AnswerRow& r) { return asksScreen(r.question.test); });
}

// The derived sets are left out too: they follow from the fields compared, and may simply not have
// been built yet.
bool Dialect::sameAs(const Dialect& other) const {
    return match == other.match && packet == other.packet && texts == other.texts &&
           waits == other.waits && answers == other.answers && steps == other.steps;
}

const Dialect& builtInDialect() {
    // Built at the first call and shared from then on; whoever wants a changed dialect works on a
    // copy.
    static const Dialect dialect = makeBuiltIn();
    return dialect;
}

std::string_view stepName(Step step) {
    return stepNames[static_cast<std::size_t>(step)].name;
}

std::optional<Step> stepNamed(std::string_view name) {
    for (const StepEntry& e : stepNames)
        if (e.name == name) return e.step;
    return std::nullopt;
}

// Empty for a prompt that is not among the waits a dialect may change.
std::string_view waitName(PromptId id) {
    for (const WaitEntry& e : waitNames)
        if (e.id == id) return e.name;
    return {};
}

std::optional<PromptId> waitNamed(std::string_view name) {
    for (const WaitEntry& e : waitNames)
        if (e.name == name) return e.id;
    return std::nullopt;
}

bool isMenuWait(PromptId id) {
    for (const WaitEntry& e : waitNames)
        if (e.id == id) return e.menu;
    // An id outside the table counts as a prompt, not as a menu.
    return false;
}

std::string_view testName(PromptTest test) {
    for (const TestEntry& e : testNames)
        if (e.test == test) return e.name;
    return {};
}

// The names are compared exactly, so "Ends" is unknown; the caller turns an empty result into its
// message.
std::optional<PromptTest> testNamed(std::string_view name) {
    for (const TestEntry& e : testNames)
        if (e.name == name) return e.test;
    return std::nullopt;
}

std::span<const Placeholder> placeholders() {
    return placeholderTable;
}

// Takes the bare name, without braces. It is handed to parseKeys as the check for key texts.
bool isPlaceholder(std::string_view name) {
    return std::any_of(std::begin(placeholderTable), std::end(placeholderTable),
                       [&](const Placeholder& p) { return p.name == name; });
}

} // namespace nrover
