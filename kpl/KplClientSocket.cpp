/*
 * Supplies the base socket with a cipher key, either the caller's or a row read from a private
 * settings file. SetCodec with a null key goes to SelectBuiltinKey, which loads the file on first
 * need and passes the row to the base class. If the file or the row cannot be used, isKeyRefused_
 * is set and Connect and Attach fail until a key is accepted. Key material is wiped from the
 * temporary strings after parsing and from the members on refusal and destruction.
 */
#include "kpl/KplClientSocket.h"

#include <cstring>

#include "kpl/KplLog.h"
#include "platform/Paths.h"
#include "platform/PrivateFile.h"
#include "platform/Profile.h"
#include "platform/Tcp.h"

namespace {

constexpr const char* kSettingsName = "kpl.ini";
constexpr const char* kSection = "KPL";

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// 32 to 256 hex digits, an even count, into a zero-filled row.
bool ParseRow(const std::string& text, uint8_t* row) {
    // SelectBuiltinKey uses 128 bits of a row, so 32 digits (16 bytes) is the least that fills the
    // key.
    if (text.size() < 32 || text.size() > 2 * KPL_KEY_ROW_BYTES || text.size() % 2 != 0) return false;
    std::memset(row, 0, KPL_KEY_ROW_BYTES);
    for (size_t i = 0; i < text.size(); i += 2) {
        const int high = HexDigit(text[i]), low = HexDigit(text[i + 1]);
        // A bad digit leaves the row partly filled; LoadSettings then refuses the file, which
        // wipes all rows.
        if (high < 0 || low < 0) return false;
        row[i / 2] = static_cast<uint8_t>(high * 16 + low);
    }
    return true;
}

// Writing through a volatile pointer keeps the compiler from dropping stores to memory that is not
// read again.
void Wipe(void* bytes, size_t count) {
    volatile uint8_t* p = static_cast<volatile uint8_t*>(bytes);
    for (size_t i = 0; i < count; ++i) p[i] = 0;
}

}  // namespace

CKplClientSocket::CKplClientSocket(const uint8_t* key, int keyBits, uint32_t cipherFlags, uint32_t compressFlags)
    : CKplSocket(key, keyBits, cipherFlags, compressFlags, 1, KPL_MAX_PIECE_SIZE) {}

CKplClientSocket::~CKplClientSocket() {
    Stop();  // the worker may hold the key rows
    Wipe(rows_, sizeof rows_);
    Wipe(greeting_, sizeof greeting_);
}

std::string CKplClientSocket::SettingsPath() const {
    return settingsPath_.empty() ? platform::ConfigDir() + kSettingsName : settingsPath_;
}

// Wipes whatever was loaded before the failure, so no half-read set of rows stays behind. Returns
// false so that LoadSettings can return the call directly.
bool CKplClientSocket::Refuse(const std::string& path, const char* reason) {
    // The path and the reason only: never a value of the file.
    KplLog("kpl settings %s refused: %s", path.c_str(), reason);
    Wipe(rows_, sizeof rows_);
    Wipe(rowPresent_, sizeof rowPresent_);
    Wipe(greeting_, sizeof greeting_);
    isLoaded_ = false;
    return false;
}

bool CKplClientSocket::LoadSettings() {
    // Only success is remembered: after a refusal the next call reads the file again, so a
    // corrected file is picked up.
    if (isLoaded_) return true;
    const std::string path = SettingsPath();
    std::string text;
    const platform::PrivateFileStatus status = platform::ReadPrivateFile(path, text);
    if (status != platform::PrivateFileStatus::kOk) return Refuse(path, platform::PrivateFileStatusText(status));
    bool ok = true;
    const char* reason = "";
    for (int row = 0; row < KPL_KEY_ROWS && ok; ++row) {
        const std::string key = "KeyRow" + std::to_string(row);
        std::optional<std::string> value = platform::FindProfileValue(text, kSection, key);
        // An absent row is no error here; SelectBuiltinKey refuses it only when that row is asked
        // for.
        if (!value) continue;
        rowPresent_[row] = 1;
        if (!ParseRow(*value, rows_[row])) {
            ok = false;
            reason = "a key row is not 32 to 256 hex digits";
        }
        Wipe(value->data(), value->size());
    }
    if (ok) {
        std::optional<std::string> value = platform::FindProfileValue(text, kSection, "Greeting");
        if (!value || value->size() != KPL_GREETING_LENGTH) {
            ok = false;
            reason = "the greeting is missing or not 20 characters";
        } else {
            // Bytes above 0x7f fail whether char is signed or not: as negative values they fall
            // below 0x20, otherwise they exceed 0x7e.
            for (char c : *value) ok = ok && c >= 0x20 && c <= 0x7e;
            if (ok)
                std::memcpy(greeting_, value->data(), KPL_GREETING_LENGTH);
            else
                reason = "the greeting is not printable ASCII";
        }
        if (value) Wipe(value->data(), value->size());
    }
    Wipe(text.data(), text.size());
    if (!ok) return Refuse(path, reason);
    isLoaded_ = true;
    return true;
}

int CKplClientSocket::SelectBuiltinKey(int row, uint32_t cipherFlags, uint32_t compressFlags) {
    if (row < 0 || row >= KPL_KEY_ROWS) return 0;
    if (!LoadSettings()) {
        // Remembered beyond this return value, so a caller that ignores the 0 still cannot connect
        // without the key it asked for.
        isKeyRefused_ = true;
        return 0;
    }
    if (!rowPresent_[row]) {
        isKeyRefused_ = true;
        KplLog("kpl settings %s refused: KeyRow%d is missing", SettingsPath().c_str(), row);
        return 0;
    }
    // Lifts an earlier refusal before the base call, so the flag reflects only whether a key was
    // found, not whether the base class accepted it.
    isKeyRefused_ = false;
    return CKplSocket::SetCodec(rows_[row], 128, cipherFlags, compressFlags);
}

// An explicit key bypasses the settings file and lifts an earlier refusal; a null key means row 0
// at 128 bits, whatever keyBits says.
int CKplClientSocket::SetCodec(const uint8_t* key, int keyBits, uint32_t cipherFlags, uint32_t compressFlags) {
    if (key != nullptr) {
        isKeyRefused_ = false;
        return CKplSocket::SetCodec(key, keyBits, cipherFlags, compressFlags);
    }
    return SelectBuiltinKey(0, cipherFlags, compressFlags);
}

int CKplClientSocket::Connect(const char* host, int port, int connectTimeoutS, platform::Window* ownerWindow,
                              platform::MessageQueue* ownerThread, int mode, const void* greeting, int greetingLength,
                              int waitMs, int socketKind) {
    if (isKeyRefused_) return 0;
    return CKplSocket::Connect(host, port, connectTimeoutS, ownerWindow, ownerThread, mode, greeting, greetingLength,
                               waitMs, socketKind);
}

int CKplClientSocket::Attach(int socket, platform::Window* ownerWindow, platform::MessageQueue* ownerThread, int mode,
                             const void* greeting, int greetingLength, int waitMs, const char* host, int port,
                             int connectTimeoutS) {
    if (isKeyRefused_) {
        platform::TcpClose(socket);  // Attach owns the socket, also when it refuses
        return 0;
    }
    return CKplSocket::Attach(socket, ownerWindow, ownerThread, mode, greeting, greetingLength, waitMs, host, port,
                              connectTimeoutS);
}
