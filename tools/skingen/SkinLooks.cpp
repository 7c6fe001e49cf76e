/*
 * Draws the skin's pictures and builds its sounds from nothing but a name, a size and a frame
 * number. Painter::Draw allots one sheet and lays a Frame over each cell, and DrawPlain or
 * DrawTable then paints that cell through Frame's operations and the shared TextRenderer. Names
 * arrive in GBK and are compared byte by byte, so the literals here must be GBK too. DrawTable
 * tries its names in order and hands the rest to DrawGameTable, whose false result leads to a
 * blank panel. The output depends only on the arguments and the fonts, with no random source or
 * clock.
 */
#include "tools/skingen/SkinLooks.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "engine/TextRenderer.h"

namespace skingen {
namespace {

struct Rgb {
    int r = 0, g = 0, b = 0;
};

// t is clamped, so callers may pass a value outside 0-1 and get the nearer end colour; the table's
// halo relies on this in its corners.
Rgb Mix(Rgb a, Rgb b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return {int(std::lround(a.r + (b.r - a.r) * t)), int(std::lround(a.g + (b.g - a.g) * t)),
            int(std::lround(a.b + (b.b - a.b) * t))};
}
// Truncates where Mix rounds: 130 * 1.35 = 175.5 gives 175. The clamp matters for factors above 1,
// where 250 * 1.35 would otherwise overflow a byte.
Rgb Scale(Rgb c, double f) {
    return {std::clamp(int(c.r * f), 0, 255), std::clamp(int(c.g * f), 0, 255), std::clamp(int(c.b * f), 0, 255)};
}

// The checksum is taken over the GBK bytes; the same name in UTF-8 would give another colour and
// another pitch.
uint32_t Crc(const std::string& bytes) {
    return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size())));
}

// Red goes in the low byte here, the reverse of PlainColour's result, which has red in bits 16-23.
// The two must not be exchanged.
uint32_t Colorref(Rgb c) { return uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16; }

bool Has(const std::string& name, const char* part) { return name.find(part) != std::string::npos; }

// One frame of a picture, with blending drawing operations.
class Frame {
public:
    // Borrows the pixels and never frees them. Rows are packed without padding, 4 bytes a pixel in
    // the order blue, green, red, alpha, and the buffer must outlive the Frame.
    Frame(uint8_t* pixels, int width, int height) : p_(pixels), w_(width), h_(height) {}
    int W() const { return w_; }
    int H() const { return h_; }
    uint8_t* Pixels() const { return p_; }

    // Blends c over the pixel with coverage a (0-1).
    void Blend(int x, int y, Rgb c, double a) {
        if (x < 0 || y < 0 || x >= w_ || y >= h_ || a <= 0) return;
        a = std::min(a, 1.0);
        uint8_t* q = p_ + 4 * (size_t(y) * w_ + x);
        // Colours are stored unmultiplied, so the result is divided by the new alpha. Red at
        // coverage 0.5 over an empty pixel stays full red with alpha 128, not dark red. The old
        // alpha is read here, before the last line overwrites it.
        const double da = q[3] / 255.0;
        const double oa = a + da * (1 - a);
        const auto channel = [&](int src, uint8_t dst) {
            return uint8_t(std::lround(oa > 0 ? (src * a + dst * da * (1 - a)) / oa : 0));
        };
        q[0] = channel(c.b, q[0]);
        q[1] = channel(c.g, q[1]);
        q[2] = channel(c.r, q[2]);
        q[3] = uint8_t(std::lround(oa * 255));
    }
    // Replaces the pixel, alpha included, and blends nothing. That makes it the way to cut a hole:
    // Blend with zero coverage returns without a change.
    void Put(int x, int y, Rgb c, int alpha = 255) {
        if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
        uint8_t* q = p_ + 4 * (size_t(y) * w_ + x);
        q[0] = uint8_t(c.b), q[1] = uint8_t(c.g), q[2] = uint8_t(c.r), q[3] = uint8_t(alpha);
    }
    // The right and bottom edges are exclusive, and an empty or reversed range draws nothing.
    // Parts outside the frame are clipped by Put.
    void Fill(int x1, int y1, int x2, int y2, Rgb c, int alpha = 255) {
        for (int y = y1; y < y2; ++y)
            for (int x = x1; x < x2; ++x) Put(x, y, c, alpha);
    }
    void GradientV(Rgb top, Rgb bottom) {
        // Dividing by h_ - 1 makes the last row exactly the bottom colour; a frame one row high
        // would divide by zero, so it takes the top colour.
        for (int y = 0; y < h_; ++y) Fill(0, y, w_, y + 1, Mix(top, bottom, h_ > 1 ? double(y) / (h_ - 1) : 0));
    }
    void GradientH(Rgb left, Rgb right) {
        for (int x = 0; x < w_; ++x) Fill(x, 0, x + 1, h_, Mix(left, right, w_ > 1 ? double(x) / (w_ - 1) : 0));
    }
    // Anti-aliased shape from a signed distance (negative inside).
    template <typename Distance>
    void Shape(Rgb c, double alpha, Distance distance) {
        // The distance is measured at the pixel's centre and turned into coverage: -0.5 or less is
        // full, 0 is half, 0.5 or more is none. Each call visits the whole frame, however small
        // the shape.
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) Blend(x, y, c, alpha * std::clamp(0.5 - distance(x + 0.5, y + 0.5), 0.0, 1.0));
    }
    void Line(double x1, double y1, double x2, double y2, double thickness, Rgb c) {
        Shape(c, 1.0, [=](double x, double y) {
            const double dx = x2 - x1, dy = y2 - y1;
            // t is the nearest point along the segment, and clamping it gives the line round ends.
            // The 1e-9 keeps a line of no length from dividing by zero; it becomes a dot.
            const double t = std::clamp(((x - x1) * dx + (y - y1) * dy) / std::max(dx * dx + dy * dy, 1e-9), 0.0, 1.0);
            return std::hypot(x - (x1 + t * dx), y - (y1 + t * dy)) - thickness / 2;
        });
    }
    void Disc(double cx, double cy, double radius, Rgb c, double alpha = 1.0) {
        Shape(c, alpha, [=](double x, double y) { return std::hypot(x - cx, y - cy) - radius; });
    }
    void RoundRect(double x1, double y1, double x2, double y2, double radius, Rgb c, double alpha = 1.0) {
        Shape(c, alpha, [=](double x, double y) {
            // Measures from an inner rectangle shrunk by the radius on each side. Anywhere within
            // it the distance is -radius, so a radius below 0.5 would leave the whole shape partly
            // transparent.
            const double qx = std::max(std::abs(x - (x1 + x2) / 2) - ((x2 - x1) / 2 - radius), 0.0);
            const double qy = std::max(std::abs(y - (y1 + y2) / 2) - ((y2 - y1) / 2 - radius), 0.0);
            return std::hypot(qx, qy) - radius;
        });
    }
    void Border(Rgb c, int thickness = 1) {
        // The four strips overlap at the corners, which does no harm because Fill overwrites.
        Fill(0, 0, w_, thickness, c), Fill(0, h_ - thickness, w_, h_, c);
        Fill(0, 0, thickness, h_, c), Fill(w_ - thickness, 0, w_, h_, c);
    }

private:
    uint8_t* p_;
    int w_, h_;
};

// The GBK caption a button's name asks for, or empty.
std::string CaptionOf(const std::string& name) {
    if (Has(name, "btnSet")) return "设置";
    if (Has(name, "btnHelp")) return "帮助";
    if (Has(name, "btnShop")) return "商城";
    if (Has(name, "_ok")) return "确定";
    if (Has(name, "_cancel")) return "取消";
    return {};
}

}  // namespace

uint32_t PlainColour(const std::string& gbkName) {
    const uint32_t crc = Crc(gbkName);
    // Halving the byte and adding 96 keeps each channel within 96-223, so that half-brightness
    // borders and labels stay visible on it. A byte of 0xFF gives 96 + 127 = 223. The lowest
    // checksum byte is unused.
    const auto channel = [crc](int shift) { return 96 + ((crc >> shift) & 0xFF) / 2; };
    return channel(24) << 16 | channel(16) << 8 | channel(8);
}

// Returns 0 for a name that is not a known voice, which ToneWav takes as the sign to derive a
// pitch from the checksum instead. Takes run from 1 to 22, so 0 can never be a real pitch.
int VoicePitch(const std::string& gbkName) {
    // Female voices sit above 700 Hz and male ones below, 25 Hz apart: the
    // levels 1-10 are takes 1-10, the second takes of 7, 8 and 10 are 11-13,
    // the quick-chat phrases 1-9 are 14-22.
    int base = 0;
    std::string rest;
    if (gbkName.rfind("Female_", 0) == 0) base = 700, rest = gbkName.substr(7);
    if (gbkName.rfind("Male_", 0) == 0) base = 150, rest = gbkName.substr(5);
    if (base == 0) return 0;
    int take = 0;
    if (rest.rfind("Chat_", 0) == 0) {
        const std::string number = rest.substr(5);
        if (number.size() != 1 || number[0] < '1' || number[0] > '9') return 0;
        // "Male_Chat_3" gives take 13 + 3 = 16, and so 150 + 25 * 16 = 550 Hz.
        take = 13 + (number[0] - '0');
    } else {
        size_t digits = 0;
        while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
        // The two bytes compared are one GBK character. The limit of two digits also keeps stoi
        // below from meeting a number too large for it.
        if (digits == 0 || digits > 2 || rest.compare(digits, 2, "档") != 0) return 0;
        const int level = std::stoi(rest.substr(0, digits));
        const std::string tail = rest.substr(digits + 2);
        if (level < 1 || level > 10) return 0;
        if (tail.empty()) {
            take = level;
        } else if (tail == "_2" && (level == 7 || level == 8 || level == 10)) {
            // Only these three levels have a second take. "Female_7档_2" gives take 11, and so 700
            // + 25 * 11 = 975 Hz; the same ending on another level is rejected.
            take = level == 7 ? 11 : level == 8 ? 12 : 13;
        } else {
            return 0;
        }
    }
    return base + 25 * take;
}

std::string ToneWav(const std::string& gbkName) {
    constexpr uint32_t kRate = 22050;
    constexpr uint32_t kSamples = kRate / 10;  // 100 ms
    const int voice = VoicePitch(gbkName);
    // Names without a voice pitch get a whole number of hertz from 300 to 1199, the same on each
    // run; two names may share one.
    const double pitch = voice > 0 ? voice : 300.0 + Crc(gbkName) % 900;
    std::string wav;
    // Values are written byte by byte, lowest first, as WAV needs, whatever the byte order of the
    // machine.
    const auto u32 = [&wav](uint32_t v) {
        for (int i = 0; i < 4; ++i) wav += char((v >> (8 * i)) & 0xFF);
    };
    const auto u16 = [&wav](uint32_t v) { wav += char(v & 0xFF), wav += char((v >> 8) & 0xFF); };
    wav += "RIFF";
    // The RIFF size leaves out its own 8-byte start: 36 bytes of header remain, and 2205 samples
    // of 2 bytes make 4410, so 4446 is written.
    u32(36 + kSamples * 2);
    wav += "WAVEfmt ";
    // The format block: 16 bytes long, PCM, one channel, the sample rate, bytes a second, bytes a
    // sample, bits a sample. A change to the channels or sample width must alter the last three
    // and both size fields together.
    u32(16), u16(1), u16(1), u32(kRate), u32(kRate * 2), u16(2), u16(16);
    wav += "data";
    u32(kSamples * 2);
    for (uint32_t i = 0; i < kSamples; ++i) {
        // The volume rises over the first 200 samples (about 9 ms) and falls over the last 200, so
        // the tone does not click at its ends. At sample 100 the factor is 0.5 and the peak 4500.
        const double fade = std::min(1.0, std::min(i, kSamples - i) / 200.0);
        u16(uint16_t(int16_t(std::lround(9000 * fade * std::sin(2 * M_PI * pitch * i / kRate)))));
    }
    return wav;
}

// One renderer is set up here and shared by all of this painter's pictures, so its current font
// carries over from one to the next.
Painter::Painter() : text_(std::make_unique<TextRenderer>()) { text_->Init(); }
// Defined here because destroying the renderer needs its complete type, which this file includes.
Painter::~Painter() = default;

namespace {

FontState Font(int size, int weight, Rgb colour) {
    FontState state{};
    // The state starts zeroed and the copy stops one byte short of the array, so the face name
    // always ends in a zero.
    std::strncpy(state.face, "宋体", sizeof state.face - 1);
    state.colour = Colorref(colour);
    state.size = state.wideAdvance = size;
    state.weight = weight;
    state.opacity = 255;
    return state;
}

void Text(TextRenderer& renderer, Frame& f, int x, int y, int size, int weight, Rgb colour, const std::string& text) {
    const FontState state = Font(size, weight, colour);
    // The font is set before each draw, since measuring or an earlier caption may have left
    // another one in the renderer.
    renderer.SetFont(&state);
    renderer.DrawText(f.Pixels(), f.W(), f.H(), x, y, text);
}

int TextWidth(TextRenderer& renderer, int size, const std::string& text) {
    const FontState state = Font(size, 400, {});
    renderer.SetFont(&state);
    int widest = 0, height = 0;
    renderer.MeasureText(0, 0, text, &widest, &height);
    return widest;
}

void CentredText(TextRenderer& renderer, Frame& f, int size, int weight, Rgb colour, const std::string& text,
                 int dx = 0, int dy = 0) {
    // The size stands for the text's height in the vertical centring, while the width is measured.
    // dx and dy then shift the result, for outlines and pressed buttons.
    Text(renderer, f, (f.W() - TextWidth(renderer, size, text)) / 2 + dx, (f.H() - size) / 2 + dy, size, weight, colour,
         text);
}

void DrawPlain(TextRenderer& renderer, Frame& f, const std::string& name, int k, int n) {
    const uint32_t rgb = PlainColour(name);
    // Each frame is darker than the one before: of four frames, frame 0 has full brightness and
    // frame 3 a quarter. A single frame keeps the plain colour unchanged.
    const Rgb base = Scale({int(rgb >> 16), int((rgb >> 8) & 0xFF), int(rgb & 0xFF)}, double(n - k) / n);
    const Rgb half = Scale(base, 0.5);
    f.Fill(0, 0, f.W(), f.H(), base);
    f.Border(half);
    // The hole is cut after the fill and border, which would otherwise cover it. Its margins are
    // the same as in the table look: 10 at the sides, 20 above and 8 below.
    if (name == "系统通知框模板") f.Fill(10, 20, f.W() - 10, f.H() - 8, {}, 0);
    std::string label;
    // Small pictures drop the name but keep the frame number when there are several frames; below
    // 14 rows there is no label at all.
    if (f.W() >= 40 && f.H() >= 16) label = name;
    if (n > 1) label += (label.empty() ? "" : " ") + std::to_string(k);
    if (!label.empty() && f.H() >= 14) Text(renderer, f, 3, 2, 12, 400, half, label);
}

const Rgb kLacquerTop{96, 22, 18}, kLacquerBottom{46, 8, 8}, kGold{222, 182, 92}, kGoldDark{150, 108, 42};
const Rgb kFelt{22, 104, 62}, kFeltDark{12, 70, 40}, kCream{246, 236, 210}, kInk{40, 26, 20};

// A small deterministic noise for the felt's weave.
double Noise(int x, int y) {
    // Unsigned arithmetic wraps by definition, so the weave comes out the same on every machine
    // and run. The low byte of the mixed value becomes a number from 0 to 1.
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return double((h ^ (h >> 16)) & 0xFF) / 255.0;
}

// State k of a four-state button: normal, hover, pressed, disabled.
void ButtonFace(Frame& f, int k, double radius) {
    // Frames past the fourth match none of these tests and look like the normal state.
    const Rgb top = k == 3 ? Rgb{120, 110, 104} : Scale(Rgb{130, 40, 30}, k == 1 ? 1.35 : k == 2 ? 0.75 : 1.0);
    const Rgb bottom = k == 3 ? Rgb{80, 74, 70} : Scale(Rgb{70, 14, 12}, k == 1 ? 1.35 : k == 2 ? 0.8 : 1.0);
    const double inset = k == 2 ? 1.5 : 0.5;
    f.RoundRect(0.5, 0.5, f.W() - 0.5, f.H() - 0.5, radius, k == 3 ? Rgb{90, 86, 82} : kGoldDark);
    for (int y = 0; y < f.H(); ++y) {
        const Rgb c = Mix(k == 2 ? bottom : top, k == 2 ? top : bottom, double(y) / std::max(1, f.H() - 1));
        // A one-row Frame over the same pixels gives each row its own colour while Shape visits
        // just that row. Its y would be 0.5 every time, so the distance uses the outer y instead.
        // This works only because rows have no padding.
        Frame row(f.Pixels() + 4 * size_t(y) * f.W(), f.W(), 1);
        row.Shape(c, 1.0, [&](double x, double) {
            const double qx = std::max(std::abs(x - f.W() / 2.0) - (f.W() / 2.0 - inset - radius), 0.0);
            const double qy = std::max(std::abs(y + 0.5 - f.H() / 2.0) - (f.H() / 2.0 - inset - radius), 0.0);
            return std::hypot(qx, qy) - radius;
        });
    }
    if (k != 2 && k != 3) f.Line(radius + 1, 1.8, f.W() - radius - 1, 1.8, 1.0, Scale(top, 1.5));
}

void DrawFrameGlyph(Frame& f, const std::string& name, int k) {
    const Rgb ink = k == 3 ? Rgb{170, 164, 156} : kCream;
    // The pressed glyph moves half a pixel right and down, along with the sunken look of the face.
    const double cx = f.W() / 2.0 + (k == 2 ? 0.5 : 0), cy = f.H() / 2.0 + (k == 2 ? 0.5 : 0);
    if (Has(name, "Close")) {
        f.Line(cx - 4, cy - 4, cx + 4, cy + 4, 1.8, ink);
        f.Line(cx - 4, cy + 4, cx + 4, cy - 4, 1.8, ink);
    } else if (Has(name, "Min")) {
        f.Line(cx - 4.5, cy + 3.5, cx + 4.5, cy + 3.5, 2.0, ink);
    } else if (Has(name, "Max")) {
        f.Line(cx - 5, cy - 4, cx + 5, cy - 4, 2.0, ink);
        f.Line(cx - 5, cy - 4, cx - 5, cy + 4, 1.2, ink), f.Line(cx + 5, cy - 4, cx + 5, cy + 4, 1.2, ink);
        f.Line(cx - 5, cy + 4, cx + 5, cy + 4, 1.2, ink);
    } else {  // fit: two overlapped windows
        f.Line(cx - 2, cy - 5, cx + 5, cy - 5, 1.6, ink), f.Line(cx + 5, cy - 5, cx + 5, cy + 1, 1.2, ink);
        f.Line(cx - 5, cy - 2, cx + 2, cy - 2, 1.6, ink), f.Line(cx - 5, cy - 2, cx - 5, cy + 5, 1.2, ink);
        f.Line(cx + 2, cy - 2, cx + 2, cy + 5, 1.2, ink), f.Line(cx - 5, cy + 5, cx + 2, cy + 5, 1.2, ink);
    }
}

void DrawFace(Frame& f, int k, bool isSmall) {
    // Large faces rise by 0.7 pixel on odd frames, and their mouths open through 0.15, 0.25, 0.35
    // and 0.45 of the radius before starting again. Small ones keep still.
    const double r = f.W() / 2.0 - 1.5, cx = f.W() / 2.0, cy = f.H() / 2.0 + (isSmall ? 0 : (k % 2 == 0 ? 0 : -0.7));
    f.Disc(cx, cy, r, kGoldDark);
    f.Disc(cx - 0.6, cy - 0.6, r - 1.2, {250, 206, 70});
    f.Disc(cx - r * 0.35, cy - r * 0.2, r * 0.12, kInk), f.Disc(cx + r * 0.35, cy - r * 0.2, r * 0.12, kInk);
    const double open = isSmall ? 0.25 : 0.15 + 0.1 * (k % 4);
    f.Line(cx - r * 0.4, cy + r * 0.3, cx, cy + r * (0.3 + open), 1.3, kInk);
    f.Line(cx, cy + r * (0.3 + open), cx + r * 0.4, cy + r * 0.3, 1.3, kInk);
}

void DrawPanel(Frame& f) {
    f.RoundRect(0.5, 0.5, f.W() - 0.5, f.H() - 0.5, 8, kGoldDark);
    f.RoundRect(2.5, 2.5, f.W() - 2.5, f.H() - 2.5, 6, {60, 30, 22});
    for (int y = 4; y < f.H() - 4; ++y) {
        const Rgb c = Mix({250, 240, 218}, {226, 208, 172}, double(y) / f.H());
        for (int x = 4; x < f.W() - 4; ++x) f.Put(x, y, c);
    }
    // Shape visits only the frame's own pixels, so in a panel of 25 rows or fewer this line simply
    // does not appear.
    f.Line(6, 26, f.W() - 6, 26, 1, kGoldDark);
}

// The captions of the table's buttons, looked up by the whole name.
std::string GameCaptionOf(const std::string& name) {
    static const std::map<std::string, std::string> kCaptions = {
        {"btn_StartGame", "开始"},     {"btnSetBottom", "扣底"},     {"btnExchange", "交换"},
        {"btnNotExchange", "不换"},    {"btnThrow", "出牌"},         {"btnRemind", "提示"},
        {"btn_AutoPlay", "托管"},      {"btn_CancelAutoPlay", "取消托管"}, {"btn_CheckResult", "成绩"},
        {"btn_AskCardView", "看牌"},   {"btn_KanDi", "看底"},        {"btn_LastThrow", "上轮"},
        {"btn_KanFen", "看分"},        {"btn_Cardmaster", "记牌器"}, {"btnAdvertTab", "排行"},
        {"叫分框叫档", "叫档"},        {"叫分框不叫", "不叫"},       {"结果框确定", "确定"},
        {"手机二维码_按钮", "手机版"}, {"手机二维码_前去官网", "前去官网"}, {"定主黑桃", "黑桃"},
        {"定主红桃", "红桃"},         {"定主草花", "草花"},         {"定主方块", "方块"},
        {"btn_popmenu", "▼"},
    };
    const auto found = kCaptions.find(name);
    return found != kCaptions.end() ? found->second : std::string();
}

// The character a single-glyph image stands for, or empty.
std::string GlyphOf(const std::string& name, int k) {
    // The text after the ten-byte prefix is itself the glyph. If nothing follows, the result is
    // empty and the caller goes on to its later tests.
    if (name.rfind("sz_bottom_", 0) == 0) return name.substr(10);
    if (name == "word_zhang") return "张";
    if (Has(name, "ScoreUnite") || name == "score_分") return "分";
    if (name == "score_庄闲") return k == 0 ? "庄" : "闲";
    if (name == "digitPlus") return "+";
    return {};
}

bool IsDigitStrip(const std::string& name) {
    // "digitPlus" also starts this way, but GlyphOf answers for it first; DrawGameTable must keep
    // that order.
    return name.rfind("digit", 0) == 0 || name.rfind("数字", 0) == 0 || name.rfind("ScoreDigit", 0) == 0 ||
           name == "bitGameInfoBaseScore";
}

Rgb DigitInk(const std::string& name) {
    if (Has(name, "green")) return {90, 230, 110};
    if (Has(name, "red")) return {240, 70, 60};
    if (Has(name, "yellow") || Has(name, "Clock")) return {255, 214, 60};
    if (name == "数字2") return {150, 144, 136};
    return kCream;
}

// A glyph as large as the cell allows, with a dark outline so it reads on felt.
void CellGlyph(TextRenderer& renderer, Frame& f, const std::string& text, Rgb ink) {
    // The length is in bytes: one byte is a half-width character and may be twice as tall as the
    // cell allows a wide one. In a 20 x 30 cell a digit gets size 28, a two-byte character 18.
    const int size = std::max(8, std::min(f.H() - 2, text.size() == 1 ? f.W() * 2 - 2 : f.W() - 2));
    // Eight dark copies around the centre form the outline; the coloured one must come last, on
    // top of them.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (dx != 0 || dy != 0) CentredText(renderer, f, size, 700, kInk, text, dx, dy);
    CentredText(renderer, f, size, 700, ink, text);
}

// A round badge with a one- or two-character caption.
void Badge(TextRenderer& renderer, Frame& f, Rgb fill, const std::string& text, double glow) {
    const double r = std::min(f.W(), f.H()) / 2.0 - 1;
    f.Disc(f.W() / 2.0, f.H() / 2.0, r, kGoldDark);
    f.Disc(f.W() / 2.0, f.H() / 2.0, r - 1.5, Scale(fill, glow));
    CentredText(renderer, f, std::max(8, int(r * 1.2)), 700, kCream, text);
}

// A lacquer plate with rounded corners and a gold rim.
void Plate(Frame& f, double radius, double alpha = 1.0) {
    // The rim is a full shape beneath the face, so a translucent plate is denser than alpha says:
    // 0.6 over 0.6 leaves 0.84 inside.
    f.RoundRect(0.5, 0.5, f.W() - 0.5, f.H() - 0.5, radius, kGoldDark, alpha);
    for (int y = 1; y < f.H() - 1; ++y) {
        const Rgb c = Mix(kLacquerTop, kLacquerBottom, double(y) / f.H());
        Frame row(f.Pixels() + 4 * size_t(y) * f.W(), f.W(), 1);
        row.Shape(c, alpha, [&](double x, double) {
            const double qx = std::max(std::abs(x - f.W() / 2.0) - (f.W() / 2.0 - 1.5 - radius), 0.0);
            const double qy = std::max(std::abs(y + 0.5 - f.H() / 2.0) - (f.H() / 2.0 - 1.5 - radius), 0.0);
            return std::hypot(qx, qy) - radius;
        });
    }
}

std::string LevelName(int level) {
    static const char* const kNames[] = {"A", "2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K", "A"};
    // Both 1 and 14 are "A". The caller passes the frame number plus one, so frame 0 shows "A",
    // frame 12 "K", and frames past 13 "?".
    return level >= 1 && level <= 14 ? kNames[level - 1] : "?";
}

// The game's pictures in the designed look; false for a name it does not know.
bool DrawGameTable(TextRenderer& renderer, Frame& f, const std::string& name, int k) {
    // An empty caption or glyph means that the name has none, and the chain goes on. Nothing is
    // drawn on the way to the false result, so the caller still has a clear frame for its panel.
    const std::string caption = GameCaptionOf(name);
    const std::string glyph = GlyphOf(name, k);
    if (name == "结果框关闭" || name == "手机二维码_关闭" || name == "btn_redcross") {
        ButtonFace(f, k, 4);
        DrawFrameGlyph(f, "Close", k);
    } else if (name == "复选框") {
        f.RoundRect(1.5, 1.5, f.W() - 1.5, f.H() - 1.5, 2, kGoldDark);
        f.RoundRect(2.5, 2.5, f.W() - 2.5, f.H() - 2.5, 1.5, kCream);
        if (k == 1) {
            f.Line(4, f.H() / 2.0, f.W() / 2.0 - 1, f.H() - 4.5, 2, {150, 30, 24});
            f.Line(f.W() / 2.0 - 1, f.H() - 4.5, f.W() - 3.5, 3.5, 2, {150, 30, 24});
        }
    } else if (!caption.empty()) {
        ButtonFace(f, k, 5);
        const int size = f.H() >= 30 ? (f.W() >= 60 ? 16 : 14) : 12;
        CentredText(renderer, f, size, 700, k == 3 ? Rgb{170, 164, 156} : kCream, caption, k == 2 ? 1 : 0,
                    k == 2 ? 1 : 0);
    } else if (!glyph.empty()) {
        CellGlyph(renderer, f, glyph, name.rfind("sz_bottom_", 0) == 0 ? Rgb{90, 230, 110} : kGold);
    } else if (IsDigitStrip(name)) {
        // Frames 0-9 are the digits, frame 10 is the plus and later ones are the minus.
        CellGlyph(renderer, f, k < 10 ? std::string(1, char('0' + k)) : k == 10 ? "+" : "-", DigitInk(name));
    } else if (name.rfind("等待", 0) == 0) {
        Plate(f, f.H() / 2.0 - 1, 0.85);
        CentredText(renderer, f, 20, 700, k == 0 ? kCream : kGold, name + (k == 0 ? "" : "…"));
    } else if (name.rfind("文字", 0) == 0) {
        CellGlyph(renderer, f, Has(name, "不叫") ? "不叫" : "叫分", kGold);
    } else if (name == "slogan") {
        CentredText(renderer, f, 16, 700, kGold, "文明游戏  快乐升级");
    } else if (name == "PlayerBoardSmall") {
        Plate(f, 8, k == 0 ? 0.6 : 1.0);
        // The slot of the 32 x 32 picture the board draws at x 95, one pixel above the bottom.
        f.RoundRect(93.5, f.H() - 35.5, 128.5, f.H() - 0.5, 3, kGoldDark);
        f.RoundRect(94.5, f.H() - 34.5, 127.5, f.H() - 1.5, 2, kLacquerBottom);
        if (k == 1) f.Line(6, f.H() - 3.5, 88, f.H() - 3.5, 1, kGold);
    } else if (name == "聊天泡泡背景") {
        // The tail points at the seat's board: down for frames 0-2, left for 3, up for 4.
        const double w = f.W(), h = f.H();
        f.RoundRect(6, 14, w - 6, h - 14, 14, kGoldDark);
        const auto tail = [&](double grow) {
            // grow is copied because it ends when the outer function returns; w, h and k are
            // references to values that last through the drawing.
            return [&, grow](double x, double y) {
                // A triangle as the largest of its side and end distances: no height at x 1 and 8
                // pixels either way at x 16, which lies inside the bubble so that no gap shows.
                // The other two cases turn the same shape.
                if (k == 3) return std::max({std::abs(y - h / 2) - 8 * (x - 1) / 15, 1 - x, x - 16}) - grow;
                if (k == 4) return std::max({std::abs(x - w / 2) - 8 * (y - 1) / 15, 1 - y, y - 16}) - grow;
                return std::max({std::abs(x - w / 3) - 8 * (h - 1 - y) / 15, y - (h - 1), (h - 16) - y}) - grow;
            };
        };
        f.Shape(kGoldDark, 1, tail(1.2));
        // The light body goes over the grown dark tail and the light tail over both, which hides
        // the dark seam where they meet and leaves a rim outside.
        f.RoundRect(7.5, 15.5, w - 7.5, h - 15.5, 12.5, {252, 246, 228});
        f.Shape({252, 246, 228}, 1, tail(0));
    } else if (name == "bit_Duan") {
        Badge(renderer, f, {60, 90, 170}, std::to_string(k + 1), 1.0);
    } else if (name.rfind("animation_", 0) == 0 || name == "waitsolo" || name.rfind("ani_", 0) == 0 ||
               Has(name, "animation_shuffle")) {
        // The brightness runs through 0.8, 0.9, 1.0 and 1.1 and repeats every four frames.
        const double glow = 0.8 + 0.1 * (k % 4);
        if (Has(name, "Ready")) {
            Plate(f, f.H() / 2.0 - 1);
            CentredText(renderer, f, 16, 700, Scale(kGold, glow), "准备");
        } else if (Has(name, "Banker")) {
            Badge(renderer, f, {170, 30, 30}, "庄", glow);
        } else if (Has(name, "AutoPlay")) {
            // The test minds upper and lower case, so a name with "autoplaying" is not caught here
            // and reaches the plate with text below.
            Badge(renderer, f, {40, 110, 170}, "托", glow);
        } else if (Has(name, "Offline")) {
            Badge(renderer, f, {110, 110, 110}, "断", glow);
        } else if (Has(name, "shuffle")) {
            for (int i = 0; i < 5; ++i) {  // a fan of card backs that opens frame by frame
                // The five cards stand 6 pixels apart in frame 0, at -12 to 12, and 18 apart in
                // frame 3, at -36 to 36. Whatever leaves the frame is clipped.
                const double spread = (i - 2) * (6 + 4 * k);
                f.RoundRect(f.W() / 2.0 - f.W() / 6.0 + spread, f.H() / 6.0, f.W() / 2.0 + f.W() / 6.0 + spread,
                            f.H() * 5 / 6.0, 4, {230, 230, 240});
                f.RoundRect(f.W() / 2.0 - f.W() / 6.0 + spread + 2, f.H() / 6.0 + 2,
                            f.W() / 2.0 + f.W() / 6.0 + spread - 2, f.H() * 5 / 6.0 - 2, 3, {30, 50, 140});
            }
        } else {
            Plate(f, 8, 0.9);
            const std::string text = name == "waitsolo"               ? "等待其他玩家"
                                     : Has(name, "autoplaying")       ? "托管中"
                                     : Has(name, "tractor")           ? "拖拉机"
                                                                      : "五十K";
            CentredText(renderer, f, 18, 700, Scale(kGold, glow), text + std::string(size_t(k % 4), '.'));
        }
    } else if (name == "bit_BkgPattern") {
        for (int y = 0; y < f.H(); ++y)
            for (int x = 0; x < f.W(); ++x) f.Put(x, y, Mix(kFeltDark, kFelt, 0.75 + 0.25 * Noise(x, y)));
        // The sum of the two offsets has a diamond as its level line; taking the absolute value
        // once more leaves only a band around it. The felt must be down first, as Put would erase
        // the pattern.
        f.Shape(Rgb{60, 150, 100}, 0.35, [&](double x, double y) {
            return std::abs(std::abs(x - f.W() / 2.0) + std::abs(y - f.H() / 2.0) - f.W() / 3.0) - 2;
        });
    } else if (name.rfind("bitGameInfoMain", 0) == 0) {
        Plate(f, f.H() / 2.0 - 1);
        CentredText(renderer, f, 14, 700, Has(name, "Main1") ? kGold : kCream, "打" + LevelName(k + 1));
    } else {
        return false;
    }
    return true;
}

void DrawTable(TextRenderer& renderer, Frame& f, const std::string& name, int k, int n) {
    // Exact and narrower names come before wider ones: "Frame_Top" must be tested ahead of
    // "Frame_", and "zxfs" ahead of "zxf", or the wider test would take them.
    if (name == "Frame_Top" || Has(name, "FramePattern")) {
        f.GradientV(kLacquerTop, kLacquerBottom);
        f.Fill(0, f.H() - 1, f.W(), f.H(), kGoldDark);
        if (Has(name, "FramePattern")) {
            const double cx = f.W() / 2.0;
            for (int i = -1; i <= 1; i += 2) {
                f.Line(cx + i * 6, f.H() / 2.0, cx + i * 26, f.H() / 2.0, 1.0, kGoldDark);
                f.Disc(cx + i * 28, f.H() / 2.0, 2.0, kGold);
            }
            f.Shape(kGold, 0.9, [&](double x, double y) {
                return std::abs(x - cx) + std::abs(y - f.H() / 2.0) - 5.0;  // a diamond
            });
        }
    } else if (Has(name, "Frame_")) {
        f.Fill(0, 0, f.W(), f.H(), kLacquerBottom);
        f.Fill(0, 0, 1, f.H(), kGoldDark);
    } else if (name == "GameIcon") {
        // The positions are fixed for a 16 x 16 icon and do not follow the frame's size.
        f.Disc(8, 8, 7.5, kGold);
        f.Disc(8, 8, 6, {170, 30, 30});
        f.Shape(kCream, 1, [](double x, double y) { return std::abs(x - 8) + std::abs(y - 8) - 4.5; });
    } else if (Has(name, "btnFrame")) {
        ButtonFace(f, k, 4);
        DrawFrameGlyph(f, name, k);
    } else if (!CaptionOf(name).empty()) {
        ButtonFace(f, k, 5);
        CentredText(renderer, f, 12, 400, k == 3 ? Rgb{170, 164, 156} : kCream, CaptionOf(name), k == 2 ? 1 : 0,
                    k == 2 ? 1 : 0);
    } else if (name == "TablePatten") {
        for (int y = 0; y < f.H(); ++y)
            for (int x = 0; x < f.W(); ++x) f.Put(x, y, Mix(kFeltDark, kFelt, 0.75 + 0.25 * Noise(x, y)));
    } else if (name == "TableHalo") {
        const double c = f.W() / 2.0;
        for (int y = 0; y < f.H(); ++y)
            for (int x = 0; x < f.W(); ++x) {
                // d is 0 at the centre and 1 at the middle of each side of a square frame. In the
                // corners it reaches about 1.4, where 1 - d is negative and Mix clamps it, leaving
                // plain felt.
                const double d = std::hypot(x + 0.5 - c, y + 0.5 - c) / c;
                f.Put(x, y, Mix(Mix(kFeltDark, kFelt, 0.75 + 0.25 * Noise(x, y)), {60, 170, 110}, 0.55 * (1 - d)));
            }
    } else if (Has(name, "TableCorner")) {
        const bool right = Has(name, "RT") || Has(name, "RB"), bottom = Has(name, "LB") || Has(name, "RB");
        // The ring and disc are centred on the frame's own corner, so only a quarter of each falls
        // inside. A name with none of the letter pairs gets the top left.
        const double ox = right ? f.W() : 0, oy = bottom ? f.H() : 0;
        f.Shape(kGoldDark, 0.9, [&](double x, double y) { return std::abs(std::hypot(x - ox, y - oy) - 30) - 1.5; });
        f.Shape(kGold, 0.9, [&](double x, double y) { return std::hypot(x - ox, y - oy) - 12; });
    } else if (name == "左右分隔条_bg") {
        f.GradientH({70, 40, 24}, {120, 76, 44});
        f.Fill(0, 0, 1, f.H(), kGoldDark), f.Fill(f.W() - 1, 0, f.W(), f.H(), {40, 22, 14});
    } else if (Has(name, "箭头")) {
        f.RoundRect(0.5, 0.5, f.W() - 0.5, f.H() - 0.5, 2.5, k == 1 ? kGold : kGoldDark);
        const bool pointsRight = Has(name, "右");
        const double cy = f.H() / 2.0;
        f.Shape(kCream, 1, [&](double x, double y) {
            const double tip = pointsRight ? f.W() - 1.0 : 1.0, back = pointsRight ? 1.0 : f.W() - 1.0;
            // Runs from 0 at the back to 1 at the tip in either direction, as both differences
            // change sign together. Halfway along, the arrow reaches 3 pixels above and below the
            // middle; the added 10 keeps pixels beyond the ends uncovered.
            const double along = (x - back) / (tip - back);
            return std::abs(y - cy) - 6 * (1 - along) + (along < 0 || along > 1 ? 10 : 0);
        });
    } else if (name == "bit_SureQuit") {
        CentredText(renderer, f, 16, 700, {120, 20, 16}, "确定要离开游戏吗？");
    } else if (name == "系统通知框模板") {
        f.Fill(0, 0, f.W(), f.H(), {120, 34, 26});
        f.Fill(0, 0, f.W(), 20, kLacquerTop);
        f.Border(kGoldDark);
        // Must stay the last step: it replaces painted pixels with fully transparent ones.
        f.Fill(10, 20, f.W() - 10, f.H() - 8, {}, 0);
    } else if (Has(name, "翻页")) {
        // The face picker's page buttons: a bevelled button with a triangle
        // pointing back or forward.
        ButtonFace(f, k, 5);
        const bool isForward = Has(name, "向后");
        const double cx = f.W() / 2.0 + (k == 2 ? 0.5 : 0), cy = f.H() / 2.0 + (k == 2 ? 0.5 : 0);
        // The triangle is half the button's height in both directions: 24 rows give a half of 6,
        // so 12 pixels long and 12 high at the back.
        const double half = f.H() / 4.0, back = isForward ? cx - half : cx + half, tip = isForward ? cx + half : cx - half;
        f.Shape(k == 3 ? Rgb{170, 164, 156} : kCream, 1, [&](double x, double y) {
            const double along = (x - back) / (tip - back);  // 0 at the back, 1 at the tip
            return std::abs(y - cy) - half * (1 - along) + (along < 0 || along > 1 ? 10 : 0);
        });
    } else if (Has(name, "zxfs")) {
        DrawFace(f, k, true);
    } else if (Has(name, "zxf")) {
        DrawFace(f, k, false);
    } else if (Has(name, "Character")) {
        f.GradientV({210, 196, 170}, {150, 130, 100});
        // The figure scales with the width: at 80 pixels u is 10, so the head has a radius of 16
        // and the shoulders are 52 wide, starting 20 below the head's centre.
        const double cx = f.W() / 2.0, u = f.W() / 8.0;
        f.Disc(cx, f.H() * 0.3, 1.6 * u, kInk, 0.8);
        f.RoundRect(cx - 2.6 * u, f.H() * 0.3 + 2 * u, cx + 2.6 * u, f.H() - 1, 2 * u, kInk, 0.8);
    } else if (!DrawGameTable(renderer, f, name, k)) {
        DrawPanel(f);
        (void)n;
    }
}

}  // namespace

Picture Painter::Draw(Look look, const std::string& gbkName, int width, int frameHeight, int frames) {
    Picture picture;
    picture.width = width;
    picture.height = frameHeight * frames;
    // Zeroed pixels are fully transparent, so whatever a look leaves unpainted stays clear.
    picture.pixels.assign(size_t(width) * picture.height * 4, 0);
    for (int k = 0; k < frames; ++k) {
        // Each Frame begins where the one above ends: for cells of 20 x 10, frame 2 starts at byte
        // 1600. Its clipping keeps its shapes out of the neighbours. The pixel vector must not be
        // resized while a Frame points into it.
        Frame frame(picture.pixels.data() + 4 * size_t(width) * frameHeight * k, width, frameHeight);
        if (look == Look::Plain) {
            DrawPlain(*text_, frame, gbkName, k, frames);
        } else {
            DrawTable(*text_, frame, gbkName, k, frames);
        }
    }
    return picture;
}

}  // namespace skingen
