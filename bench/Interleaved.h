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

// Nanoseconds of `units` timed runs of one side; each run's own time is
// appended to `each` when given.
inline double Burst(const Side& side, int units, void (*runner)(const std::function<void()>&),
                    std::vector<double>* each = nullptr) {
    double ns = 0;
    for (int i = 0; i < units; ++i) {
        if (side.prepare) side.prepare();
        const auto t0 = std::chrono::steady_clock::now();
        runner(side.run);
        const auto t1 = std::chrono::steady_clock::now();
        const double unitNs = std::chrono::duration<double, std::nano>(t1 - t0).count();
        ns += unitNs;
        if (each != nullptr) each->push_back(unitNs);
    }
    return ns;
}

// Sorts values and returns their median.
inline double Median(std::vector<double>& values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Sorts values and returns the one at quantile q (0 to 1).
inline double Quantile(std::vector<double>& values, double q) {
    std::sort(values.begin(), values.end());
    const auto at = static_cast<size_t>(q * static_cast<double>(values.size()));
    return values[std::min(values.size() - 1, at)];
}

}  // namespace detail

// Runs `units` units of each side per iteration, after one untimed run of
// each (one-time work, such as filling a cache, stays out of the figures),
// and reports, as counters, the median per-burst ratio ("ratio") with its
// lowest and highest ("ratio_lo", "ratio_hi") and each side's median burst
// time per unit in microseconds ("ours_us", "peer_us").
//
// A tail quantile above 0 (0.99, say) also keeps every unit's own time and
// reports that quantile of single units over the whole run for each side
// ("ours_tail_us", "peer_tail_us") and their ratio in the same sense
// ("tail_ratio"), with the quantile itself ("tail_q"). Unlike the burst
// ratios, the tail ratio compares the two sides' whole runs: where single
// units (round trips, say) wait on the scheduler, their tail is what a caller
// sees, and a load that comes and goes weighs on it.
inline void RunInterleaved(benchmark::State& state, const Side& ours, const Side& peer, int units,
                           RatioOf ratioOf = RatioOf::PeerOverOurs, double tailQuantile = 0) {
    for (const Side* side : {&ours, &peer}) {
        if (side->prepare) side->prepare();
        side->run();
    }
    std::vector<double> ratios, oursTimes, peerTimes;
    std::vector<double> oursUnits, peerUnits;
    std::vector<double>* oursEach = tailQuantile > 0 ? &oursUnits : nullptr;
    std::vector<double>* peerEach = tailQuantile > 0 ? &peerUnits : nullptr;
    bool oursFirst = true;
    for (auto _ : state) {
        double o, p;
        if (oursFirst) {
            o = detail::Burst(ours, units, OursRun, oursEach);
            p = detail::Burst(peer, units, PeerRun, peerEach);
        } else {
            p = detail::Burst(peer, units, PeerRun, peerEach);
            o = detail::Burst(ours, units, OursRun, oursEach);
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
    if (oursUnits.empty() || peerUnits.empty()) return;
    const double oursTail = detail::Quantile(oursUnits, tailQuantile);
    const double peerTail = detail::Quantile(peerUnits, tailQuantile);
    if (oursTail <= 0 || peerTail <= 0) return;
    state.counters["tail_q"] = tailQuantile;
    state.counters["tail_ratio"] = ratioOf == RatioOf::PeerOverOurs ? peerTail / oursTail : oursTail / peerTail;
    state.counters["ours_tail_us"] = oursTail / 1e3;
    state.counters["peer_tail_us"] = peerTail / 1e3;
}

// Collects the interleaved runs a reporter sees and prints one line each.
class InterleavedSummary {
public:
    void Collect(const std::vector<benchmark::BenchmarkReporter::Run>& runs) {
        for (const auto& run : runs) {
            if (run.run_type != benchmark::BenchmarkReporter::Run::RT_Iteration || run.error_occurred) continue;
            const auto ratio = run.counters.find("ratio");
            if (ratio == run.counters.end()) continue;
            Line line;
            line.name = run.benchmark_name();
            line.median = ratio->second.value;
            line.lo = run.counters.at("ratio_lo").value;
            line.hi = run.counters.at("ratio_hi").value;
            line.oursUs = run.counters.at("ours_us").value;
            line.peerUs = run.counters.at("peer_us").value;
            line.bursts = run.iterations;
            const auto tail = run.counters.find("tail_ratio");
            if (tail != run.counters.end()) {
                line.tailQ = run.counters.at("tail_q").value;
                line.tailRatio = tail->second.value;
                line.oursTailUs = run.counters.at("ours_tail_us").value;
                line.peerTailUs = run.counters.at("peer_tail_us").value;
            }
            lines_.push_back(line);
        }
    }

    // "<name>: median <r>x (range <lo>-<hi>, <n> bursts), ours <t> us, peer <t> us"
    // (the times are each side's median burst), then, for a run with a tail
    // quantile, ", p<q> <r>x (ours <t> us, peer <t> us)" of single units
    void Print(const char* ratioMeaning) const {
        for (const Line& l : lines_) {
            std::printf("%s: median %.2fx (range %.2f-%.2f, %lld bursts), ours %.1f us, peer %.1f us", l.name.c_str(),
                        l.median, l.lo, l.hi, static_cast<long long>(l.bursts), l.oursUs, l.peerUs);
            if (l.tailRatio > 0)
                std::printf(", p%g %.2fx (ours %.1f us, peer %.1f us)", l.tailQ * 100, l.tailRatio, l.oursTailUs,
                            l.peerTailUs);
            std::printf("; %s\n", ratioMeaning);
        }
    }

private:
    struct Line {
        std::string name;
        double median = 0, lo = 0, hi = 0, oursUs = 0, peerUs = 0;
        benchmark::IterationCount bursts = 0;
        double tailQ = 0, tailRatio = 0, oursTailUs = 0, peerTailUs = 0;
    };
    std::vector<Line> lines_;
};

}  // namespace bench
