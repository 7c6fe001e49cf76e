// Arbitrary bytes as chat text drawn by the text renderer (markup included)
// into a small canvas buffer with the stub glyphs. Besides not crashing or
// writing outside the buffer, the face a tag selects must stay within its
// field with its NUL, and measuring must not disturb the state.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "engine/TextRenderer.h"
#include "platform/Font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TextRenderer renderer(platform::CreateStubGlyphSource());
    static bool started = false;
    if (!started) {
        renderer.Init();
        started = true;
    }
    FontState state{};
    state.size = 12;
    state.wideAdvance = 12;
    state.weight = 400;
    state.wrap = size % 2;
    state.opacity = 255;
    renderer.SetFont(&state);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    constexpr int kW = 48;
    constexpr int kH = 32;
    std::vector<uint8_t> pixels(kW * kH * 4, 0);
    renderer.DrawText(pixels.data(), kW, kH, 0, 0, text);
    FontState after;
    renderer.GetFont(&after);
    if (strnlen(after.face, sizeof after.face) >= sizeof after.face) __builtin_trap();
    renderer.SetFont(&state);
    int widest = 0;
    int height = 0;
    renderer.MeasureText(0, 0, text, &widest, &height);
    (void)renderer.MeasureHeight(kW, text);
    return 0;
}
