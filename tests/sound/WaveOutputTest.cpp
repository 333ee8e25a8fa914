// What the engine really mixed: OpenAL Soft's wave backend writes the device
// output (44.1 kHz 16-bit stereo, no dither, no limiter) to a file, which is
// complete once the device closes. The sounds are square waves of distinct
// amplitudes, so the level of each 10 ms window tells which part was playing.

#include "Audio_SoundEngine.h"
#include "SoundFixtures.h"
#include "TestFiles.h"
#include "TestMixer.h"
#include "BuildPaths.h"

#include <AL/alc.h>
#include <AL/alext.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using Audio::SoundBuffer;
using Audio::SoundEngine;
using Audio::SoundSource;
using namespace SoundFixtures;

// Mono 16-bit at 44.1 kHz: each segment `ms` long at its amplitude.
Bytes Segments(const std::vector<std::pair<int, float>>& parts) {
    Bytes out;
    for (const auto& [ms, amplitude] : parts) {
        const Bytes part = SquareWave16(static_cast<std::size_t>(kRate) * ms / 1000, 1, amplitude);
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

std::string WriteSegments(const TestSupport::TempFolder& folder, const std::string& name,
                          const std::vector<std::pair<int, float>>& parts) {
    const std::string path = folder / name;
    TestSupport::WriteBytes(path, SimpleWave(Segments(parts), 1, kRate));
    return path;
}

// Intro at 0.8, loop at 0.2 (100 ms each): the intro plays once, then the
// loop repeats without a gap.
TEST(SoundEngineOutput, IntroPlaysOnceThenTheLoopRepeats) {
    TestSupport::TempFolder folder("sound");
    const std::string path = WriteSegments(folder, "introloop.wav", {{100, 0.8f}, {100, 0.2f}});
    {
        SoundEngine engine;
        ASSERT_TRUE(engine.Initialize(-1, 5));
        SoundSource* voice = engine.CreateSource(engine.LoadSound(path, 0.5f), true, true);
        ASSERT_NE(voice, nullptr);
        ASSERT_EQ(voice->GetMode(), SoundSource::kIntroLoop);
        const double start = MixedMs();
        ASSERT_TRUE(engine.Play(voice));
        WaitForMixer(start, 600);
        EXPECT_TRUE(engine.IsActive(voice));
        ASSERT_TRUE(engine.Stop(voice));
    }
    const std::vector<double> levels = MixedLevels(SOUND_WAVE_OUTPUT);
    ASSERT_GE(levels.size(), 50u) << Describe(levels);
    const double intro = levels[4], loop = levels[20];
    EXPECT_NEAR(intro / loop, 4.0, 0.5) << Describe(levels);
    for (std::size_t i = 1; i < 9; ++i) EXPECT_NEAR(levels[i], intro, intro * 0.15) << i << ": " << Describe(levels);
    for (std::size_t i = 12; i < 50; ++i) EXPECT_NEAR(levels[i], loop, loop * 0.25) << i << ": " << Describe(levels);
}

// The thread comes only every 400 ms: intro and loop have both played out by
// then and the voice stopped. The pass puts back only the loop part.
TEST(SoundEngineOutput, ALateThreadRequeuesOnlyTheLoop) {
    TestSupport::TempFolder folder("sound");
    const std::string path = WriteSegments(folder, "introloop.wav", {{100, 0.8f}, {100, 0.2f}});
    {
        SoundEngine engine;
        ASSERT_TRUE(engine.Initialize(-1, 400));
        SoundSource* voice = engine.CreateSource(engine.LoadSound(path, 0.5f), true, true);
        ASSERT_NE(voice, nullptr);
        const double start = MixedMs();
        ASSERT_TRUE(engine.Play(voice));
        WaitForMixer(start, 900);
        EXPECT_TRUE(engine.IsPlaying(voice));
        ASSERT_TRUE(engine.Stop(voice));
    }
    const std::vector<double> levels = MixedLevels(SOUND_WAVE_OUTPUT);
    ASSERT_GE(levels.size(), 60u) << Describe(levels);
    const double intro = levels[4], loop = levels[14];
    EXPECT_NEAR(intro / loop, 4.0, 0.5) << Describe(levels);
    // A silent gap after intro and loop, then only the loop level.
    std::size_t gapEnd = 0;
    for (std::size_t i = 22; i < levels.size() && gapEnd == 0; ++i)
        if (levels[i] > loop * 0.5) gapEnd = i;
    ASSERT_GT(gapEnd, 24u) << Describe(levels);
    ASSERT_LT(gapEnd + 20, levels.size()) << Describe(levels);
    EXPECT_LT(levels[22], loop * 0.1) << Describe(levels);
    for (std::size_t i = gapEnd + 1; i < gapEnd + 20; ++i)
        EXPECT_NEAR(levels[i], loop, loop * 0.25) << i << ": " << Describe(levels);
}

// A stream of three parts (0.1, 0.3, 0.6), read in 50 ms blocks: every part
// arrives in order, without a gap, and nothing follows the end.
TEST(SoundEngineOutput, StreamedPartsArriveInOrder) {
    TestSupport::TempFolder folder("sound");
    const std::string path = WriteSegments(folder, "parts.wav", {{100, 0.1f}, {100, 0.3f}, {100, 0.6f}});
    {
        SoundEngine engine;
        ASSERT_TRUE(engine.Initialize(-1, 5));
        // Four blocks of 50 ms: the file still needs two refills, and a
        // streaming thread held up by a loaded machine has 150 ms to make
        // each rather than 50 (a starved voice leaves a gap in the output).
        SoundSource* voice = engine.CreateSource(engine.OpenStream(path, 0.05f, 4), true, false);
        ASSERT_NE(voice, nullptr);
        const double start = MixedMs();
        ASSERT_TRUE(engine.Play(voice));
        WaitForMixer(start, 600);
        // The streaming thread notices the end on its next pass.
        for (int waited = 0; waited < 5000 && engine.IsActive(voice); waited += 5) Pause(5);
        EXPECT_FALSE(engine.IsActive(voice));
    }
    const std::vector<double> levels = MixedLevels(SOUND_WAVE_OUTPUT);
    ASSERT_GE(levels.size(), 40u) << Describe(levels);
    const double first = levels[5], second = levels[15], third = levels[25];
    EXPECT_NEAR(second / first, 3.0, 0.4) << Describe(levels);
    EXPECT_NEAR(third / first, 6.0, 0.8) << Describe(levels);
    for (std::size_t i = 1; i < 9; ++i) EXPECT_NEAR(levels[i], first, first * 0.25) << i << ": " << Describe(levels);
    for (std::size_t i = 11; i < 19; ++i) EXPECT_NEAR(levels[i], second, second * 0.2) << i << ": " << Describe(levels);
    for (std::size_t i = 21; i < 29; ++i) EXPECT_NEAR(levels[i], third, third * 0.2) << i << ": " << Describe(levels);
    for (std::size_t i = 31; i < levels.size(); ++i) EXPECT_LT(levels[i], 0.01) << i << ": " << Describe(levels);
}

}  // namespace
