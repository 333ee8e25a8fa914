// What a jukebox really plays: OpenAL Soft's wave backend writes the mixed
// output to a file, complete once the game closes its device. Two short
// tracks of distinct amplitudes cross-fade; the level of each 10 ms window
// shows them in order. The jukebox is stepped with the time the mixer has
// played, so both follow one clock.

#include "KivoSoundSupport.h"
#include "KivoTestSupport.h"

#include "Audio_SoundEngine.h"
#include "Kivo_JukeBox.h"
#include "TestMixer.h"
#include "BuildPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace {

using namespace KivoTest;

double Mean(const std::vector<double>& levels, std::size_t from, std::size_t to) {
    to = std::min(to, levels.size());
    if (from >= to) return 0.0;
    return std::accumulate(levels.begin() + static_cast<long>(from), levels.begin() + static_cast<long>(to), 0.0) /
           static_cast<double>(to - from);
}

TEST(JukeBoxWaveTest, ACrossFadeIsHeardInOrder) {
    {
        GameFolder folder;
        SmartPointer<TestFactory> factory(ENGINE_NEW TestFactory());
        TestGame game(factory);
        game.Update();
        ASSERT_TRUE(game.GetSoundEngine()->IsInitialised());
        // Track 0 at 0.8 for 0.6 s, track 1 at 0.2 for 0.8 s, a 0.2 s fade:
        // track 0 fades in, is alone from 0.2 to 0.4 s and cross-fades into
        // track 1 until 0.6 s; track 1 is alone until 1.0 s and, the last,
        // fades out until 1.2 s.
        const std::vector<Core::String> tracks = {
            WriteTone("JukeBoxes/Level1", "loud.wav", 0.6, 0.8f, TestSupport::kRate),
            WriteTone("JukeBoxes/Level1", "soft.wav", 0.8, 0.2f, TestSupport::kRate)};
        SmartPointer<Kivo::JukeBox> jukeBox(ENGINE_NEW Kivo::JukeBox(tracks));
        game.GetCurrentLevel()->SetJukeBox(jukeBox);
        jukeBox->SetFadeTime(0.2f);
        const double start = TestSupport::MixedMs();
        ASSERT_TRUE(jukeBox->PlayMusic(0));
        double last = start;
        for (int i = 0; i < 4000; ++i) {
            TestSupport::Pause(5);
            const double now = start < 0.0 ? last + 5.0 : TestSupport::MixedMs();
            game.Step(static_cast<float>((now - last) / 1000.0));
            last = now;
            if (last - start > 1600.0) break;
        }
        EXPECT_EQ(jukeBox->GetCurrentTrack(), 1);
        EXPECT_EQ(jukeBox->GetVoice(), nullptr) << "repeat off: the music ended";
    }
    const std::vector<double> levels = TestSupport::MixedLevels(KIVO_WAVE_OUTPUT);
    ASSERT_GE(levels.size(), 120u) << TestSupport::Describe(levels);
    const double loud = Mean(levels, 23, 37);
    const double soft = Mean(levels, 65, 95);
    EXPECT_GT(loud, 0.1) << "not silent: " << TestSupport::Describe(levels);
    EXPECT_NEAR(loud / soft, 4.0, 1.0) << TestSupport::Describe(levels);
    // Between them the cross-fade passes through the levels in between.
    const double middle = Mean(levels, 48, 52);
    EXPECT_LT(middle, loud * 0.9) << TestSupport::Describe(levels);
    EXPECT_GT(middle, soft * 1.1) << TestSupport::Describe(levels);
    // And after the last track, silence.
    EXPECT_LT(Mean(levels, 125, levels.size()), soft * 0.2) << TestSupport::Describe(levels);
}

}  // namespace
