#pragma once
// Runs the registered benchmarks, keeps each one's median real time (the
// single run's time without repetitions), then lets the program print its
// ratios to the peer from those same measurements.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include "bench/Interleaved.h"

namespace kpl_bench {

class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        interleaved_.Collect(runs);
        for (const Run& r : runs) {
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            const bool single = r.run_type == Run::RT_Iteration && r.repetitions <= 1;
            if (!median && !single) continue;
            ns_[r.run_name.function_name + "/" + r.run_name.args] = r.GetAdjustedRealTime() * Scale(r.time_unit);
        }
    }

    // Nanoseconds per iteration of "BM_Name/arg", or 0 when it did not run.
    double Ns(const std::string& name) const {
        auto it = ns_.find(name);
        return it == ns_.end() ? 0 : it->second;
    }
    // The runs of bench::RunInterleaved seen so far.
    const bench::InterleavedSummary& Interleaved() const { return interleaved_; }

private:
    static double Scale(benchmark::TimeUnit unit) {
        switch (unit) {
            case benchmark::kNanosecond: return 1;
            case benchmark::kMicrosecond: return 1e3;
            case benchmark::kMillisecond: return 1e6;
            case benchmark::kSecond: return 1e9;
        }
        return 1;
    }
    std::map<std::string, double> ns_;
    bench::InterleavedSummary interleaved_;
};

inline int RunAndReport(int argc, char** argv, const std::function<void(const MedianReporter&)>& ratios) {
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("\n");
    ratios(reporter);
    return 0;
}

// MB/s for bytes processed in ns.
inline double MBps(double bytes, double ns) { return ns > 0 ? bytes * 1e3 / ns : 0; }

}  // namespace kpl_bench
