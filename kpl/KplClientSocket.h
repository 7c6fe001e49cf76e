#pragma once
// The connecting side of CKplSocket as the game client uses it: a CRC-32 on
// every fragment, pieces of at most 4000 bytes, and the key rows and connect
// greeting shared with the game server, read from a settings file:
//
//   [KPL]
//   KeyRow0 = <32 to 256 hex digits>   ; rows 0 to 3, zero-filled to 128 bytes
//   Greeting = <exactly 20 printable ASCII characters>
//
// The file lives in the user's configuration folder (platform::ConfigDir(),
// "kpl.ini") and is refused when its group or others may read it. No value
// of it is ever logged or shown. The channel these keys give is obfuscation
// only (AES-ECB under a key every client carries, CRC-32 without a MAC).
//
// Thread rule: as CKplSocket; the settings are read on the owner's thread.
#include <cstdint>
#include <string>

#include "kpl/KplSocket.h"

constexpr int KPL_KEY_ROWS = 4;
constexpr int KPL_KEY_ROW_BYTES = 128;
constexpr int KPL_GREETING_LENGTH = 20;

class CKplClientSocket : public CKplSocket {
public:
    CKplClientSocket(const uint8_t* key, int keyBits, uint32_t cipherFlags, uint32_t compressFlags);
    ~CKplClientSocket() override;

    // A null key selects row 0 at 128 bits (0 when the settings are refused).
    int SetCodec(const uint8_t* key, int keyBits, uint32_t cipherFlags, uint32_t compressFlags) override;
    // Row 0 to 3 of the settings' key table at 128 bits: 1, or 0 for another
    // row or when the settings cannot be used (one log line says why).
    virtual int SelectBuiltinKey(int row, uint32_t cipherFlags, uint32_t compressFlags);
    // Both refuse while the last key selection failed.
    int Connect(const char* host, int port, int connectTimeoutS, platform::Window* ownerWindow,
                platform::MessageQueue* ownerThread, int mode, const void* greeting, int greetingLength, int waitMs,
                int socketKind) override;
    int Attach(int socket, platform::Window* ownerWindow, platform::MessageQueue* ownerThread, int mode,
               const void* greeting, int greetingLength, int waitMs, const char* host, int port,
               int connectTimeoutS) override;

    // 1: a received message whose cipher step was not applied is dropped.
    void RequireCipher(int on) { requireCipher_ = on ? 1 : 0; }

    // The greeting of the settings ("" until they are read) and its length
    // without the terminating zero.
    const char* GetConnectGreeting() const { return greeting_; }
    int GetConnectGreetingLength() const { return KPL_GREETING_LENGTH; }

    // The settings file to read instead of the one in the configuration folder.
    void SetSettingsPath(const std::string& path) { settingsPath_ = path; }
    std::string SettingsPath() const;

private:
    // Reads the file once it is needed; false (logged) when it is refused.
    bool LoadSettings();
    bool Refuse(const std::string& path, const char* reason);

    std::string settingsPath_;
    bool isLoaded_ = false;
    bool isKeyRefused_ = false;
    uint8_t rowPresent_[KPL_KEY_ROWS] = {};
    uint8_t rows_[KPL_KEY_ROWS][KPL_KEY_ROW_BYTES] = {};
    char greeting_[KPL_GREETING_LENGTH + 1] = {};
};
