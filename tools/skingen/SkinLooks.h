#pragma once
// The two looks of the stand-in skin, drawn into 32-bit pictures (bytes blue,
// green, red, alpha; frames stacked downwards).
//
// The plain look is a rule that tests/e2e/frame_layout.py repeats: with b0,
// b1, b2 the bytes of the CRC-32 of the GBK name from the most significant
// down, the colour is R = 96 + b0/2, G = 96 + b1/2, B = 96 + b2/2 (never the
// colour key 0xFF00FF nor the missing-image green 0x4CB122, since every
// channel lies in 96-223); frame k of n scales each channel by (n - k) / n; a
// 1-pixel border at half the colour; the name at 12 px from (3, 2) when the
// image is at least 40 x 16 (so its lower-right quarter stays flat), and the
// frame's number in multi-frame images. "系统通知框模板" keeps its
// transparent middle in both looks, since the nine-grid frame scans for it.
//
// The table look is one style for the whole skin: lacquer, felt, gold and
// bevelled buttons with drawn glyphs and Chinese captions.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TextRenderer;

namespace skingen {

enum class Look {
    Table,  // the designed look that the program ships
    Plain,  // flat colours the layout checker predicts from the names
};

struct Picture {
    int width = 0;
    int height = 0;  // all frames
    std::vector<uint8_t> pixels;
};

// The plain look's colour of a GBK name, as 0xRRGGBB.
uint32_t PlainColour(const std::string& gbkName);

// The pitch in Hz of a voice ("Female_"/"Male_" with a level "N档", "N档_2"
// or "Chat_N"), distinct for every voice; 0 for any other name.
int VoicePitch(const std::string& gbkName);

// A 100 ms mono 16-bit WAV tone: a voice at its own pitch, any other name at
// a pitch that follows its CRC-32.
std::string ToneWav(const std::string& gbkName);

class Painter {
public:
    Painter();
    ~Painter();  // out of line: TextRenderer is incomplete here
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    Picture Draw(Look look, const std::string& gbkName, int width, int frameHeight, int frames);

private:
    std::unique_ptr<TextRenderer> text_;
};

}  // namespace skingen
