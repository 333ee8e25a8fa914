#pragma once
// The surroundings of a framework benchmark that builds a Kivo::Game: the
// executable directory in a temporary folder of its own and OpenAL Soft's
// null backend, for the life of the object.

#include "PAL_Process.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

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

}  // namespace KivoBench
