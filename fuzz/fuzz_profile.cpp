// Arbitrary bytes as the whole of an ini file. Besides not crashing, a write
// must read back: what was set is found, what was deleted is gone, and other
// entries read as before. The names probed come from the input's last line
// ("section|key"), so the fuzzer can aim at what the file holds.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/FileNames.h"
#include "platform/Profile.h"

namespace {

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    size_t lastLine = text.rfind('\n');
    std::string_view probe = lastLine == std::string_view::npos ? text : text.substr(lastLine + 1);
    size_t bar = probe.find('|');
    // Names reach the functions as C strings.
    std::string section(probe.substr(0, bar).substr(0, probe.substr(0, bar).find('\0')));
    std::string key = bar == std::string_view::npos ? "k" : std::string(probe.substr(bar + 1));
    key = key.substr(0, key.find('\0'));
    const std::string otherKey = key + "x";

    std::optional<std::string> value = platform::FindProfileValue(text, section, key);
    if (value) {
        (void)platform::ParseProfileInt(*value);
        (void)platform::NativePath(*value);  // values name skin and data files
    }
    std::optional<std::string> other = platform::FindProfileValue(text, section, otherKey);
    std::optional<std::string> elsewhere = platform::FindProfileValue(text, "Other", "k");
    bool sectionIsOther = platform::FindProfileValue("[Other]\nk=1", section, "k").has_value();

    if (auto set = platform::EditProfileText(text, section.c_str(), key.c_str(), "v1")) {
        Check(platform::FindProfileValue(*set, section, key) == "v1");
        Check(platform::FindProfileValue(*set, section, otherKey) == other);
        if (!sectionIsOther) Check(platform::FindProfileValue(*set, "Other", "k") == elsewhere);
    }
    if (auto deleted = platform::EditProfileText(text, section.c_str(), key.c_str(), nullptr)) {
        Check(!platform::FindProfileValue(*deleted, section, key));
        Check(platform::FindProfileValue(*deleted, section, otherKey) == other);
    }
    if (auto dropped = platform::EditProfileText(text, section.c_str(), nullptr, nullptr)) {
        Check(!platform::FindProfileValue(*dropped, section, key));
        if (!sectionIsOther) Check(platform::FindProfileValue(*dropped, "Other", "k") == elsewhere);
    }
    return 0;
}
