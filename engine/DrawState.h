#pragma once
// The part of a scene object that drawing and hit testing read, copied whole
// between objects, the object module's saved states and the draw list.
#include <cstdint>

#include "engine/Rect.h"

struct DrawState {
    double x = 0.0;  // centre in view pixels
    double y = 0.0;
    double z = 0.0;      // order within the layer; larger is nearer the viewer
    double angle = 0.0;  // degrees
    double alpha = 1.0;  // 0.0 invisible to 1.0 opaque
    double width = 0.0;
    double height = 0.0;
    uint32_t flags = 0;   // OBJ_* and DRAW_* bits
    uint32_t layer = 0;   // larger is nearer; at most 1000000 except the on-top layer
    int32_t visible = 0;  // 1 shown, 0 hidden
    Rect clip;            // view pixels, right and bottom exclusive; applies with OBJ_CLIP
};

// Object flags.
inline constexpr uint32_t OBJ_INPUT = 0x1;              // hit tests consider the object
inline constexpr uint32_t OBJ_CLIP = 0x2;               // the clip rectangle applies
inline constexpr uint32_t OBJ_PIXEL_HIT = 0x4;          // hit tests ask the image for the pixel
inline constexpr uint32_t DRAW_ONTO_OPAQUE = 0x8;       // alpha images draw only onto opaque pixels
inline constexpr uint32_t DRAW_SMOOTH_ROTATE = 0x20;    // rotated drawing samples bilinearly
inline constexpr uint32_t OBJ_ON_TOP = 0x40;            // always on top (layer 1000100)
inline constexpr uint32_t OBJ_HIT_THROUGH = 0x80;       // hit tests pass through
inline constexpr uint32_t OBJ_EVENT_RECEIVER = 0x100;   // takes the keyboard focus for its descendants
inline constexpr uint32_t OBJ_FOCUSED = 0x200;          // has the keyboard focus
inline constexpr uint32_t OBJ_CLIP_FOLLOWS = 0x400;     // with OBJ_CLIP: the clip moves with the object
inline constexpr uint32_t DRAW_INVERT = 0x800;          // the image inverts the target under it
inline constexpr uint32_t OBJ_NO_DRAW = 0x1000;         // out of drawing and hit testing
inline constexpr uint32_t DRAW_SMOOTH_SCALE = 0x4000;   // scaled images are resampled bilinearly
inline constexpr uint32_t OBJ_CONFINE_CURSOR = 0x8000;  // with OBJ_CLIP: confine the cursor while held

inline constexpr uint32_t LAYER_MAX = 1000000;     // the highest layer SetLayer stores
inline constexpr uint32_t LAYER_ON_TOP = 1000100;  // the always-on-top layer
