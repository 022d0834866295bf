/*
 * Builds the labels that findings carry: a number counted from 1, with a name looked up in fixed
 * tables. Setting names come from one table; a board field's name comes from one of two tables, or
 * is computed for the downloads and upload slots that lie between them. None of the functions
 * tests its number, so it must lie in 1 to 16 for settings and 1 to 55 for fields.
 */
#include "check/field_names.h"

#include "session/bbs_directory.h"
#include "session/board_record.h"

#include <iterator>

namespace nrover {

namespace {

constexpr const char* settingNames[] = {
    "userName",    "phoneNumber",         "birthDate",         "killRepFiles",
    "redialLimit", "downloadCommand",     "uploadCommand",     "modemInit",
    "dialPrefix",  "reserved10",          "reserved11",        "sessionReportFile",
    "comPort",     "extraLogoffCommands", "singleKeyCommands", "packetDirectory",
};

// Fields 1 to 9 and 50 to 55 have names of their own; 10 to 49 are the
// downloads and the upload slots.
constexpr const char* leadingFields[] = {"name",        "phone",         "baud",
                                         "password",    "bulletins",     "readArguments",
                                         "messageFile", "newFileSearch", "doorTasks"};
constexpr const char* trailingFields[] = {"bulletinCommand",    "fileMenuCommand",
                                          "messageMenuCommand", "mainMenuCommand",
                                          "doorSelect",         "packetId"};
constexpr const char* slotParts[] = {"file", "description", "reply"};
constexpr int firstDownloadField = 10;
constexpr int firstUploadField = 20;
constexpr int firstTrailingField = 50;
// The tables are indexed by number alone, so a name added or dropped without its constant stops
// the build instead of shifting the labels after it.
static_assert(std::size(settingNames) == 16);
static_assert(std::size(leadingFields) == firstDownloadField - 1);
static_assert(std::size(trailingFields) == boardFieldCount - firstTrailingField + 1);

std::string fieldName(int n) {
    if (n < firstDownloadField) return leadingFields[n - 1];
    if (n < firstUploadField) return "download " + std::to_string(n - firstDownloadField + 1);
    if (n < firstTrailingField) {
        // An upload slot takes three fields: field 25 gives k = 5, so 5 / 3 + 1 = 2 and 5 % 3 = 2,
        // "upload 2 reply".
        const int k = n - firstUploadField;
        return "upload " + std::to_string(k / 3 + 1) + " " + slotParts[k % 3];
    }
    return trailingFields[n - firstTrailingField];
}

} // namespace

std::string settingLabel(int number) {
    return "value " + std::to_string(number) + " (" + settingNames[number - 1] + ")";
}

std::string fieldLabel(int number) {
    return "field " + std::to_string(number) + " (" + fieldName(number) + ")";
}

std::string recordLabel(int number, const BoardRecord& record) {
    return std::string(directoryFileName) + ": record " + std::to_string(number) + " (" +
           record.name() + ")";
}

std::string isValue(std::string_view value) {
    return value.empty() ? "is empty" : "is " + std::string(value);
}

} // namespace nrover
