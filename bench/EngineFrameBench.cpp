// One frame of the engine's bookkeeping: 1,000 registered objects, 100 of them
// moved, ObjectChanged for each, then the draw list built (and dropped: no
// paint module is loaded). Beside it, in the same run, the textbook peer: a
// std::multiset keyed by (layer, z, id) kept in order the same way, a pixman
// region holding the union of the changed areas, and the list of objects whose
// box meets that region.
//
// A second pair measures GameCore::Run over five modules while 10,000 posted
// messages wait for an id no module has, beside the same tick over an
// unordered_map of per-target std::deque buckets.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/KplBench.h"
#include "engine/GameCore.h"
#include "engine/Geometry.h"
#include "engine/ImageFrameSource.h"
#include "engine/ObjectModule.h"
#include "engine/SceneObject.h"
#include "platform/Clock.h"

namespace {

constexpr int kObjects = 1000;
constexpr int kMovedPerFrame = 100;

class SolidImage : public ImageFrameSource {
public:
    int HasNoPixels() const override { return 0; }
    int HitTestAt(int32_t, int32_t) const override { return 1; }
    int32_t GetWidth() const override { return 32; }
    int32_t GetHeight() const override { return 32; }
};

class DrawnObject : public SceneObject {
public:
    explicit DrawnObject(ImageFrameSource* image) : image_(image) {}
    ImageFrameSource* GetImageHandle() const override { return image_; }

private:
    ImageFrameSource* image_;
};

struct Placement {
    double x, y, w, h;
};

std::vector<Placement> Placements() {
    std::mt19937 gen(42);
    std::uniform_real_distribution<double> x(0, 800), y(0, 600), size(16, 64);
    std::vector<Placement> p(kObjects);
    for (auto& o : p) o = Placement{x(gen), y(gen), size(gen), size(gen)};
    return p;
}

// The same moves for both sides: object index and its delta, per frame.
struct Move {
    int index;
    double dx, dy;
};

std::vector<Move> FrameMoves(int frame) {
    std::vector<Move> moves(kMovedPerFrame);
    for (int i = 0; i < kMovedPerFrame; ++i) {
        const int index = (frame * 37 + i * 10) % kObjects;
        const double d = ((frame + i) % 2 == 0) ? 3.0 : -3.0;
        moves[i] = Move{index, d, -d};
    }
    return moves;
}

void BM_EngineFrame(benchmark::State& state) {
    platform::ManualClock clock;
    platform::ScopedClock installed(clock);
    GameCore core;
    auto objects = std::make_unique<ObjectModule>();
    ObjectModule* om = objects.get();
    core.LoadModule(std::move(objects), true, false);
    om->SetViewOrigin(400, 300);
    om->SetViewSize(800, 600);
    SolidImage image;
    std::vector<SceneObject*> all;
    for (const Placement& p : Placements()) {
        DrawnObject* o = om->Register(std::make_unique<DrawnObject>(&image), nullptr);
        o->SetSize(p.w, p.h);
        o->MoveTo(p.x, p.y);
        o->Show();
        o->Redraw();
        all.push_back(o);
    }
    om->BuildDrawList();
    int frame = 0;
    for (auto _ : state) {
        for (const Move& m : FrameMoves(frame++)) {
            all[m.index]->MoveBy(m.dx, m.dy);
            om->ObjectChanged(all[m.index]);
        }
        om->BuildDrawList();
    }
}

struct PeerObject {
    uint32_t layer;
    double z;
    uint32_t id;
    Placement p;
    std::multiset<std::tuple<uint32_t, double, uint32_t>>::iterator at;
};

pixman_box32_t Box(const Placement& p) {
    const int32_t left = static_cast<int32_t>(p.x - (static_cast<int32_t>(p.w) + 1) / 2);
    const int32_t top = static_cast<int32_t>(p.y - (static_cast<int32_t>(p.h) + 1) / 2);
    return pixman_box32_t{left, top, static_cast<int32_t>(left + p.w), static_cast<int32_t>(top + p.h)};
}

void BM_PeerFrame(benchmark::State& state) {
    std::vector<PeerObject> objects;
    std::multiset<std::tuple<uint32_t, double, uint32_t>> order;
    const std::vector<Placement> placements = Placements();
    for (int i = 0; i < kObjects; ++i) {
        PeerObject o{0, static_cast<double>(i + 1) - 10000.0, static_cast<uint32_t>(i + 1), placements[i], {}};
        o.at = order.insert({o.layer, o.z, o.id});
        objects.push_back(o);
    }
    std::vector<uint32_t> drawn;
    drawn.reserve(kObjects);
    int frame = 0;
    for (auto _ : state) {
        pixman_region32_t dirty;
        pixman_region32_init(&dirty);
        for (const Move& m : FrameMoves(frame++)) {
            PeerObject& o = objects[m.index];
            pixman_box32_t before = Box(o.p);
            o.p.x += m.dx;
            o.p.y += m.dy;
            pixman_box32_t after = Box(o.p);
            pixman_region32_union_rect(&dirty, &dirty, before.x1, before.y1, before.x2 - before.x1,
                                       before.y2 - before.y1);
            pixman_region32_union_rect(&dirty, &dirty, after.x1, after.y1, after.x2 - after.x1, after.y2 - after.y1);
            order.erase(o.at);
            o.at = order.insert({o.layer, o.z, o.id});
        }
        drawn.clear();
        for (const auto& key : order) {
            const PeerObject& o = objects[std::get<2>(key) - 1];
            pixman_box32_t box = Box(o.p);
            if (pixman_region32_contains_rectangle(&dirty, &box) != PIXMAN_REGION_OUT) drawn.push_back(o.id);
        }
        benchmark::DoNotOptimize(drawn.data());
        pixman_region32_fini(&dirty);
    }
}

// Five modules that only drain what they collect.
class DrainModule : public EngineModule {
public:
    explicit DrainModule(uint32_t id) : id_(id) { SetInterval(0); }
    int Init() override { return 1; }
    void Release() override {}
    void Update() override { DrainQueue(); }
    uint32_t GetId() const override { return id_; }
    const char* GetName() const override { return "Drain"; }
    int32_t OnMessage(uint32_t, uintptr_t, uintptr_t) override { return ZENTRIX_RETURN_OK; }

private:
    uint32_t id_;
};

void BM_CoreRun(benchmark::State& state) {
    platform::ManualClock clock;
    platform::ScopedClock installed(clock);
    GameCore core;
    for (uint32_t id = 1001; id <= 1005; ++id) core.LoadModule(std::make_unique<DrainModule>(id), true, false);
    for (int i = 0; i < 10000; ++i) core.PostMessage(4242, 1, static_cast<uintptr_t>(i));
    for (auto _ : state) {
        clock.AdvanceMs(5);
        core.PostMessage(1002, 7);
        core.Run();
    }
}

// The same tick (lock, engine time, each module collecting and running in
// load order, then the core's own messages) with the posted messages in an
// unordered_map of per-target deques, each module's queue a std::vector.
struct PeerCore {
    SystemEngineClock clock;
    std::unordered_map<uint32_t, std::deque<EngineMessage>> buckets;
    std::vector<std::unique_ptr<DrainModule>> modules;
    std::vector<std::vector<EngineMessage>> queues;
    std::recursive_mutex lock;

    void Post(const EngineMessage& m) { buckets[m.target].push_back(m); }

    // Kept out of line, like GameCore::Run, so that the two are measured alike.
    __attribute__((noinline)) void Run() {
        std::lock_guard<std::recursive_mutex> held(lock);
        const uint32_t now = clock.GetTime();
        for (size_t i = 0; i < modules.size(); ++i) {
            const auto it = buckets.find(modules[i]->GetId());
            if (it != buckets.end()) {
                for (const EngineMessage& m : it->second) queues[i].push_back(m);
                it->second.clear();
            }
            if (modules[i]->Run(now) != 0) {
                for (const EngineMessage& m : queues[i]) modules[i]->OnMessage(m.code, m.param1, m.param2);
                queues[i].clear();
            }
        }
        const auto zero = buckets.find(0);
        if (zero != buckets.end()) zero->second.clear();
    }
};

void BM_PeerRun(benchmark::State& state) {
    platform::ManualClock clock;
    platform::ScopedClock installed(clock);
    PeerCore peer;
    peer.queues.resize(5);
    for (uint32_t id = 1001; id <= 1005; ++id) {
        peer.modules.push_back(std::make_unique<DrainModule>(id));
        peer.modules.back()->Enable();
    }
    for (int i = 0; i < 10000; ++i) peer.Post(EngineMessage(4242, 1, static_cast<uintptr_t>(i)));
    for (auto _ : state) {
        clock.AdvanceMs(5);
        peer.Post(EngineMessage(1002, 7));
        peer.Run();
    }
}

BENCHMARK(BM_EngineFrame);
BENCHMARK(BM_PeerFrame);
BENCHMARK(BM_CoreRun);
BENCHMARK(BM_PeerRun);

}  // namespace

int main(int argc, char** argv) {
    return kpl_bench::RunAndReport(argc, argv, [](const kpl_bench::MedianReporter& r) {
        if (r.Ns("BM_EngineFrame/") > 0) {
            std::printf(
                "frame bookkeeping vs multiset + pixman region: %.2fx (peer time / our time; above 1 is faster)\n",
                r.Ns("BM_PeerFrame/") / r.Ns("BM_EngineFrame/"));
        }
        if (r.Ns("BM_CoreRun/") > 0) {
            std::printf(
                "GameCore::Run with 10,000 waiting vs deque buckets: %.2fx (peer time / our time; above 1 is faster)\n",
                r.Ns("BM_PeerRun/") / r.Ns("BM_CoreRun/"));
        }
    });
}
