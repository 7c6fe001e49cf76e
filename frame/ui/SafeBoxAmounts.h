#pragma once
// The amounts the safe-box dialogs remember: the recent amounts of the save
// and take dialogs ([DEPOSIT] Save and Take of the application's ini, each
// amount followed by "|", at most six, oldest first) and the six preset
// amounts of the quick setting ([FIXDEPOSIT] Fix0 ... Fix5 of the user's
// "users\<id>.dat" under the platform root).
//
// Thread rule: main thread only.
#include <array>
#include <string>
#include <vector>

class RecentAmounts {
public:
    static constexpr size_t kMax = 6;
    static constexpr size_t kMaxTextBytes = 1023;

    // `key` is "Save" or "Take"; the list is read at once (zeros skipped).
    RecentAmounts(std::string iniPath, std::string key);

    // False (list and file unchanged) for an amount already listed; else the
    // oldest goes when six are listed, the amount is appended and the list
    // written back.
    bool Add(int amount);
    const std::vector<int>& Values() const { return values_; }

    static std::string Format(const std::vector<int>& values);
    static std::vector<int> Parse(const std::string& text);

private:
    std::string iniPath_;
    std::string key_;
    std::vector<int> values_;
};

inline constexpr std::array<int, 6> kDefaultQuickAmounts{100, 200, 500, 1000, 10000, 30000};

// The six presets of the user, with the defaults for missing keys.
std::array<int, 6> ReadQuickAmounts(int userId);
// Writes Fix0 ... Fix5; false when the file cannot be written.
bool WriteQuickAmounts(int userId, const std::array<int, 6>& amounts);
// The user's settings file, "users\<id>.dat" under the platform root.
std::string QuickAmountsFile(int userId);
