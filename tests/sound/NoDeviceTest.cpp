// Audio::SoundEngine on a machine without a usable device (OpenAL Soft's
// wave backend without an output file): Initialize fails, leaves nothing
// open or running, and the engine answers every request quietly.

#include "Audio_SoundEngine.h"
#include "SoundFixtures.h"
#include "TestFiles.h"

#include <AL/alc.h>
#include <gtest/gtest.h>

namespace {

using Audio::SoundEngine;
using namespace SoundFixtures;

TEST(SoundEngineNoDevice, InitializeFailsAndUnwinds) {
    TestSupport::TempFolder folder("sound");
    const std::string tone = folder / "tone.wav";
    TestSupport::WriteBytes(tone, SimpleWave(Pattern(800)));

    SoundEngine engine;
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_FALSE(engine.Initialize(-1, 30));
        EXPECT_FALSE(engine.IsInitialised());
        EXPECT_EQ(engine.GetStreamingThread(), nullptr);
        EXPECT_TRUE(engine.GetDeviceName().empty());
        EXPECT_EQ(engine.GetSourceCount(), 0u);
        EXPECT_EQ(alcGetCurrentContext(), nullptr);
    }
    engine.Shutdown();
    EXPECT_EQ(engine.LoadSound(tone, 0.0f), nullptr);
    EXPECT_EQ(engine.LoadSoundOrStream(tone, SoundEngine::kStreamLimit), nullptr);
    EXPECT_EQ(engine.CreateSource(nullptr, false, false), nullptr);
    EXPECT_FALSE(engine.SetListenerPosition(Math::Vector3D(1, 0, 0)));
    EXPECT_FALSE(engine.SetDistanceModel(3));
    EXPECT_EQ(engine.GetDistanceModel(), 2);
    engine.Reset();
}

}  // namespace
