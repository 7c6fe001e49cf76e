/*
 * Loads a 16-byte cipher key from one section and entry of a private profile file and holds it
 * until the object is destroyed. Both failure paths of a load end in Refuse, so after a load the
 * key is either whole and marked loaded, or zeroed and unavailable.
 */
#include "frame/LobbyKey.h"

#include <charconv>
#include <optional>

#include "kpl/KplLog.h"
#include "platform/Paths.h"
#include "platform/PrivateFile.h"
#include "platform/Profile.h"

namespace {

// The volatile pointer keeps the compiler from dropping these stores, as it may for memory that is
// not read again.
void Wipe(void* bytes, size_t count) {
    volatile uint8_t* p = static_cast<volatile uint8_t*>(bytes);
    for (size_t i = 0; i < count; ++i) p[i] = 0;
}

}  // namespace

CLobbyKey::~CLobbyKey() { Wipe(bytes_, sizeof bytes_); }

bool CLobbyKey::Refuse(const std::string& path, const char* reason) {
    // The path and the reason only: never a value of the file.
    KplLog("lobby key in %s refused: %s", path.c_str(), reason);
    Wipe(bytes_, sizeof bytes_);
    isLoaded_ = false;
    return false;
}

bool CLobbyKey::Load(const std::string& path) { return LoadEntry(path, "LOBBY", "Key"); }

bool CLobbyKey::LoadEntry(const std::string& path, const char* section, const char* name) {
    const std::string file = path.empty() ? platform::ConfigDir() + "kpl.ini" : path;
    std::string text;
    const platform::PrivateFileStatus status = platform::ReadPrivateFile(file, text);
    if (status != platform::PrivateFileStatus::kOk) return Refuse(file, platform::PrivateFileStatusText(status));
    std::optional<std::string> value = platform::FindProfileValue(text, section, name);
    Wipe(text.data(), text.size());
    bool ok = value && value->size() == 2 * kBytes;
    for (int i = 0; ok && i < kBytes; ++i) {
        // Two digits at a time; from_chars takes no sign or prefix for an unsigned value.
        const char* first = value->data() + 2 * i;
        // With i = 1 this reads characters 2 and 3. "4g" parses as 4 without an error but stops
        // one character early, so the end pointer is checked too.
        const std::from_chars_result r = std::from_chars(first, first + 2, bytes_[i], 16);
        ok = r.ec == std::errc() && r.ptr == first + 2;
    }
    const bool isPresent = value.has_value();
    if (value) Wipe(value->data(), value->size());
    // A bad pair in the middle leaves earlier bytes already written, which Refuse clears.
    if (!ok) {
        const std::string reason = "[" + std::string(section) + "] " + name +
                                   (isPresent ? " is not 32 hex digits" : " is missing");
        return Refuse(file, reason.c_str());
    }
    isLoaded_ = true;
    return true;
}
