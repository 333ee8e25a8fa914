// What the framework benchmarks share: the executable directory in a
// temporary folder with OpenAL Soft's null backend, and the allocation
// counters of the measured frames (frame times: FrameTimes.h).
// Include it in exactly one source file of a benchmark binary (it brings
// HeapCounter.h).

#pragma once

#include "HeapCounter.h"
#include "PAL_Process.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace KivoBenchmark {

// The executable directory in a temporary folder `name` and the null sound
// backend (unless the environment names a configuration) for the life of a
// benchmark.
class Surroundings {
public:
    // The null backend is set when the environment names no configuration,
    // or always with `pinNullBackend`.
    explicit Surroundings(const char* name, bool pinNullBackend = false)
        : folder_((std::filesystem::temp_directory_path() / name).string()) {
        std::filesystem::create_directories(folder_);
        PAL::SetExecutableDirectoryForTesting(folder_.c_str());
        if (pinNullBackend || !std::getenv("ALSOFT_CONF")) {
            const std::string conf = folder_ + "/null.conf";
            if (std::FILE* file = std::fopen(conf.c_str(), "w")) {
                std::fputs("[general]\ndrivers=null\n", file);
                std::fclose(file);
            }
            setenv("ALSOFT_CONF", conf.c_str(), 1);
        }
        setenv("ENGINE_FORCE_WINDOWED", "1", 0);
    }
    ~Surroundings() {
        PAL::SetExecutableDirectoryForTesting(nullptr);
        std::filesystem::remove_all(folder_);
    }
    Surroundings(const Surroundings&) = delete;
    Surroundings& operator=(const Surroundings&) = delete;

    const std::string& Folder() const { return folder_; }

private:
    std::string folder_;
};

// Counts the allocations of the frames run between Begin and End; Report
// gives them per frame: malloc, calloc and realloc (all, the engine's, the
// driver's) and the memory pool's chunks added.
class Allocations {
public:
    Allocations() {
        HeapCounter::g_allocations = 0;
        HeapCounter::g_engineAllocations = 0;
        HeapCounter::g_driverAllocations = 0;
        chunksBefore_ = HeapCounter::PoolChunks();
    }
    static void Begin() { HeapCounter::g_counting = true; }
    static void End() { HeapCounter::g_counting = false; }
    void Report(benchmark::State& state, double frames) const {
        state.counters["allocs_per_frame"] = static_cast<double>(HeapCounter::g_allocations.load()) / frames;
        state.counters["engine_allocs_per_frame"] =
            static_cast<double>(HeapCounter::g_engineAllocations.load()) / frames;
        state.counters["driver_allocs_per_frame"] =
            static_cast<double>(HeapCounter::g_driverAllocations.load()) / frames;
        state.counters["pool_chunks_added"] = static_cast<double>(HeapCounter::PoolChunks() - chunksBefore_);
    }

private:
    std::size_t chunksBefore_ = 0;
};

}  // namespace KivoBenchmark
