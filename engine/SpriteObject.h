#pragma once
// A scene object that shows one frame of an image held by the paint module.
// Its image handle is what the object module hands to the paint module in the
// draw list and asks for pixel hits.
#include <cstdint>

#include "engine/EngineObject.h"
#include "engine/ImageRef.h"

class SpriteObject : public EngineObject {
public:
    SpriteObject() = default;
    ~SpriteObject() override = default;

    int GetTypeId() const override { return 2; }
    ImageFrameSource* GetImageHandle() const override { return &handle_; }

    // Takes the reference; with resize the object takes its source size.
    virtual void AttachImage(const ImageRef* ref, int resize);
    virtual void SetBlendColor(uint32_t colour) { handle_.SetBlendColor(colour); }

    void GetImageRef(ImageRef& out) const { handle_.GetImageRef(out); }
    uint32_t GetFrameCount() const { return handle_.GetFrameCount(); }
    int32_t GetFrame() const { return handle_.GetFrame(); }
    uint32_t GetTotalDuration() const { return handle_.GetTotalDuration(); }
    uint32_t GetFrameDuration(int32_t frame) const { return handle_.GetFrameDuration(frame); }
    // Durations of frames from `from` up to, not including, `to`, wrapping
    // past the last frame when to < from.
    uint32_t SumFrameDurations(int32_t from, int32_t to) const;
    // The frame is taken as an unsigned 16-bit number.
    uint32_t SetFrame(int32_t frame) { return handle_.SetFrame(static_cast<uint16_t>(frame)); }
    uint32_t AdvanceFrames(uint32_t elapsedMs, int32_t start) { return handle_.AdvanceFrames(elapsedMs, start); }
    uint32_t NextFrame() { return handle_.NextFrame(); }
    ImageFrameHandle& Handle() { return handle_; }

private:
    // Mutable: the draw list and hit tests reach the handle through a const
    // object, and the paint module revalidates it in place.
    mutable ImageFrameHandle handle_;
};
