// Chat lines beside Pango: 1,000 lines of other users' chat (escaped names,
// 30-60 GBK bytes of text, a face every third line) appended through
// CChatBox::AppendLine into the side panel's chat view already holding
// 1,000 lines, in the lab's headless client (null backend, plain stand-in
// skin, glyph cache warm). The peer parses the same lines as Pango markup
// (converted before timing; a face becomes one object-replacement
// character) with pango_parse_markup and measures each in a PangoLayout of
// the view's text width and font size (pango_layout_get_pixel_size). Every
// chat notification runs this path; interleaved bursts give the ratio on a
// loaded machine.
//
// Also one engine turn (5 ms of the manual clock: timers, animations and a
// composed frame) with 500 looping faces in the view's history, against the
// 5 ms the turn may take.
#include <benchmark/benchmark.h>
#include <glib.h>
#include <pango/pango.h>
#include <pango/pangoft2.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/Interleaved.h"
#include "bench/KplBench.h"
#include "frame/ui/ChatBox.h"
#include "frame/ui/FaceCodeTable.h"
#include "frame/ui/MarkupEscape.h"
#include "frame/ui/RichNoticeView.h"
#include "platform/Gbk.h"
#include "tests/frame/tools/FrameSession.h"

namespace {

constexpr int kLines = 1000;
constexpr int kFontSize = 12;
constexpr int kFacesInHistory = 500;
constexpr double kTurnMs = 5.0;

// Speakers' names with the characters the escape must quote, and the texts
// they say, cut to 30-60 bytes.
const char* const kNames[] = {"张三", "李四<管理员>", "王五#1", "赵六", "钱七>_<", "孙八"};
const char* const kWords[] = {"今天手气不错", "快点出牌吧", "这把稳了", "好牌", "哈哈", "再来一局", "厉害",
                              "不要走", "跟上", "ok", "66666", "主牌太少", "拖拉机来了"};

// One chat line in both forms: ours (the frame's markup) and Pango's.
struct Line {
    std::string ours;
    std::string pango;
};

std::string Utf8(const std::string& gbk) { return platform::GbkToUtf8(gbk); }

std::string PangoEscaped(const std::string& utf8) {
    gchar* escaped = g_markup_escape_text(utf8.c_str(), -1);
    std::string out(escaped);
    g_free(escaped);
    return out;
}

std::vector<Line> MakeLines() {
    std::vector<Line> lines;
    uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    for (int i = 0; i < kLines; ++i) {
        const std::string name = kNames[i % std::size(kNames)];
        const size_t length = 30 + next() % 31;
        std::string text;
        while (text.size() < length) text += kWords[next() % std::size(kWords)];
        // Cut on a character boundary: a lead byte never ends the text.
        size_t cut = 0;
        while (cut < text.size()) {
            const size_t step = static_cast<unsigned char>(text[cut]) >= 0x80 ? 2 : 1;
            if (cut + step > length) break;
            cut += step;
        }
        text.resize(cut);
        std::string face;
        if (i % 3 == 0) face = FaceCodeTable::Codes()[static_cast<size_t>(i) % FaceCodeTable::kCount];
        const size_t middle = text.size() / 2 - (text.size() / 2) % 2;
        const std::string before = text.substr(0, middle), after = text.substr(middle);
        Line line;
        line.ours = " <c=16711680>" + EscapeMarkup(name) + "说: <c=0>" + EscapeMarkup(before) + face +
                    EscapeMarkup(after) + "\r\n";
        line.pango = " <span foreground=\"#0000FF\">" + PangoEscaped(Utf8(name)) + Utf8("说: ") +
                     "</span><span foreground=\"#000000\">" + PangoEscaped(Utf8(before)) +
                     (face.empty() ? "" : "\xEF\xBF\xBC") + PangoEscaped(Utf8(after)) + "</span>\n";
        lines.push_back(std::move(line));
    }
    return lines;
}

const std::vector<Line>& Lines() {
    static const std::vector<Line> lines = MakeLines();
    return lines;
}

// The lab's client with the frame's side panel and its chat box.
class Chat {
public:
    Chat() {
        framelab::Options options;
        options.programDir = TRVK_PLAIN_SKIN_HOME;
        options.isNullBackend = true;
        options.isChatPanel = true;
        session_ = std::make_unique<framelab::Session>(options);
        std::string error;
        isReady_ = session_->Start(error);
        if (!isReady_) return;
        box_ = dynamic_cast<CChatBox*>(session_->Frame()->FindObjectByName("ChatBox"));
    }
    bool IsReady() const { return isReady_ && box_ != nullptr && box_->GetView() != nullptr; }
    // The view back to 1,000 lines of history (untimed).
    void Refill() {
        box_->ClearView();
        // The cleared faces go at the next turn, as between two notifications.
        Turn();
        for (const Line& line : Lines()) box_->AppendLine(line.ours);
    }
    void AppendAll() {
        for (const Line& line : Lines()) box_->AppendLine(line.ours);
        benchmark::ClobberMemory();
    }
    // Lines with a face each until the history holds `faces` of them.
    void FillFaces(int faces) {
        box_->ClearView();
        Turn();
        for (int i = 0; i < faces; ++i)
            box_->AppendLine(std::string("<c=0>") + FaceCodeTable::Codes()[static_cast<size_t>(i) % FaceCodeTable::kCount] +
                             "\r\n");
    }
    void Turn() { session_->Wait(static_cast<uint32_t>(kTurnMs)); }
    // The view's text width, as the chat box lays it out.
    int TextWidth() const {
        Rect r;
        box_->GetRect(&r);
        return std::max(1, r.right - r.left - 12);
    }

private:
    std::unique_ptr<framelab::Session> session_;
    bool isReady_ = false;
    CChatBox* box_ = nullptr;
};

Chat& TheChat() {
    static Chat chat;
    return chat;
}

// Pango over FreeType, no surface: parse and measure each line.
class PangoLines {
public:
    explicit PangoLines(int width) {
        fontMap_ = pango_ft2_font_map_new();
        context_ = fontMap_ != nullptr ? pango_font_map_create_context(fontMap_) : nullptr;
        if (context_ == nullptr) return;
        layout_ = pango_layout_new(context_);
        PangoFontDescription* font = pango_font_description_new();
        pango_font_description_set_family(font, "Sans");
        pango_font_description_set_size(font, kFontSize * PANGO_SCALE);
        pango_layout_set_font_description(layout_, font);
        pango_font_description_free(font);
        pango_layout_set_width(layout_, width * PANGO_SCALE);
        pango_layout_set_wrap(layout_, PANGO_WRAP_WORD_CHAR);
    }
    ~PangoLines() {
        if (layout_ != nullptr) g_object_unref(layout_);
        if (context_ != nullptr) g_object_unref(context_);
        if (fontMap_ != nullptr) g_object_unref(fontMap_);
    }
    PangoLines(const PangoLines&) = delete;
    PangoLines& operator=(const PangoLines&) = delete;
    bool IsReady() const { return layout_ != nullptr; }

    // False when a line does not parse (the benchmark then stops).
    bool MeasureAll() {
        int height = 0;
        for (const Line& line : Lines()) {
            PangoAttrList* attributes = nullptr;
            char* text = nullptr;
            GError* error = nullptr;
            if (!pango_parse_markup(line.pango.c_str(), -1, 0, &attributes, &text, nullptr, &error)) {
                if (error != nullptr) {
                    std::fprintf(stderr, "pango: %s\n", error->message);
                    g_error_free(error);
                }
                return false;
            }
            pango_layout_set_text(layout_, text, -1);
            pango_layout_set_attributes(layout_, attributes);
            int w = 0, h = 0;
            pango_layout_get_pixel_size(layout_, &w, &h);
            height += h;
            pango_attr_list_unref(attributes);
            g_free(text);
        }
        benchmark::DoNotOptimize(height);
        return true;
    }

private:
    PangoFontMap* fontMap_ = nullptr;
    PangoContext* context_ = nullptr;
    PangoLayout* layout_ = nullptr;
};

std::unique_ptr<PangoLines> ThePeer(benchmark::State& state) {
    Chat& chat = TheChat();
    if (!chat.IsReady()) {
        state.SkipWithError("the lab's client did not start");
        return nullptr;
    }
    auto peer = std::make_unique<PangoLines>(chat.TextWidth());
    if (!peer->IsReady() || !peer->MeasureAll()) {
        state.SkipWithError("Pango could not lay out the lines");
        return nullptr;
    }
    return peer;
}

void Report(benchmark::State& state) { state.counters["lines"] = kLines; }

void BM_AppendLines(benchmark::State& state) {
    Chat& chat = TheChat();
    if (!chat.IsReady()) {
        state.SkipWithError("the lab's client did not start");
        return;
    }
    chat.Refill();
    chat.AppendAll();  // warms the glyph cache
    for (auto _ : state) {
        state.PauseTiming();
        chat.Refill();
        state.ResumeTiming();
        chat.AppendAll();
    }
    Report(state);
}
BENCHMARK(BM_AppendLines)->Unit(benchmark::kMillisecond);

void BM_AppendLinesPango(benchmark::State& state) {
    const std::unique_ptr<PangoLines> peer = ThePeer(state);
    if (peer == nullptr) return;
    for (auto _ : state) peer->MeasureAll();
    Report(state);
}
BENCHMARK(BM_AppendLinesPango)->Unit(benchmark::kMillisecond);

void BM_AppendLinesInterleaved(benchmark::State& state) {
    const std::unique_ptr<PangoLines> peer = ThePeer(state);
    if (peer == nullptr) return;
    Chat& chat = TheChat();
    bench::RunInterleaved(state, bench::Side{[&] { chat.AppendAll(); }, [&] { chat.Refill(); }},
                          bench::Side{[&] { peer->MeasureAll(); }}, 1);
}
BENCHMARK(BM_AppendLinesInterleaved)->Unit(benchmark::kMillisecond);

void BM_TurnWithFaces(benchmark::State& state) {
    Chat& chat = TheChat();
    if (!chat.IsReady()) {
        state.SkipWithError("the lab's client did not start");
        return;
    }
    chat.FillFaces(kFacesInHistory);
    chat.Turn();
    for (auto _ : state) chat.Turn();
    state.counters["faces"] = kFacesInHistory;
}
BENCHMARK(BM_TurnWithFaces)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return kpl_bench::RunAndReport(argc, argv, [](const kpl_bench::MedianReporter& r) {
        const double ours = r.Ns("BM_AppendLines/");
        const double peer = r.Ns("BM_AppendLinesPango/");
        if (ours > 0 && peer > 0)
            std::printf("chat lines: ours %.1f us a line, Pango %.1f us a line, %.2fx (Pango time / our time; above 1 "
                        "is faster; target at least 1 and under 50 us)\n",
                        ours / 1e3 / kLines, peer / 1e3 / kLines, peer / ours);
        const double turn = r.Ns("BM_TurnWithFaces/");
        if (turn > 0)
            std::printf("one engine turn with %d faces in the history: %.3f ms, %.0f%% of the %.0f ms limit\n",
                        kFacesInHistory, turn / 1e6, 100.0 * turn / 1e6 / kTurnMs, kTurnMs);
        r.Interleaved().Print("Pango time / our time per burst, above 1 is faster");
    });
}
