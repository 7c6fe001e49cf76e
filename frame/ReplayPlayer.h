#pragma once
// The replay recorder and player of a table (variant A) or a match (variant
// B, chosen by the application's IsMatch).
//
// Recording: a game start (211040) or the table's players (211028) begin a
// recording (header, setup records, the notification as the first step); the
// listed game notifications are appended as steps; the game result (211080)
// ends it, and the file is saved (only when the application may record) and
// named in a chat line. Times come from the current clock.
//
// Playback: the recorded notifications go back to the application's
// notification handler, one step at a time, with seek and step controls;
// drawing is suspended while a seek replays several steps.
//
// Thread rule: main thread only.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "frame/ReplayFile.h"
#include "platform/Clock.h"

class CGameApp;

class CReplayPlayer {
public:
    static constexpr uint32_t kGameStart = 211040;
    static constexpr uint32_t kTablePlayers = 211028;
    static constexpr uint32_t kGameResult = 211080;
    static constexpr uint32_t kMaxPauseMs = 10000;

    explicit CReplayPlayer(ReplayVariant variant);
    virtual ~CReplayPlayer() = default;

    // Recording.
    // The table view's hook for every notification of a live game; nothing
    // unless the application may record and is not in replay mode.
    void RecordNotification(uint32_t id, const uint8_t* body, size_t length);
    void WriteHeader();
    void AppendStep(uint32_t id, const uint8_t* body, size_t length);
    void AppendSnapshot(const uint8_t* data, size_t length);
    // Builds the paths, finishes the header and, with `write`, writes the
    // file; the buffer is emptied. The file's path in `path`.
    bool SaveFile(std::string& path, bool write);
    bool IsRecording() const { return isRecording_; }
    static bool IsRecordedId(uint32_t id);

    // Loading and playback.
    // False, with the application's message, for a file of another game;
    // a version other than the client's warns and goes on. The path is a
    // system (GBK) path.
    bool LoadFromFile(const std::string& path);
    bool LoadFile(const std::string& bytes);
    bool IsLoaded() const { return isLoaded_; }
    // The setup records back into the application.
    void ParseBody();
    // The next step to the handler; the next step's time, or -1 after the
    // last (or without a file).
    int64_t PlayStep();
    void SeekTo(uint32_t ms);
    void PreviousStep();
    void NextStep();
    void Reset();
    size_t Cursor() const { return cursor_; }
    size_t StepCount() const { return file_.steps.size(); }
    uint32_t TotalMs() const;
    // The time of the step last played (0 before the first), and of the
    // next step to play (-1 when none is left).
    uint32_t ElapsedMs() const;
    int64_t NextStepMs() const;
    // The recording's length as shown: the last step's time.
    uint32_t LengthMs() const { return file_.steps.empty() ? 0 : file_.steps.back().timeMs; }
    double Progress() const { return progress_; }

    struct ButtonStates {
        bool play = false, reset = false, previous = false, next = false;
        bool operator==(const ButtonStates&) const = default;
    };
    ButtonStates GetButtonStates() const;
    // Variant A: an operation that may not be stepped back over.
    void SetNoGoingBack(bool isSet) { isNoGoingBack_ = isSet; }

    // A ".vmrep" file picked by the user (zenity when installed, started in
    // the native `startFolder`): an existing regular file with that
    // extension, as a system path, else none (one log line without zenity).
    static std::optional<std::string> ChooseFile(const std::string& startFolder);

    // Drawing suspended (true) and resumed around a seek.
    std::function<void(bool isSuspended)> onSuspendDrawing;
    // The notification handler's OnNotify; the application's handler unless set.
    std::function<void(uint32_t id, const uint8_t* body, size_t length)> onNotify;
    // The message box for refusals and warnings; the application's ShowMessageBox unless set.
    std::function<void(const std::string& text, int seconds)> onMessage;

private:
    void Notify(uint32_t id, const uint8_t* body, size_t length);
    void Message(const std::string& text, int seconds);
    void Rewind();
    void PlayUpTo(size_t stepIndex);
    std::vector<uint8_t> SetupRecords(CGameApp& app) const;
    void PutHeaderWord(size_t at, int32_t value);

    ReplayVariant variant_;
    // Recording.
    std::vector<uint8_t> buffer_;
    ReplayHeaderFields header_;
    uint32_t startTick_ = 0;
    platform::CalendarTime startTime_{};
    bool isRecording_ = false;
    // Playback.
    ReplayFile file_;
    bool isLoaded_ = false;
    size_t cursor_ = 0;
    double progress_ = 0;
    bool isNoGoingBack_ = false;
};
