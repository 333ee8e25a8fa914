// Kivo::JukeBox in a real Game on OpenAL Soft's null backend, driven through
// Game::Step at 1/60 s: the null backend mixes in real time, while the
// jukebox counts the dt it is given, so track changes happen at the dt the
// test chooses, long before the voices would end on the audio thread.

#include "KivoSoundSupport.h"
#include "KivoTestSupport.h"

#include "Audio_SoundEngine.h"
#include "Core_MemoryFile.h"
#include "Kivo_JukeBox.h"
#include "Math_Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

namespace {

using namespace KivoTest;

constexpr float kDt = 1.0f / 60.0f;

// Members are built in declaration order, so the folder exists before the factory and the game
// that use it; the constructor's one Update builds level 0, which Install needs from
// GetCurrentLevel.
struct JukeBoxGame {
    GameFolder folder;
    SmartPointer<TestFactory> factory{ENGINE_NEW TestFactory()};
    TestGame game{factory};
    JukeBoxGame() { game.Update(); }
    Audio::SoundEngine& Engine() { return *game.GetSoundEngine(); }
    // Builds a jukebox that loads the given track paths and sets it as the current level's
    // jukebox. The test keeps the returned pointer and drives the jukebox through it, and each
    // table row installs its own.
    SmartPointer<Kivo::JukeBox> Install(const std::vector<Core::String>& paths) {
        SmartPointer<Kivo::JukeBox> jukeBox(ENGINE_NEW Kivo::JukeBox(paths));
        game.GetCurrentLevel()->SetJukeBox(jukeBox);
        return jukeBox;
    }
    // Advances the game `frames` times at kDt each, so n frames give the jukebox n/60 s; a count
    // of zero or less steps nothing.
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) game.Step(kDt);
    }
};

TEST(JukeBoxTest, CrossFadeStartsAtTheDurationLessTheFadeTime) {
    JukeBoxGame g;
    struct Row {
        const char* what;
        double seconds;
        float fade;
    };
    const Row rows[] = {
        {"fade 1 s, 3 s track", 3.0, 1.0f},
        {"fade 0.5 s, 2 s track", 2.0, 0.5f},
        {"fade 0: cut at the end", 1.0, 0.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SmartPointer<Kivo::JukeBox> jukeBox = g.Install(WriteTracks(2, row.seconds));
        ASSERT_EQ(jukeBox->GetLoadedSounds().size(), 2u);
        jukeBox->SetFadeTime(row.fade);
        ASSERT_TRUE(jukeBox->PlayMusic(0));
        int frame = 0;
        // The 600-frame bound (10 s of jukebox time) ends the loop if the track never changes; the
        // frame check below then fails instead of the test hanging.
        while (jukeBox->GetCurrentTrack() == 0 && frame < 600) {
            g.Step();
            ++frame;
        }
        // The change is due when the played time reaches the duration less the fade: a 3 s track
        // with a 1 s fade gives (3 - 1) * 60 = 120 frames. The one-frame tolerance covers the
        // float sum of many kDt steps.
        const double expected = (row.seconds - row.fade) * 60.0;
        EXPECT_NEAR(frame, expected, 1.0);
        EXPECT_EQ(jukeBox->GetCurrentTrack(), 1);
        ASSERT_NE(jukeBox->GetVoice(), nullptr);
        // With no fade the switch is a cut, so there is nothing to check half-way and the rest of
        // the row is skipped.
        if (row.fade == 0.0f) {
            EXPECT_EQ(jukeBox->GetFadingVoice(), nullptr) << "the old track is cut at once";
            EXPECT_EQ(jukeBox->GetVoiceVolume(), 1.0f);
            continue;
        }
        // Half-way through the fade the old track has fallen and the new
        // one risen by about half; after it only the new one is left.
        ASSERT_NE(jukeBox->GetFadingVoice(), nullptr);
        // fade * 30 frames is half the fade: a 1 s fade gives 30 frames, that is 0.5 s, so the old
        // voice should be near 0.5 and the new one near 0.5.
        g.Step(static_cast<int>(row.fade * 30.0f));
        ASSERT_NE(jukeBox->GetFadingVoice(), nullptr);
        EXPECT_NEAR(jukeBox->GetFadingVoice()->GetVolume(), 0.5f, 0.1f);
        EXPECT_NEAR(jukeBox->GetVoiceVolume(), 0.5f, 0.1f);
        // The second half of the fade plus two frames of margin, so the fade has surely finished
        // and only the new voice is left at full volume.
        g.Step(static_cast<int>(row.fade * 30.0f) + 2);
        EXPECT_EQ(jukeBox->GetFadingVoice(), nullptr);
        EXPECT_EQ(jukeBox->GetVoiceVolume(), 1.0f);
        jukeBox->StopMusic();
    }
}

TEST(JukeBoxTest, ShuffleAndRepeatChooseTheNextTrack) {
    JukeBoxGame g;
    const std::vector<Core::String> paths = WriteTracks(4, 0.5);
    struct Row {
        const char* what;
        bool shuffle;
        bool repeat;
        std::size_t changes;  // tracks started, the first included
    };
    const Row rows[] = {
        {"in order, repeat off: stops after the 4th", false, false, 4},
        {"in order, repeat on: starts over", false, true, 10},
        {"shuffle, repeat off: each once, then silence", true, false, 4},
        {"shuffle, repeat on: each once per round", true, true, 12},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Reseeding before every row makes each shuffle row draw the same order on every run; the
        // check that two rounds differ holds for this seed.
        Math::SeedRandom(20261214);
        SmartPointer<Kivo::JukeBox> jukeBox = g.Install(paths);
        jukeBox->SetShuffle(row.shuffle);
        jukeBox->SetRepeat(row.repeat);
        // -1 lets the jukebox choose where to start; `order` records that first track as the first
        // change.
        ASSERT_TRUE(jukeBox->PlayMusic(-1));
        std::vector<std::int32_t> order{jukeBox->GetCurrentTrack()};
        // At most 8 s of frames; with 0.5 s tracks this is far more than enough. The loop stops
        // early once two changes past the row's count are seen, and a row without repeat runs on
        // to show that no fifth track starts.
        for (int frame = 0; frame < 60 * 8 && order.size() < row.changes + 2; ++frame) {
            // Each track is started anew, also when shuffle picks the same
            // one twice across two rounds.
            const Audio::SoundSource* before = jukeBox->GetVoice();
            g.Step();
            // A start counts only when the voice pointer changes to a non-null one, so the same
            // track index started twice is still seen twice, and the voice going to null after the
            // last track is not counted.
            if (jukeBox->GetVoice() && jukeBox->GetVoice() != before) order.push_back(jukeBox->GetCurrentTrack());
        }
        if (!row.repeat) {
            ASSERT_EQ(order.size(), 4u);
            EXPECT_EQ(jukeBox->GetVoice(), nullptr);
            EXPECT_TRUE(jukeBox->IsPlaying()) << "the music ended, the jukebox was not stopped";
        } else {
            ASSERT_GE(order.size(), row.changes);
        }
        // Checks whole rounds of four only, up to the row's count: with 10 changes, rounds start
        // at 0 and 4, and a round at 8 would need 12 entries, so it is not checked. Each round
        // must hold all four tracks once, in order when shuffle is off.
        for (std::size_t round = 0; round + 4 <= std::min(order.size(), row.changes); round += 4) {
            const std::vector<std::int32_t> part(order.begin() + static_cast<long>(round),
                                                 order.begin() + static_cast<long>(round) + 4);
            EXPECT_EQ(std::set<std::int32_t>(part.begin(), part.end()).size(), 4u) << "round " << round / 4;
            if (!row.shuffle) {
                EXPECT_EQ(part, (std::vector<std::int32_t>{0, 1, 2, 3}));
            }
        }
        // With both on, the second round must not repeat the first's order.
        if (row.shuffle && row.repeat) {
            EXPECT_NE(std::vector<std::int32_t>(order.begin(), order.begin() + 4),
                      std::vector<std::int32_t>(order.begin() + 4, order.begin() + 8))
                << "a new order each round (for this seed)";
        }
        jukeBox->StopMusic();
    }
}

TEST(JukeBoxTest, PlayMusicOfThePlayingTrackMakesNoSecondVoice) {
    JukeBoxGame g;
    struct Row {
        const char* what;
        float fade;
        double seconds;
    };
    const Row rows[] = {
        {"fade 0", 0.0f, 3.0},
        {"fade 1 s", 1.0f, 3.0},
        // 17 s of 8 kHz 16-bit samples pass the stream limit: a stream has
        // one voice at a time.
        {"streamed tracks, fade 1 s", 1.0f, 17.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const float fade = row.fade;
        SmartPointer<Kivo::JukeBox> jukeBox = g.Install(WriteTracks(2, row.seconds));
        ASSERT_EQ(jukeBox->GetLoadedSounds().size(), 2u);
        jukeBox->SetFadeTime(fade);
        // The source count before this row's voice, so each row measures only the sources it adds.
        const std::size_t before = g.Engine().GetSourceCount();
        ASSERT_TRUE(jukeBox->PlayMusic(-1));
        EXPECT_EQ(jukeBox->GetCurrentTrack(), 0);
        EXPECT_EQ(jukeBox->GetVoice()->GetMode() == Audio::SoundSource::kStream, row.seconds > 10.0);
        g.Step(10);
        // After 10 frames the one track playing holds exactly one source.
        EXPECT_EQ(g.Engine().GetSourceCount(), before + 1);
        // Asking again for the track already playing makes no fading voice and no extra source,
        // and resets the elapsed time to 0.
        ASSERT_TRUE(jukeBox->PlayMusic(0));
        EXPECT_EQ(jukeBox->GetFadingVoice(), nullptr);
        EXPECT_EQ(g.Engine().GetSourceCount(), before + 1);
        EXPECT_EQ(jukeBox->GetElapsed(), 0.0f);
        // Another track does fade across (or cuts the old one at the next
        // update).
        g.Step(70);  // faded in
        ASSERT_TRUE(jukeBox->PlayMusic(1));
        EXPECT_NE(jukeBox->GetFadingVoice(), nullptr);
        g.Step();
        // One update later, a fading voice is left only when there is a fade; with a fade of 0 the
        // old track was cut at that update.
        EXPECT_EQ(jukeBox->GetFadingVoice() != nullptr, fade > 0.0f);
        jukeBox->StopMusic();
        // After stopping, 70 frames give the voices time to end, so the engine is back to the
        // source count from before the row.
        g.Step(70);
        EXPECT_EQ(g.Engine().GetSourceCount(), before);
    }
}

TEST(JukeBoxTest, GainsChangeAtOnceWithoutTime) {
    JukeBoxGame g;
    const std::vector<Core::String> paths = WriteTracks(2, 3.0);
    struct Row {
        const char* what;
        float volume;
        float seconds;
        // Expected gains: `atOnce` is read right after SetMusicVolume, `afterHalf` after 30 frames
        // (0.5 s).
        float atOnce;       // the voice's gain right after the call
        float afterHalf;    // after 30 frames
    };
    const Row rows[] = {
        {"0 s", 0.25f, 0.0f, 0.25f, 0.25f},
        {"negative seconds", 0.25f, -3.0f, 0.25f, 0.25f},
        {"a negative volume is silence", -1.0f, 0.0f, 0.0f, 0.0f},
        {"1 s ramps down", 0.25f, 1.0f, 1.0f, 0.625f},
        {"never past the target", 0.25f, 0.25f, 1.0f, 0.25f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SmartPointer<Kivo::JukeBox> jukeBox = g.Install(paths);
        jukeBox->SetMusicVolume(0.5f, 0.0f);
        EXPECT_EQ(jukeBox->GetMusicVolume(), 1.0f) << "nothing is stored without a voice";
        // A fade time of 0 starts at the music volume.
        ASSERT_TRUE(jukeBox->PlayMusic(0));
        EXPECT_EQ(jukeBox->GetVoiceVolume(), 1.0f);
        // A ramp moves linearly from the current gain: from 1.0 to 0.25 over 1 s, after 0.5 s it
        // stands at 1 - 0.75 * 0.5 = 0.625. A 0.25 s ramp is done after 15 frames and holds at
        // 0.25. Zero or negative seconds set the gain at once, and a negative volume becomes 0.
        jukeBox->SetMusicVolume(row.volume, row.seconds);
        EXPECT_EQ(jukeBox->GetVoiceVolume(), row.atOnce);
        g.Step(30);
        EXPECT_NEAR(jukeBox->GetVoiceVolume(), row.afterHalf, 0.01f);
        // 1.5 s in all, past every ramp, so the voice is at the target, clamped at 0.
        g.Step(60);
        EXPECT_EQ(jukeBox->GetVoiceVolume(), std::max(row.volume, 0.0f));
        jukeBox->StopMusic();
    }
    SmartPointer<Kivo::JukeBox> jukeBox = g.Install(paths);
    // A negative fade time is stored as 0.
    jukeBox->SetFadeTime(-2.0f);
    EXPECT_EQ(jukeBox->GetFadeTime(), 0.0f);
    // With a fade time of 0 the previous track is cut at the next update.
    ASSERT_TRUE(jukeBox->PlayMusic(0));
    ASSERT_TRUE(jukeBox->PlayMusic(1));
    EXPECT_NE(jukeBox->GetFadingVoice(), nullptr);
    g.Step();
    EXPECT_EQ(jukeBox->GetFadingVoice(), nullptr);
    EXPECT_EQ(jukeBox->GetVoiceVolume(), 1.0f);
}

// Lists the playlist names in index order, for comparison with an expected list.
std::vector<std::string> PlaylistNames(const Kivo::JukeBox& jukeBox) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < jukeBox.GetPlaylistsCount(); ++i)
        names.push_back(jukeBox.GetPlaylist(i)->GetName().ToStdString());
    return names;
}

TEST(JukeBoxTest, SaveAndLoadKeepThePlaylistsAlsoWhenTheGameFolderMoves) {
    JukeBoxGame g;
    const std::vector<Core::String> paths = WriteTracks(4, 3.0);
    SmartPointer<Kivo::JukeBox> jukeBox = g.Install(paths);
    Kivo::Playlist* mine = jukeBox->AddPlaylist("Mine");
    mine->AddTrack(paths[2], jukeBox->FindLoadedSound(paths[2].View()), 1);
    mine->AddTrack(paths[0], jukeBox->FindLoadedSound(paths[0].View()));
    ASSERT_EQ(mine->GetTracksCount(), 2u);
    ASSERT_TRUE(jukeBox->SetCurrentPlaylist("Mine"));
    jukeBox->SetFadeTime(0.5f);
    jukeBox->SetRepeat(true);
    ASSERT_TRUE(jukeBox->PlayMusic(1));
    // Five frames so the track is playing when the jukebox is saved; the bytes are copied before
    // StopMusic, so the saved state is that of a playing jukebox.
    g.Step(5);
    Core::MemoryFile out;
    out << jukeBox.Get();
    const std::vector<unsigned char> bytes = out.GetBuffer().bytes;
    jukeBox->StopMusic();
    // The loaded sounds come first, stored from "\Resources" on.
    const std::string folder = g.folder.folder.Str();
    // The expected bytes: a 32-bit 4 matching the four loaded sounds, the path's length as a
    // 32-bit value with the low byte first, then the path from "\Resources" on, with no game
    // folder before it.
    std::string first = "\\Resources\\JukeBoxes\\Level1\\track0.wav";
    first.insert(0, std::string{static_cast<char>(first.size()), 0, 0, 0});
    first.insert(0, std::string{4, 0, 0, 0});
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), first.begin(), first.end()), bytes.end());

    // Reads the saved bytes afresh on each call; the file names must come back under `directory`,
    // the game folder in use when loading.
    auto load = [&](const std::string& directory) {
        SCOPED_TRACE(directory);
        Core::MemoryFile in(bytes);
        SmartPointer<Kivo::JukeBox> loaded;
        in >> loaded;
        ASSERT_FALSE(in.HasFailed());
        ASSERT_TRUE(loaded);
        ASSERT_EQ(loaded->GetLoadedSounds().size(), 4u);
        EXPECT_EQ(loaded->GetLoadedSounds()[3]->GetFileName().ToStdString(),
                  directory + "\\Resources\\JukeBoxes\\Level1\\track3.wav");
        EXPECT_EQ(PlaylistNames(*loaded), (std::vector<std::string>{"Default", "Default", "Mine"}));
        EXPECT_EQ(loaded->GetPlaylist(0)->GetTracksCount(), 4u);
        EXPECT_EQ(loaded->GetPlaylist(1)->GetTracksCount(), 4u);
        const Kivo::Playlist* read = loaded->GetPlaylist(2);
        ASSERT_EQ(read->GetTracksCount(), 2u);
        EXPECT_EQ(read->GetTracks()[0].buffer, loaded->GetLoadedSounds()[2]);
        EXPECT_EQ(read->GetTracks()[0].repeats, 1);
        EXPECT_EQ(read->GetTracks()[1].buffer, loaded->GetLoadedSounds()[0]);
        // The saved current playlist plays from its saved track.
        EXPECT_EQ(loaded->GetCurrentPlaylist(), read);
        EXPECT_EQ(loaded->GetCurrentTrack(), 1);
        ASSERT_NE(loaded->GetVoice(), nullptr);
        EXPECT_EQ(loaded->GetVoice()->GetSoundBuffer(), loaded->GetLoadedSounds()[0]);
        EXPECT_TRUE(loaded->GetRepeat());
        EXPECT_EQ(loaded->GetFadeTime(), 0.5f);
        loaded->StopMusic();
    };
    load(folder);

    // A playlist saved on its own comes back with its tracks; the jukebox
    // read with it goes with the file, and the playlist stops naming it.
    {
        Core::MemoryFile playlistOut;
        // Saved through a Core::Object pointer; reading it back also brings the jukebox it belongs
        // to.
        playlistOut << static_cast<Core::Object*>(mine);
        SmartPointer<Kivo::Playlist> alone;
        {
            Core::MemoryFile playlistIn(playlistOut.GetBuffer().bytes);
            playlistIn >> alone;
            ASSERT_FALSE(playlistIn.HasFailed());
            ASSERT_TRUE(alone);
            EXPECT_NE(alone->GetOwner(), nullptr);
            // The owner's music is stopped before the inner scope ends and the read file goes with
            // that jukebox.
            if (alone->GetOwner()) alone->GetOwner()->StopMusic();
        }
        EXPECT_EQ(alone->GetTracksCount(), 2u);
        EXPECT_EQ(alone->GetOwner(), nullptr);
        Core::MemoryFile again;
        // A playlist whose owner has gone can still be saved.
        again << alone.Get();
        EXPECT_FALSE(again.HasFailed());
    }

    // The game folder moves: the same save finds its tracks in the new one.
    TestSupport::TempFolder moved("kivo_moved");
    // Moves the resources and points the executable folder at the new place, so the saved relative
    // paths must resolve there.
    std::filesystem::rename(g.folder.folder.Root() / "Resources", moved.Root() / "Resources");
    PAL::SetExecutableDirectoryForTesting(moved.Str().c_str());
    load(moved.Str());

    // A stopped jukebox stays silent when loaded; short records fail.
    SmartPointer<Kivo::JukeBox> stopped = g.Install(WriteTracks(2, 3.0));
    Core::MemoryFile stoppedOut;
    stoppedOut << stopped.Get();
    Core::MemoryFile stoppedIn(stoppedOut.GetBuffer().bytes);
    SmartPointer<Kivo::JukeBox> quiet;
    stoppedIn >> quiet;
    ASSERT_TRUE(quiet);
    EXPECT_EQ(quiet->GetVoice(), nullptr);
    EXPECT_EQ(quiet->GetPlaylist(0)->GetTracksCount(), 2u);
    // Every 7th truncated length of the saved record must fail to load; only the empty input is
    // not required to fail.
    for (std::size_t cut = 0; cut < bytes.size(); cut += 7) {
        Core::MemoryFile in(std::vector<unsigned char>(bytes.begin(), bytes.begin() + static_cast<long>(cut)));
        SmartPointer<Kivo::JukeBox> none;
        in >> none;
        EXPECT_TRUE(in.HasFailed() || cut == 0) << cut;
    }
    // Points the executable folder back at the game folder for the tests that follow.
    PAL::SetExecutableDirectoryForTesting(folder.c_str());
}

}  // namespace
