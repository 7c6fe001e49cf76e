#pragma once
// Our code and its peer timed in alternating short bursts inside one
// benchmark, so that a change of load on a shared machine slows both alike.
// Each benchmark iteration is one burst of each (the side that goes first
// alternates); the figure is the median of the per-burst ratios, printed
// with their range.
//
// The timed work runs through OursRun and PeerRun, which are never inlined:
// scripts/bench-instructions.sh reads their inclusive instruction counts
// under callgrind (the untimed preparation stays outside them).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// How the per-burst ratio is formed.
enum class RatioOf {
    PeerOverOurs,  // the peer's time over ours: above 1, ours is faster
    OursOverPeer,  // our time over the peer's: a cost against a floor or budget
};

// One side: run is timed, prepare (optional) runs untimed before each run.
struct Side {
    explicit Side(std::function<void()> timed, std::function<void()> untimed = {})
        : run(std::move(timed)), prepare(std::move(untimed)) {}
    std::function<void()> run;
    std::function<void()> prepare;
};

[[gnu::noinline]] inline void OursRun(const std::function<void()>& run) { run(); }
[[gnu::noinline]] inline void PeerRun(const std::function<void()>& run) { run(); }

namespace detail {

// Nanoseconds of `units` timed runs of one side.
inline double Burst(const Side& side, int units, void (*runner)(const std::function<void()>&)) {
    double ns = 0;
    for (int i = 0; i < units; ++i) {
        if (side.prepare) side.prepare();
        const auto t0 = std::chrono::steady_clock::now();
        runner(side.run);
        const auto t1 = std::chrono::steady_clock::now();
        ns += std::chrono::duration<double, std::nano>(t1 - t0).count();
    }
    return ns;
}

// Sorts values and returns their median.
inline double Median(std::vector<double>& values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace detail

// Runs `units` units of each side per iteration, after one untimed run of
// each (one-time work, such as filling a cache, stays out of the figures),
// and reports, as counters, the median per-burst ratio ("ratio") with its
// lowest and highest ("ratio_lo", "ratio_hi") and each side's median burst
// time per unit in microseconds ("ours_us", "peer_us").
inline void RunInterleaved(benchmark::State& state, const Side& ours, const Side& peer, int units,
                           RatioOf ratioOf = RatioOf::PeerOverOurs) {
    for (const Side* side : {&ours, &peer}) {
        if (side->prepare) side->prepare();
        side->run();
    }
    std::vector<double> ratios, oursTimes, peerTimes;
    bool oursFirst = true;
    for (auto _ : state) {
        double o, p;
        if (oursFirst) {
            o = detail::Burst(ours, units, OursRun);
            p = detail::Burst(peer, units, PeerRun);
        } else {
            p = detail::Burst(peer, units, PeerRun);
            o = detail::Burst(ours, units, OursRun);
        }
        oursFirst = !oursFirst;
        oursTimes.push_back(o / units);
        peerTimes.push_back(p / units);
        if (o > 0 && p > 0) ratios.push_back(ratioOf == RatioOf::PeerOverOurs ? p / o : o / p);
    }
    if (ratios.empty()) return;
    state.counters["ratio"] = detail::Median(ratios);
    state.counters["ratio_lo"] = ratios.front();
    state.counters["ratio_hi"] = ratios.back();
    state.counters["ours_us"] = detail::Median(oursTimes) / 1e3;
    state.counters["peer_us"] = detail::Median(peerTimes) / 1e3;
}

// Collects the interleaved runs a reporter sees and prints one line each.
class InterleavedSummary {
public:
    void Collect(const std::vector<benchmark::BenchmarkReporter::Run>& runs) {
        for (const auto& run : runs) {
            if (run.run_type != benchmark::BenchmarkReporter::Run::RT_Iteration) continue;
            const auto ratio = run.counters.find("ratio");
            if (ratio == run.counters.end()) continue;
            lines_.push_back(Line{run.benchmark_name(), ratio->second.value, run.counters.at("ratio_lo").value,
                                  run.counters.at("ratio_hi").value, run.counters.at("ours_us").value,
                                  run.counters.at("peer_us").value, run.iterations});
        }
    }

    // "<name>: median <r>x (range <lo>-<hi>, <n> bursts), ours <t> us, peer <t> us"
    // (the times are each side's median burst)
    void Print(const char* ratioMeaning) const {
        for (const Line& l : lines_) {
            std::printf("%s: median %.2fx (range %.2f-%.2f, %lld bursts), ours %.1f us, peer %.1f us; %s\n",
                        l.name.c_str(), l.median, l.lo, l.hi, static_cast<long long>(l.bursts), l.oursUs, l.peerUs,
                        ratioMeaning);
        }
    }

private:
    struct Line {
        std::string name;
        double median, lo, hi, oursUs, peerUs;
        benchmark::IterationCount bursts;
    };
    std::vector<Line> lines_;
};

}  // namespace bench
