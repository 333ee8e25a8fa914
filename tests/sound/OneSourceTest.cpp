// Audio::SoundEngine when OpenAL has room for a single source (OpenAL Soft's
// null backend with sources=1): the default voice takes it, so CreateSource
// fails cleanly until a reset frees it.

#include "Audio_SoundEngine.h"
#include "SoundFixtures.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

namespace {

using Audio::SoundEngine;
using namespace SoundFixtures;

TEST(SoundEngineOneSource, CreateSourceFailsCleanlyWhenOpenALHasNoneLeft) {
    TestSupport::TempFolder folder("sound");
    const std::string tone = folder / "tone.wav";
    TestSupport::WriteBytes(tone, SimpleWave(Pattern(800)));

    SoundEngine engine;
    ASSERT_TRUE(engine.Initialize(-1, 10));
    Audio::SoundBuffer* buffer = engine.LoadSound(tone, 0.0f);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(engine.CreateSource(buffer, false, false), nullptr);
    EXPECT_EQ(engine.GetSourceCount(), 1u);

    engine.Reset();  // the default voice goes too
    EXPECT_EQ(engine.GetSourceCount(), 0u);
    buffer = engine.LoadSound(tone, 0.0f);
    Audio::SoundSource* voice = engine.CreateSource(buffer, false, false);
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(engine.CreateSource(buffer, false, false), nullptr);
    EXPECT_TRUE(engine.DestroySource(voice));
    EXPECT_NE(engine.CreateSource(buffer, false, false), nullptr);
}

}  // namespace
