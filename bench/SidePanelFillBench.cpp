// The side panel's refills beside SDL2_ttf: CUserListBar::FillRows with 72
// users (8 chairs and 64 look-on slots) and CAdvertBar::DrawScoreTab with 31
// columns, both run by the real bars in the lab's headless client (null
// backend, plain stand-in skin) with the glyph cache warm. The peer draws the
// same cell texts with TTF_RenderUTF8_Blended (same font file and size, the
// texts converted to UTF-8 before timing) and blits them, with one row image
// per row (SDL_BlitSurface), onto a surface of the same size.
//
// Both run on every user or result notification; interleaved bursts give the
// ratio on a loaded machine.
#include <SDL.h>
#include <SDL_ttf.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/Interleaved.h"
#include "bench/KplBench.h"
#include "engine/CanvasObject.h"
#include "frame/GameApp.h"
#include "frame/ui/AdvertBar.h"
#include "frame/ui/UserList.h"
#include "platform/Font.h"
#include "platform/Gbk.h"
#include "tests/frame/tools/FrameSession.h"

namespace {

constexpr int kFontSize = 12;

// The lab's client with a full table: 8 chairs and 64 watchers, 30 rounds.
class Table {
public:
    // Order matters here: the session must be running before its CGameApp is filled, and the rows
    // and rounds are in place before the bars are made and placed. A failed Start returns early
    // with users_ and advert_ still null, so IsReady() is false and the benchmarks skip.
    Table() {
        framelab::Options options;
        options.programDir = TRVK_PLAIN_SKIN_HOME;
        options.isNullBackend = true;
        session_ = std::make_unique<framelab::Session>(options);
        std::string error;
        isReady_ = session_->Start(error);
        if (!isReady_) return;
        CGameApp& app = session_->Application();
        // Chairs take ids from 2000 and watchers from 3000, so every user has an id and name of
        // its own. Watchers are spread over the chairs by slot % 8: slot 13 becomes user 3013,
        // watching chair 5.
        for (int chair = 0; chair < CGameApp::kChairSlots; ++chair)
            Fill(app.ChairUser(chair), 2000 + chair, chair, "玩家", 0);
        for (int slot = 0; slot < CGameApp::kLookOnSlots; ++slot)
            Fill(app.LookOnUser(slot), 3000 + slot, slot % 8, "看客", 1);
        // Round 3 adds 3, -3, 6, -6, so each round sums to zero; the last four of the eight values
        // stay 0.
        for (int round = 1; round <= 30; ++round) {
            const int32_t values[8] = {round, -round, 2 * round, -2 * round};
            app.AddRoundResult(values);
        }
        PanelObject* side = session_->Frame()->GetSubSystem();
        // The side panel takes the unique_ptr, and users_ keeps only a plain pointer to the bar,
        // as advert_ does below.
        users_ = side->AddObject(std::make_unique<CUserListBar>());
        for (const UserListColumn& c : DefaultUserListColumns(false)) users_->AddColumnEntry(c);
        users_->Create();
        const Rect usersPlace{994, 192, 1276, 376};
        users_->SetRect(&usersPlace);
        advert_ = side->AddObject(std::make_unique<CAdvertBar>());
        const Rect advertPlace{994, 25, 1276, 192};
        advert_->SetRect(&advertPlace);
    }
    // The block is checked too, because FillRows and the peer's builder go through GetBlock()
    // without a test of their own.
    bool IsReady() const { return isReady_ && users_ != nullptr && advert_ != nullptr && users_->GetBlock() != nullptr; }
    // Passing the canvas's pixel pointer to DoNotOptimize keeps the result in use, so the drawing
    // counts as needed work.
    void FillRows() {
        users_->FillRows();
        benchmark::DoNotOptimize(users_->GetBlock()->GetCanvas()->GetPixelBuffer());
    }
    void DrawScoreTab() {
        advert_->DrawScoreTab();
        benchmark::DoNotOptimize(advert_->GetScoreCanvas()->GetPixelBuffer());
    }
    // Both accessors dereference plain pointers, so call them only once IsReady() has returned
    // true.
    CUserListBar& Users() { return *users_; }
    CAdvertBar& Advert() { return *advert_; }

private:
    // The record is reset first, so fields not named here are value-initialised. Score and silver
    // come from the id to give each row its own numbers: id 2003 has score 14021 and silver 26039.
    static void Fill(UserRecord& user, int id, int chair, const char* name, int isLookOn) {
        user = UserRecord{};
        user.userId = id;
        CopyTextField(user.userName, sizeof user.userName, std::string(name) + std::to_string(id));
        CopyTextField(user.levelTitle, sizeof user.levelTitle, "高手");
        user.chairNo = chair;
        user.isLookOn = isLookOn;
        user.score = id * 7;
        user.silver = id * 13;
    }

    std::unique_ptr<framelab::Session> session_;
    bool isReady_ = false;
    CUserListBar* users_ = nullptr;
    CAdvertBar* advert_ = nullptr;
};

// The client starts on the first call and is then shared by every benchmark and by the closing
// report, so the start-up cost is paid once and all of them draw the same data.
Table& TheTable() {
    static Table table;
    return table;
}

// One text of the peer: where it goes on the surface.
struct PeerText {
    // Already converted, so the timed Draw pays for rendering and blitting but not for the change
    // of encoding.
    std::string utf8;
    int x = 0;
    int y = 0;
};

// SDL2_ttf drawing the same texts and row images onto a surface as large as
// our canvas.
class PeerPage {
public:
    // Nothing throws on failure here: a step that fails leaves its pointer null for IsReady() to
    // find. Width and height are those of our own canvas or layout, so both sides cover the same
    // area.
    PeerPage(int width, int height, std::vector<PeerText> texts, int rows, int rowHeight)
        : texts_(std::move(texts)), rows_(rows), rowHeight_(rowHeight) {
        isReady_ = TTF_Init() == 0;
        const platform::FontFile file =
            platform::MatchFont("宋体", 400, false).value_or(platform::FontFile{"", 0});
        // The index picks the face inside a font collection, where one file holds several.
        font_ = isReady_ ? TTF_OpenFontIndex(file.path.c_str(), kFontSize, file.index) : nullptr;
        target_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
        // At least one pixel high, even when the row height is 0.
        rowImage_ = SDL_CreateRGBSurfaceWithFormat(0, width, std::max(rowHeight, 1), 32, SDL_PIXELFORMAT_ARGB8888);
        // The alpha is FF, so blitting this image with blending still covers the texts left by the
        // previous Draw.
        if (rowImage_ != nullptr) SDL_FillRect(rowImage_, nullptr, 0xFF203040);
    }
    // The font has to be closed before TTF_Quit shuts the library down. TTF_Quit runs only if this
    // object's TTF_Init succeeded, which keeps the library's init count balanced; SDL_FreeSurface
    // accepts null.
    ~PeerPage() {
        if (font_ != nullptr) TTF_CloseFont(font_);
        SDL_FreeSurface(rowImage_);
        SDL_FreeSurface(target_);
        if (isReady_) TTF_Quit();
    }
    // A copy would free the same font and surfaces twice.
    PeerPage(const PeerPage&) = delete;
    PeerPage& operator=(const PeerPage&) = delete;
    bool IsReady() const { return font_ != nullptr && target_ != nullptr && rowImage_ != nullptr; }

    // Row images go down first and the texts over them. Each text is rendered to a new surface,
    // blitted and freed on every call, so that cost is part of the peer's time. IsReady() must be
    // true before the first call.
    void Draw() {
        for (int row = 0; row < rows_; ++row) {
            // Made anew for each row because SDL_BlitSurface writes the clipped rectangle back
            // into it.
            SDL_Rect at{0, row * rowHeight_, rowImage_->w, rowImage_->h};
            SDL_BlitSurface(rowImage_, nullptr, target_, &at);
        }
        const SDL_Color colour{255, 255, 255, 255};
        for (const PeerText& text : texts_) {
            if (text.utf8.empty()) continue;
            SDL_Surface* line = TTF_RenderUTF8_Blended(font_, text.utf8.c_str(), colour);
            if (line == nullptr) continue;
            SDL_Rect at{text.x, text.y, line->w, line->h};
            SDL_BlitSurface(line, nullptr, target_, &at);
            SDL_FreeSurface(line);
        }
        benchmark::DoNotOptimize(target_->pixels);
        benchmark::ClobberMemory();
    }
    // Counts empty texts as well, though Draw passes over them.
    size_t TextCount() const { return texts_.size(); }

private:
    std::vector<PeerText> texts_;
    int rows_;
    int rowHeight_;
    bool isReady_ = false;
    TTF_Font* font_ = nullptr;
    SDL_Surface* target_ = nullptr;
    SDL_Surface* rowImage_ = nullptr;
};

// The user list's cell texts as the block draws them.
std::unique_ptr<PeerPage> UserListPeer(Table& table) {
    CUserListBlock& block = *table.Users().GetBlock();
    std::vector<PeerText> texts;
    for (int row = 0; row < block.GetRowCount(); ++row) {
        const UserRecord& user = block.GetRow(row).user;
        // x is the left edge of the current column. A text starts 4 pixels inside it, or 34 in the
        // name column; with a first column 50 wide, an ordinary second column's text starts at 54.
        int x = 0;
        for (const UserListColumn& column : table.Users().GetColumns()) {
            const std::string text = UserListCellText(*GetGameApp(), user, column.id);
            texts.push_back({platform::GbkToUtf8(text), x + (column.id == kColumnName ? 34 : 4),
                             row * block.GetRowHeight() + 12});
            x += column.width;
        }
    }
    // The page takes its size from the canvas, which WarmPeer has had drawn before it calls this
    // function.
    CanvasObject* canvas = block.GetCanvas();
    return std::make_unique<PeerPage>(canvas->GetImageWidth(), canvas->GetImageHeight(), std::move(texts),
                                      block.GetRowCount(), block.GetRowHeight());
}

// The score table's texts as DrawScoreTab lays them out.
std::unique_ptr<PeerPage> ScoreTablePeer(Table& table) {
    // Read after DrawScoreTab has run, so the peer gets the positions of the page just drawn. One
    // row image 22 pixels high is blitted at the top.
    const ScoreTableLayout& layout = table.Advert().GetScoreLayout();
    std::vector<PeerText> texts;
    for (const ScoreTableText& t : layout.texts) texts.push_back({platform::GbkToUtf8(t.text), t.x, t.y});
    return std::make_unique<PeerPage>(layout.width, layout.height, std::move(texts), 1, 22);
}

// The drawing method is a template argument, so one body serves both bars.
template <void (Table::*Ours)()>
void BM_Ours(benchmark::State& state) {
    Table& table = TheTable();
    if (!table.IsReady()) {
        state.SkipWithError("the lab's client did not start");
        return;
    }
    (table.*Ours)();  // warms the glyph cache
    for (auto _ : state) (table.*Ours)();
}

// The table drawn once by ours, then the peer's page of the same texts,
// drawn once; null (the benchmark skipped) when either cannot run.
template <std::unique_ptr<PeerPage> (*MakePeer)(Table&), void (Table::*Ours)()>
std::unique_ptr<PeerPage> WarmPeer(benchmark::State& state) {
    Table& table = TheTable();
    if (!table.IsReady()) {
        state.SkipWithError("the lab's client did not start");
        return nullptr;
    }
    (table.*Ours)();
    // Our draw comes before this call because the peer is built from what that draw leaves behind.
    std::unique_ptr<PeerPage> peer = MakePeer(table);
    if (!peer->IsReady()) {
        state.SkipWithError("SDL2_ttf could not open the font");
        return nullptr;
    }
    // An untimed first draw, so SDL2_ttf also starts with its glyphs cached.
    peer->Draw();
    return peer;
}

// Ours is not timed here; it only prepares the table in WarmPeer. A null peer means the benchmark
// is already marked as skipped.
template <std::unique_ptr<PeerPage> (*MakePeer)(Table&), void (Table::*Ours)()>
void BM_Peer(benchmark::State& state) {
    const std::unique_ptr<PeerPage> peer = WarmPeer<MakePeer, Ours>(state);
    if (peer == nullptr) return;
    for (auto _ : state) peer->Draw();
    state.counters["texts"] = double(peer->TextCount());
}

template <std::unique_ptr<PeerPage> (*MakePeer)(Table&), void (Table::*Ours)()>
void BM_Interleaved(benchmark::State& state) {
    const std::unique_ptr<PeerPage> peer = WarmPeer<MakePeer, Ours>(state);
    if (peer == nullptr) return;
    Table& table = TheTable();
    // Ours is the first side and the peer the second; the summary in main prints the peer's time
    // over ours.
    bench::RunInterleaved(state, bench::Side{[&] { (table.*Ours)(); }}, bench::Side{[&] { peer->Draw(); }}, 1);
}

// The report in main builds its lookup keys from these names, adding "Ttf" for the peer, so a
// rename here must be made there too.
BENCHMARK(BM_Ours<&Table::FillRows>)->Name("BM_FillRows")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Peer<UserListPeer, &Table::FillRows>)->Name("BM_FillRowsTtf")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Interleaved<UserListPeer, &Table::FillRows>)->Name("BM_FillRowsInterleaved")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Ours<&Table::DrawScoreTab>)->Name("BM_ScoreTab")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Peer<ScoreTablePeer, &Table::DrawScoreTab>)->Name("BM_ScoreTabTtf")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Interleaved<ScoreTablePeer, &Table::DrawScoreTab>)
    ->Name("BM_ScoreTabInterleaved")
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return kpl_bench::RunAndReport(argc, argv, [](const kpl_bench::MedianReporter& r) {
        // IsReady() is asked before each count, since a client that did not start has no block or
        // layout to read; 0 is printed instead.
        std::printf("user list: %d rows; score table: %d columns, %zu rows\n",
                    TheTable().IsReady() ? TheTable().Users().GetBlock()->GetRowCount() : 0,
                    TheTable().IsReady() ? TheTable().Advert().GetScoreLayout().columns : 0,
                    size_t(4));
        for (const char* name : {"BM_FillRows", "BM_ScoreTab"}) {
            const double ours = r.Ns(std::string(name) + "/");
            const double peer = r.Ns(std::string(name) + "Ttf/");
            // Both times must be positive, which also rules out a division by zero. With ours at 2
            // ms and the peer at 5 ms the line ends in 2.50x.
            if (ours > 0 && peer > 0)
                std::printf("%s: ours %.3f ms, SDL2_ttf %.3f ms, %.2fx (SDL2_ttf time / our time; above 1 is faster)\n",
                            name, ours / 1e6, peer / 1e6, peer / ours);
        }
        r.Interleaved().Print("SDL2_ttf time / our time per burst, above 1 is faster");
    });
}
