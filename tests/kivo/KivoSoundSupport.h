#pragma once
// Sound files for the framework tests: constant-amplitude tones written under
// the executable directory's resource folder, addressed by the engine paths
// the level content uses.

#include "Core_String.h"
#include "PAL_Process.h"
#include "TestFiles.h"
#include "TestSounds.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace KivoTest {

// A mono 16-bit square tone of `seconds` (or exactly `pcmBytes` bytes of
// samples when given) at `amplitude`, written to
// <executable directory>/Resources/<folder>/<name> (`folder` with slashes);
// answers the engine path "<directory>\Resources\<folder>\<name>".
inline Core::String WriteTone(const std::string& folder, const std::string& name, double seconds, float amplitude,
                              int rate = 8000, std::size_t pcmBytes = 0) {
    const std::string directory = PAL::GetExecutableDirectory();
    const std::filesystem::path native = std::filesystem::path(directory) / "Resources" / folder;
    std::filesystem::create_directories(native);
    const std::size_t frames = pcmBytes ? pcmBytes / 2 : static_cast<std::size_t>(seconds * rate);
    TestSupport::WriteBytes((native / name).string(),
                            TestSupport::SimpleWave(TestSupport::SquareWave16(frames, 1, amplitude), 1,
                                                    static_cast<std::uint32_t>(rate)));
    std::string enginePath = directory + "\\Resources\\" + folder + "\\" + name;
    for (std::size_t i = directory.size(); i < enginePath.size(); ++i)
        if (enginePath[i] == '/') enginePath[i] = '\\';
    return Core::String(enginePath.c_str());
}

// Tracks "track<i>.wav" under Resources/JukeBoxes/Level1, amplitudes falling
// with the index.
inline std::vector<Core::String> WriteTracks(std::size_t count, double seconds, int rate = 8000) {
    std::vector<Core::String> paths;
    for (std::size_t i = 0; i < count; ++i)
        paths.push_back(WriteTone("JukeBoxes/Level1", "track" + std::to_string(i) + ".wav", seconds,
                                  0.8f / static_cast<float>(i + 1), rate));
    return paths;
}

}  // namespace KivoTest
