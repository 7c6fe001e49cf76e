#pragma once
// The key the client and the lobby encipher their window-message records
// with: [LOBBY] Key, 32 hex digits, in the same private kpl.ini as the
// connection's key rows. A file that group or others can read is refused;
// no value of it is ever logged or shown.
#include <cstdint>
#include <string>

class CLobbyKey {
public:
    static constexpr int kBytes = 16;

    CLobbyKey() = default;
    ~CLobbyKey();
    CLobbyKey(const CLobbyKey&) = delete;
    CLobbyKey& operator=(const CLobbyKey&) = delete;

    // Reads the key from `path` (empty: kpl.ini in the configuration folder).
    // False, with one log line naming the path and the reason, when the file
    // is refused or the key is missing or malformed; the key is then cleared.
    [[nodiscard]] bool Load(const std::string& path = {});
    // The same for another key of the file (the web domain key is
    // [WEB] DomainKey), under the same rules.
    [[nodiscard]] bool LoadEntry(const std::string& path, const char* section, const char* name);
    bool IsLoaded() const { return isLoaded_; }
    // The 16 key bytes; null until a load succeeded.
    const uint8_t* Bytes() const { return isLoaded_ ? bytes_ : nullptr; }

private:
    bool Refuse(const std::string& path, const char* reason);

    uint8_t bytes_[kBytes] = {};
    bool isLoaded_ = false;
};
