#pragma once
// The surroundings of a framework benchmark that builds a Kivo::Game: the
// executable directory in a temporary folder of its own and OpenAL Soft's
// null backend, for the life of the object.

#include "PAL_Process.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace KivoBench {

class Surroundings {
public:
    // `name`: the temporary folder. The null backend is set when the
    // environment names no configuration, or always with `pinNullBackend`.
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

// Sets the counters <what>_mean_us and <what>_p99_us from the times (in
// microseconds, sorted here) and answers their count.
inline double ReportTimes(benchmark::State& state, std::vector<double>& times, const std::string& what) {
    const double count = static_cast<double>(times.size());
    if (times.empty()) return 0.0;
    double total = 0;
    for (const double t : times) total += t;
    std::sort(times.begin(), times.end());
    const std::size_t p99 = std::min(times.size() - 1, static_cast<std::size_t>(0.99 * count));
    state.counters[what + "_mean_us"] = total / count;
    state.counters[what + "_p99_us"] = times[p99];
    return count;
}

}  // namespace KivoBench
