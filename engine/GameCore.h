#pragma once
// The engine's module manager, one per host window. It owns the engine clock,
// the loaded modules, the messages posted to them, the engine lock and two
// tables of settings. The host window calls Run once per 5 ms timer tick:
// every module collects its posted messages and runs when due, in load order,
// and messages for the core itself are handled at the end of the tick.
//
// Thread rule: everything runs on the host window's thread. The engine lock
// is re-entrant and held for a whole tick; the frame takes it around each
// server notification.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/EngineClock.h"
#include "engine/EngineHost.h"
#include "engine/EngineMessage.h"
#include "engine/EngineModule.h"
#include "engine/PostedMessages.h"

// Engine settings with a name (the others are stored defaults nobody reads).
inline constexpr uint32_t ZSET_TEXT_SIZE = 5;
inline constexpr uint32_t ZSET_TEXT_COLOR = 8;
inline constexpr uint32_t ZSET_FILL_COLOR = 9;
inline constexpr uint32_t ZSET_BORDER_COLOR = 10;
inline constexpr uint32_t ZSET_BUTTON_COLOR = 11;
inline constexpr uint32_t ZSET_EVENT_SINK_OBJECT = 16;
inline constexpr uint32_t ZSET_EVENT_SINK_CODE = 17;
inline constexpr uint32_t ZSET_GDI_PAINT = 18;
inline constexpr uint32_t ZSET_SCROLLBAR_IMAGES = 22;  // strings 22 to 31

class GameCore {
public:
    // A null clock gives the built-in clock, which starts at 0 now.
    explicit GameCore(std::unique_ptr<EngineClock> clock = nullptr);
    virtual ~GameCore();
    GameCore(const GameCore&) = delete;
    GameCore& operator=(const GameCore&) = delete;

    // Default settings, the host window (not owned), and a fresh run log.
    void Init(EngineHost* host);
    virtual void SetDefaultSettings();

    // Takes the module. ZENTRIX_RETURN_OK, ZENTRIX_RETURN_MODULE_CRASH (the id
    // is loaded already) or ZENTRIX_RETURN_MODULE_INITIAL_FAILD; the module
    // is deleted on failure.
    int32_t LoadModule(std::unique_ptr<EngineModule> module, bool enable, bool guarded);
    // ZENTRIX_RETURN_OK or ZENTRIX_RETURN_MODULE_NOT_FOUND.
    int32_t UnloadModule(uint32_t id);
    EngineModule* FindModule(uint32_t id) const;
    void UnloadAllModules();

    // Engine time in milliseconds.
    uint32_t GetTime();
    // One engine tick.
    void Run();

    // Immediate delivery; true when the receiver answers ZENTRIX_RETURN_OK
    // (always for target 0, the core itself).
    bool SendMessage(uint32_t target, uint32_t code, uintptr_t param1 = 0, uintptr_t param2 = 0);
    // Queued for the receiver's next collection. A notice for the failure
    // handler while none is loaded is logged and dropped instead.
    void PostMessage(uint32_t target, uint32_t code, uintptr_t param1 = 0, uintptr_t param2 = 0);
    // The core's own messages: enable, disable, load and unload a module.
    int32_t OnMessage(uint32_t code, uintptr_t param1, uintptr_t param2);

    void SetInt(uint32_t id, int32_t value);
    int32_t GetInt(uint32_t id) const;  // -1 when never set
    void SetString(uint32_t id, const char* text);
    const char* GetString(uint32_t id) const;  // null when never set

    void Lock();
    void Unlock();
    bool IsLocked() const { return held_ != 0; }

    EngineHost* GetHwnd() const { return host_; }
    size_t GetPostedCount() const { return posted_.GetCount(); }

private:
    void RunGuarded(EngineModule& module, uint32_t now);
    void ReportCrash(EngineModule& module);

    std::unique_ptr<EngineClock> clock_;
    std::vector<std::unique_ptr<EngineModule>> modules_;  // load order
    PostedMessages posted_;
    std::recursive_mutex lock_;
    int held_ = 0;
    std::map<uint32_t, int32_t> ints_;
    std::map<uint32_t, std::string> strings_;
    EngineHost* host_ = nullptr;           // not owned
    std::vector<std::string> crashTexts_;  // boxes to show once the tick is unlocked
};

// Holds the engine lock for a scope, so that code throwing out of it (a
// module's unguarded tick, a notification handler) cannot leave it held.
class EngineLockGuard {
public:
    explicit EngineLockGuard(GameCore& core) : core_(core) { core_.Lock(); }
    ~EngineLockGuard() { core_.Unlock(); }
    EngineLockGuard(const EngineLockGuard&) = delete;
    EngineLockGuard& operator=(const EngineLockGuard&) = delete;

private:
    GameCore& core_;
};
