/*
 * Keeps recent amounts and six presets in profile files. RecentAmounts loads its list once, in the
 * constructor; Add changes the list in memory and writes it back whole, so Parse and Format must
 * agree on the "|" form. The quick amounts have no object: a read or write goes straight to the
 * user's file.
 */
#include "frame/ui/SafeBoxAmounts.h"

#include <algorithm>

#include "frame/PlatformUtils.h"
#include "platform/Paths.h"
#include "platform/Profile.h"

RecentAmounts::RecentAmounts(std::string iniPath, std::string key)
    : iniPath_(std::move(iniPath)), key_(std::move(key)) {
    std::string text = platform::GetPrivateProfileString("DEPOSIT", key_.c_str(), "", iniPath_);
    if (text.size() > kMaxTextBytes) text.resize(kMaxTextBytes);
    values_ = Parse(text);
    // The oldest stand first, so erasing from the front keeps the newest six.
    if (values_.size() > kMax) values_.erase(values_.begin(), values_.end() - kMax);
}

// Splits at the bars: in "100|200|" the second bar leaves at = 8, the text's size, and the loop
// ends without an empty part. Parts that convert to 0 are dropped.
std::vector<int> RecentAmounts::Parse(const std::string& text) {
    std::vector<int> values;
    size_t at = 0;
    while (at < text.size()) {
        const size_t bar = text.find('|', at);
        const std::string part = text.substr(at, bar == std::string::npos ? std::string::npos : bar - at);
        const int value = TextToInt(part.c_str());
        if (value != 0) values.push_back(value);
        if (bar == std::string::npos) break;
        at = bar + 1;
    }
    return values;
}

std::string RecentAmounts::Format(const std::vector<int>& values) {
    std::string text;
    for (int v : values) text += std::to_string(v) + "|";
    return text;
}

bool RecentAmounts::Add(int amount) {
    if (std::find(values_.begin(), values_.end(), amount) != values_.end()) return false;
    if (values_.size() >= kMax) values_.erase(values_.begin());
    values_.push_back(amount);
    (void)platform::WritePrivateProfileString("DEPOSIT", key_.c_str(), Format(values_).c_str(), iniPath_);
    return true;
}

std::string QuickAmountsFile(int userId) { return PlatformFile("users\\" + std::to_string(userId) + ".dat"); }

std::array<int, 6> ReadQuickAmounts(int userId) {
    std::array<int, 6> amounts = kDefaultQuickAmounts;
    const std::string file = QuickAmountsFile(userId);
    for (size_t i = 0; i < amounts.size(); ++i) {
        const std::string key = "Fix" + std::to_string(i);
        // The entry still holds its default here, which serves as the fallback.
        amounts[i] = platform::GetPrivateProfileInt("FIXDEPOSIT", key.c_str(), amounts[i], file);
    }
    return amounts;
}

bool WriteQuickAmounts(int userId, const std::array<int, 6>& amounts) {
    const std::string file = QuickAmountsFile(userId);
    (void)platform::MakeDirectories(file.substr(0, file.rfind('/') + 1));
    bool isWritten = true;
    for (size_t i = 0; i < amounts.size(); ++i) {
        const std::string key = "Fix" + std::to_string(i);
        // The write stands left of && so that it runs even after an earlier key failed.
        isWritten = platform::WritePrivateProfileString("FIXDEPOSIT", key.c_str(), std::to_string(amounts[i]).c_str(),
                                                        file) &&
                    isWritten;
    }
    return isWritten;
}
