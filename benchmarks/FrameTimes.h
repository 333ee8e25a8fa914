// Per-frame times of a benchmark loop, in microseconds, and the counters
// they report: the mean and the 99th percentile.

#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

class FrameTimes {
public:
    explicit FrameTimes(std::size_t frames) { times_.reserve(frames); }

    // Times one call of `frame` (reserve enough frames: recording allocates
    // nothing then).
    template <typename F>
    void Time(F&& frame) {
        const auto start = std::chrono::steady_clock::now();
        frame();
        const auto end = std::chrono::steady_clock::now();
        times_.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }

    double Count() const { return static_cast<double>(times_.size()); }

    // Sets <prefix>_mean_us and <prefix>_p99_us.
    void Report(benchmark::State& state, const std::string& prefix) {
        if (times_.empty()) return;
        double total = 0;
        for (const double t : times_) total += t;
        std::sort(times_.begin(), times_.end());
        const std::size_t p99 = std::min(times_.size() - 1, static_cast<std::size_t>(0.99 * Count()));
        state.counters[prefix + "_mean_us"] = total / Count();
        state.counters[prefix + "_p99_us"] = times_[p99];
    }

private:
    std::vector<double> times_;
};
