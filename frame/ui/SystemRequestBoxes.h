#pragma once
// The boxes that ask the user about another player's request and slide in at
// the bottom right: a look-on user's card-view request and another player's
// exit request. Both show the user's name in red over two separator lines on
// the notice template, the user's picture on its background, "同意" and
// "拒绝", no title and no close button.
//
// Thread rule: main thread, inside the engine lock.
#include <cstddef>
#include <cstdint>
#include <string>

#include "frame/ui/SystemInfoBox.h"

// The fields of an exit request (the body of notification 201212) that the
// box reads: the user id at +0 and the reason at +20.
struct ExitRequestRecord {
    static constexpr size_t kReasonOffset = 20;
    // The reason is cut to this many bytes, on a character boundary.
    static constexpr size_t kMaxReasonBytes = 63;

    bool hasUserId = false;
    int32_t userId = 0;
    std::string reason;  // GBK
};
// Reads only inside the body: no user id from fewer than 4 bytes, and the
// reason only from a body longer than its offset, up to its NUL or the
// body's end, at most kMaxReasonBytes and never splitting a double-byte
// character.
ExitRequestRecord ParseExitRequest(const uint8_t* body, size_t length);

// The request boxes' common look.
class CSystemRequestBox : public CSystemInfoBox {
public:
    bool MeasureText(CanvasObject& canvas) override;
    void DrawBoxText() override;
    void SetFace(const char* picture) override;
    const char* GetTemplateName() override { return "系统通知框模板"; }
    const char* GetTitle() override { return ""; }

    SpriteObject* GetFaceBackground() const { return faceBackground_; }

protected:
    bool HasCloseButton() override { return false; }
    // The requesting user's name (GBK), the reason shown under the lines and
    // the words after the name.
    void SetRequest(const char* name, std::string reason, const char* ending);
    // "<c=255>name<c=0> ending": the box's text. The name and the reason are
    // drawn as typed, whatever markup characters they hold.
    std::string RequestLine() const;

private:
    std::string name_;
    size_t nameBytes_ = 0;
    std::string reason_;
    std::string ending_;
    SpriteObject* faceBackground_ = nullptr;  // attached to the face
};

class CViewCardsRequestBox : public CSystemRequestBox {
public:
    virtual void SetupRequest(const char* name, const char* picture, const EngineMessage* agree,
                              const EngineMessage* refuse);
    // Kept for the slot order: nothing calls them.
    virtual void Unused1() {}
    virtual void Unused2() {}
};

class CExitRequestBox : public CSystemRequestBox {
public:
    virtual void SetupRequest(const char* name, const char* reason, const char* picture, const EngineMessage* agree,
                              const EngineMessage* refuse, int seconds);
    virtual void Unused1() {}
    virtual void Unused2() {}

protected:
    // The box runs its 31 ticks and refuses by itself without showing a number.
    bool IsCountdownShown() override { return false; }
};
