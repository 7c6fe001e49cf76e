// zentrix-text: the text renderer seen from outside, for developers and the
// golden tests.
//
//   zentrix-text --stub                 lays out the reference cases with box
//                                       glyphs: pen positions, lines, widest x
//                                       and final height
//   zentrix-text --which FACE...        the font file each face resolves to
//   zentrix-text --png OUT [--size N] [--face FACE] TEXT...
//                                       draws each TEXT on its own line with
//                                       real glyphs, white on black, as PNG
//
// Arguments and output are UTF-8; the renderer is given GBK.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/TextRenderer.h"
#include "platform/Font.h"
#include "platform/Gbk.h"
#include "platform/WindowSurface.h"

namespace {

// Arguments arrive as UTF-8; the program's own literals are GBK already.
std::string Gbk(const char* utf8) { return platform::Utf8ToGbk(utf8, platform::Unmappable::Question); }

struct StubCase {
    const char* name;
    std::string text;  // GBK
    int width = 200;
    int height = 100;
    int size = 12;
    int wrap = 1;
    int rowspace = 0;
    int underline = 0;
    bool showsPixels = false;
};

// Prints the glyphs of one draw, a line per text line; long lines show their
// first and last glyphs.
class Printer {
public:
    void Add(const DrawnGlyph& glyph) {
        if (lines_.empty() || lines_.back().top != glyph.lineTop) {
            lines_.push_back(Line{glyph.lineTop, glyph.bottomLine, {}});
        }
        char item[96];
        const std::string character = platform::GbkToUtf8(glyph.bytes);
        std::snprintf(item, sizeof item, "%s@%d,%d%s%s", character.c_str(), glyph.x, glyph.top,
                      glyph.isInked ? "" : "(blank)", ColourNote(glyph.colour).c_str());
        lines_.back().glyphs.emplace_back(item);
        if (glyph.isInked) { probes_.push_back(Probe{glyph.x + glyph.advance / 2, glyph.top + glyph.size / 2}); }
    }

    // The pixel at the centre of every inked glyph, as 0xRRGGBB.
    void PrintCentrePixels(const std::vector<uint8_t>& pixels, int width) const {
        std::printf("  centre pixels:");
        for (const Probe& p : probes_) {
            const uint8_t* px = pixels.data() + (static_cast<size_t>(p.y) * width + p.x) * 4;
            std::printf(" %02x%02x%02x", px[2], px[1], px[0]);
        }
        std::printf("\n");
    }

    void Print() const {
        for (const Line& line : lines_) {
            std::printf("  line top=%d bottom=%d glyphs=%zu:", line.top, line.bottom, line.glyphs.size());
            const size_t n = line.glyphs.size();
            for (size_t i = 0; i < n; ++i) {
                if (n > 12 && i == 3) {
                    std::printf(" ...");
                    i = n - 3;
                }
                std::printf(" %s", line.glyphs[i].c_str());
            }
            std::printf("\n");
        }
    }

    uint32_t startColour = 0;

private:
    struct Line {
        int top;
        int bottom;
        std::vector<std::string> glyphs;
    };

    std::string ColourNote(uint32_t colour) const {
        if (colour == startColour) { return ""; }
        char note[24];
        std::snprintf(note, sizeof note, "#%06x", colour);
        return note;
    }

    struct Probe {
        int x;
        int y;
    };

    std::vector<Line> lines_;
    std::vector<Probe> probes_;
};

std::vector<StubCase> StubCases() {
    std::vector<StubCase> cases;
    cases.push_back({"colour tag around the middle letter", "a<c=255>b</color>c", 200, 100, 12, 1, 0, 0, true});
    cases.push_back({"rgb with two numbers is text", "<rgb=1,2>x"});
    cases.push_back({"rgb with three numbers", "<rgb=1,2,3>x"});
    cases.push_back({"empty tag is text", "<>x"});
    // '>' is looked for in the 256 bytes after '<': 255 bytes of content is
    // the longest tag, one more is text.
    cases.push_back({"tag content of 255 bytes", "<c=255" + std::string(250, ';') + ">x", 200, 100});
    cases.push_back({"tag content of 256 bytes is text", "<c=255" + std::string(251, ';') + ">x", 2000, 100});
    cases.push_back({"30 px then 12 px", "<size=30>中<size=12>ab中"});  // literals are GBK
    cases.push_back({"wrap 0 stops at the right margin", "abcdefghij", 40, 100, 12, 0});
    cases.push_back({"wrap 1 goes on below", "abcdefghij", 40, 100, 12, 1, 3});
    cases.push_back({"space without underline", "a b"});
    cases.push_back({"space with underline", "a b", 200, 100, 12, 1, 0, 1});
    cases.push_back({"newline and break", "ab\ncd<break>ef"});
    cases.push_back({"16 px one line", "abc", 200, 100, 16});
    return cases;
}

int RunStub() {
    const uint32_t startColour = 0x00c08040;
    for (const StubCase& c : StubCases()) {
        TextRenderer renderer(platform::CreateStubGlyphSource());
        renderer.Init();
        FontState state{};
        state.size = c.size;
        state.wideAdvance = c.size;
        state.weight = 400;
        state.colour = startColour;
        state.wrap = c.wrap;
        state.rowspace = c.rowspace;
        state.underline = c.underline;
        state.opacity = 255;
        Printer printer;
        printer.startColour = startColour;
        renderer.SetGlyphTrace([&printer](const DrawnGlyph& g) { printer.Add(g); });
        std::vector<uint8_t> pixels(static_cast<size_t>(c.width) * c.height * 4, 0);

        renderer.SetFont(&state);
        renderer.DrawText(pixels.data(), c.width, c.height, 0, 0, c.text);
        int widest = 0;
        int height = 0;
        renderer.SetFont(&state);
        renderer.MeasureText(0, 0, c.text, &widest, &height);
        renderer.SetFont(&state);
        const int measuredHeight = renderer.MeasureHeight(c.width, c.text);

        std::printf("%s (%dx%d, size %d, wrap %d, rowspace %d, underline %d)\n", c.name, c.width, c.height, c.size,
                    c.wrap, c.rowspace, c.underline);
        printer.Print();
        if (c.showsPixels) { printer.PrintCentrePixels(pixels, c.width); }
        std::printf("  MeasureText widest=%d height=%d; MeasureHeight(%d)=%d\n", widest, height, c.width,
                    measuredHeight);
    }
    return 0;
}

int RunWhich(int argc, char** argv) {
    for (int i = 2; i < argc; ++i) {
        const std::optional<platform::FontFile> file = platform::MatchFont(Gbk(argv[i]), 400, false);
        std::printf("\"%s\" -> %s:%d\n", argv[i], file ? file->path.c_str() : "(none)", file ? file->index : -1);
    }
    return 0;
}

int RunPng(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "zentrix-text --png OUT [--size N] [--face FACE] TEXT...\n");
        return 2;
    }
    const std::string out = argv[2];
    int size = 16;
    std::string face;
    std::vector<std::string> texts;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
            size = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--face") == 0 && i + 1 < argc) {
            face = Gbk(argv[++i]);
        } else {
            texts.push_back(Gbk(argv[i]));
        }
    }
    TextRenderer renderer;
    renderer.Init();
    FontState state{};
    SetFontFace(state, face);
    state.size = size;
    state.wideAdvance = size;
    state.weight = 400;
    state.colour = 0xffffff;
    state.wrap = 1;
    state.opacity = 255;
    state.leftMargin = 4;
    state.rowspace = 4;
    renderer.SetFont(&state);
    std::string all;
    for (const std::string& text : texts) { all += text + "\n"; }
    const int width = 320;
    const int height = renderer.MeasureHeight(width, all) + 8;
    platform::WindowSurface surface(width, height);
    // Opaque black, so that coverage mixes the colour in; on a transparent
    // pixel the renderer writes the full colour and puts coverage in alpha.
    for (size_t i = 3; i < surface.SizeBytes(); i += 4) { surface.Pixels()[i] = 255; }
    renderer.SetFont(&state);
    renderer.DrawText(surface.Pixels(), width, height, 4, 4, all);
    return platform::SaveFramePng(surface.View(), out, platform::PngAlpha::Opaque) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--stub") == 0) { return RunStub(); }
    if (argc >= 2 && std::strcmp(argv[1], "--which") == 0) { return RunWhich(argc, argv); }
    if (argc >= 2 && std::strcmp(argv[1], "--png") == 0) { return RunPng(argc, argv); }
    std::fprintf(stderr, "zentrix-text --stub | --which FACE... | --png OUT [--size N] [--face FACE] TEXT...\n");
    return 2;
}
