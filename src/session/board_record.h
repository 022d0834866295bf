#pragma once
// One board of the BBS directory: 55 text fields, numbered 1 to 55 as they
// stand in the file, with names for the ones the program uses.
#include <array>
#include <string>

namespace nrover {

inline constexpr int boardFieldCount = 55;
inline constexpr int uploadSlotCount = 10;
inline constexpr int downloadCount = 10;

struct UploadSlot {
    std::string file;
    std::string description;
    std::string reply;
};

class BoardRecord {
public:
    // Field n, 1 to 55.
    std::string& field(int n) { return fields_.at(n - 1); }
    const std::string& field(int n) const { return fields_.at(n - 1); }

    const std::string& name() const { return field(1); }
    const std::string& phone() const { return field(2); }
    const std::string& baud() const { return field(3); }
    const std::string& password() const { return field(4); }
    const std::string& bulletins() const { return field(5); }
    const std::string& readArguments() const { return field(6); }
    const std::string& messageFile() const { return field(7); }
    void setMessageFile(std::string value) { field(7) = std::move(value); }
    const std::string& newFileSearch() const { return field(8); }
    const std::string& doorTasks() const { return field(9); }
    void setDoorTasks(std::string value) { field(9) = std::move(value); }
    // Download name i, 1 to 10 (fields 10 to 19).
    const std::string& download(int i) const { return field(9 + i); }
    void clearDownload(int i) { field(9 + i).clear(); }
    void setDownload(int i, std::string name) { field(9 + i) = std::move(name); }
    // Upload slot n, 1 to 10 (fields 17+3n, 18+3n, 19+3n).
    UploadSlot upload(int n) const {
        return {field(17 + 3 * n), field(18 + 3 * n), field(19 + 3 * n)};
    }
    const std::string& bulletinCommand() const { return field(50); }
    const std::string& fileMenuCommand() const { return field(51); }
    const std::string& messageMenuCommand() const { return field(52); }
    const std::string& mainMenuCommand() const { return field(53); }
    const std::string& doorSelect() const { return field(54); }
    const std::string& packetId() const { return field(55); }

    bool operator==(const BoardRecord&) const = default;

private:
    std::array<std::string, boardFieldCount> fields_{};
};

} // namespace nrover
