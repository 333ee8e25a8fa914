// Kivo::Sound in a real Game on OpenAL Soft's null backend: how a file is
// opened (decoded whole or streamed, buffers shared), the voice's life, the
// save record, the per-frame update and the positioning modes.

#include "KivoSoundSupport.h"
#include "KivoTestSupport.h"

#include "Audio_SoundEngine.h"
#include "Core_MemoryFile.h"
#include "Kivo_Sound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

namespace {

using namespace KivoTest;
using Audio::SoundSource;

// Members are built in declaration order, so the folder exists before the game. One Update runs
// before the sound engine is checked.
struct SoundGame {
    GameFolder folder;
    SmartPointer<TestFactory> factory{ENGINE_NEW TestFactory()};
    TestGame game{factory};
    SoundGame() {
        game.Update();
        EXPECT_TRUE(game.GetSoundEngine()->IsInitialised());
    }
    Audio::SoundEngine& Engine() { return *game.GetSoundEngine(); }
    Kivo::Layer& Layer() { return *game.GetCurrentLevel()->GetLayer(0u); }
    // Builds a sound with intensity 10, no split and no preload. It goes on the given layer, or
    // layer 0 when none is given, and is returned so the caller holds a reference.
    SmartPointer<Kivo::Sound> Add(const Core::String& path, std::int32_t mode = 0, bool looping = false,
                                  Kivo::Layer* layer = nullptr) {
        SmartPointer<Kivo::Sound> sound(ENGINE_NEW Kivo::Sound(path, mode, 10.0f, looping, 0.0f, false));
        (layer ? *layer : Layer()).AddGameObject(sound.Get());
        return sound;
    }
    // Each frame advances a fixed 1/60 s.
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) game.Step(1.0f / 60.0f);
    }
};

TEST(SoundObjectTest, LargeFilesStreamUnlessPreloadedOrSplit) {
    SoundGame g;
    struct Row {
        const char* what;
        std::size_t pcmBytes;
        bool preload;
        float split;
        std::int32_t voiceMode;
    };
    // The voice mode changes at the limit, not past it: kStreamLimit - 2 bytes decode whole,
    // kStreamLimit bytes stream. Preload or a split above zero keeps a large file out of
    // streaming.
    const Row rows[] = {
        {"small, preload off", 100000, false, 0.0f, SoundSource::kStatic},
        {"just under the limit", Audio::SoundEngine::kStreamLimit - 2, false, 0.0f, SoundSource::kStatic},
        {"at the limit", Audio::SoundEngine::kStreamLimit, false, 0.0f, SoundSource::kStream},
        {"large, preload", 400000, true, 0.0f, SoundSource::kStatic},
        {"large, split", 400000, false, 0.5f, SoundSource::kIntroLoop},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row gets its own file name, so a buffer cached by an earlier row cannot answer for
        // a later one.
        const Core::String path = WriteTone("Sounds", "open" + std::to_string(n++) + ".wav", 0, 0.5f, 8000, row.pcmBytes);
        Kivo::Sound sound(path, 0, 10.0f, false, row.split, row.preload);
        ASSERT_NE(sound.GetBuffer(), nullptr);
        EXPECT_EQ(sound.GetFileName(), path);
        ASSERT_TRUE(sound.Play());
        ASSERT_NE(sound.GetVoice(), nullptr);
        EXPECT_EQ(sound.GetVoice()->GetMode(), row.voiceMode);
        // Decoded sounds are cached for the next opener; streams are not.
        EXPECT_EQ(g.Engine().FindSound(path, row.split) == sound.GetBuffer(), row.voiceMode != SoundSource::kStream);
        // The voice is stopped before the sound goes out of scope.
        sound.Stop();
    }
}

TEST(SoundObjectTest, SoundsOfOnePathAndSplitShareABuffer) {
    SoundGame g;
    const Core::String a = WriteTone("Sounds", "a.wav", 0.2, 0.5f);
    const Core::String b = WriteTone("Sounds", "b.wav", 0.2, 0.5f);
    const Core::String large = WriteTone("Sounds", "large.wav", 0, 0.5f, 8000, 300000);
    struct Row {
        const char* what;
        Core::String firstPath;
        float firstSplit;
        Core::String secondPath;
        float secondSplit;
        bool shared;
    };
    // Sharing needs both the same path and the same split. A 300000-byte file streams, so two
    // sounds of it never share, even with the same path and split.
    const Row rows[] = {
        {"same path and split", a, 0.0f, a, 0.0f, true},
        {"same path and split, cut", a, 0.5f, a, 0.5f, true},
        {"same path, another split", a, 0.0f, a, 0.25f, false},
        {"another path", a, 0.0f, b, 0.0f, false},
        {"a stream belongs to one voice", large, 0.0f, large, 0.0f, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Sounds built outside any layer still open their buffers at construction.
        Kivo::Sound first(row.firstPath, 0, 10.0f, false, row.firstSplit, false);
        Kivo::Sound second(row.secondPath, 0, 10.0f, false, row.secondSplit, false);
        ASSERT_NE(first.GetBuffer(), nullptr);
        ASSERT_NE(second.GetBuffer(), nullptr);
        EXPECT_EQ(first.GetBuffer() == second.GetBuffer(), row.shared);
    }
}

TEST(SoundObjectTest, AVoiceThatStopsOrEndsIsHandedBackAndPlayMakesANewOne) {
    SoundGame g;
    const Core::String path = WriteTone("Sounds", "voice.wav", 3.0, 0.5f);
    const Core::String blip = WriteTone("Sounds", "blip.wav", 0.05, 0.5f);
    // Polls every 10 ms for at most 500 tries, about 5 s, for the audio thread to finish the 0.05
    // s blip.
    auto waitUntilInactive = [&](Kivo::Sound& sound) {
        for (int i = 0; i < 500 && g.Engine().IsActive(sound.GetVoice()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    struct Row {
        const char* what;
        const Core::String* path;
        std::function<void(Kivo::Sound&)> end;
    };
    const Row rows[] = {
        {"Stop", &path, [](Kivo::Sound& sound) { sound.Stop(); }},
        {"ended on the audio thread", &blip, waitUntilInactive},
        {"Destroy", &path, [](Kivo::Sound& sound) { sound.Destroy(); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SmartPointer<Kivo::Sound> sound = g.Add(*row.path);
        // One frame runs before the baseline source count is taken, so only Play changes it.
        g.Step();
        const std::size_t voicesBefore = g.Engine().GetSourceCount();
        ASSERT_TRUE(sound->Play());
        EXPECT_TRUE(sound->IsPlaying());
        // Play adds exactly one source.
        EXPECT_EQ(g.Engine().GetSourceCount(), voicesBefore + 1);
        row.end(*sound);
        // The frame after the voice ends is when the test expects it released and the source count
        // back to the baseline.
        g.Step();
        EXPECT_EQ(sound->GetVoice(), nullptr);
        EXPECT_FALSE(sound->IsPlaying());
        EXPECT_EQ(g.Engine().GetSourceCount(), voicesBefore);
        // Only the Destroy row has ended, so it skips the replay checks.
        if (sound->HasEnded()) continue;  // a destroyed sound has left its layer

        // Values refused while there is no voice change nothing; the next
        // voice takes the stored ones.
        sound->SetVolume(0.25f);
        sound->SetPitch(1.5f);
        // A negative volume is refused, so 0.25 stays.
        sound->SetVolume(-1.0f);
        // Zero and negative pitches are refused, so 1.5 stays.
        sound->SetPitch(0.0f);
        sound->SetPitch(-2.0f);
        sound->SetLooping(true);
        ASSERT_TRUE(sound->Play());
        ASSERT_NE(sound->GetVoice(), nullptr);
        EXPECT_EQ(sound->GetVoice()->GetVolume(), 0.25f);
        EXPECT_EQ(sound->GetVoice()->GetPitch(), 1.5f);
        EXPECT_TRUE(sound->GetVoice()->IsLooping());
        EXPECT_FALSE(sound->Play()) << "a playing voice is not started twice";
        // Destroy plus one frame releases the second voice, bringing the count back to the
        // baseline.
        sound->Destroy();
        g.Step();
        EXPECT_EQ(g.Engine().GetSourceCount(), voicesBefore);
    }
}

TEST(SoundObjectTest, ASavedPlayingSoundResumesOnLoadAPausedOneDoesNot) {
    SoundGame g;
    const Core::String path = WriteTone("Sounds", "hum.wav", 3.0, 0.5f);
    struct Row {
        const char* what;
        std::function<void(Kivo::Sound&)> before;
        bool playsAfterLoad;
    };
    const Row rows[] = {
        {"playing", [](Kivo::Sound& sound) { ASSERT_TRUE(sound.Play()); }, true},
        {"paused",
         [](Kivo::Sound& sound) {
             ASSERT_TRUE(sound.Play());
             sound.Pause();
         },
         false},
        {"stopped",
         [](Kivo::Sound& sound) {
             ASSERT_TRUE(sound.Play());
             sound.Stop();
         },
         false},
        {"never played", [](Kivo::Sound&) {}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The sound uses mode 2, intensity 35, looping, no split and preload on, so every stored
        // field differs from a default.
        SmartPointer<Kivo::Sound> sound(ENGINE_NEW Kivo::Sound(path, 2, 35.0f, true, 0.0f, true));
        sound->SetName("hum");
        sound->SetVolume(0.5f);
        sound->SetPitch(1.25f);
        row.before(*sound);
        Core::MemoryFile out;
        out << sound.Get();
        const std::vector<unsigned char> bytes = out.GetBuffer().bytes;
        // Only the file name is stored, never the folder.
        const std::string folder = g.folder.folder.Str();
        EXPECT_EQ(std::search(bytes.begin(), bytes.end(), folder.begin(), folder.end()), bytes.end());

        Core::MemoryFile in(bytes);
        SmartPointer<Kivo::Sound> loaded;
        in >> loaded;
        ASSERT_FALSE(in.HasFailed());
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->GetFileName(), path);
        // The loaded sound has the same path and split, so it gets the same cached buffer.
        EXPECT_EQ(loaded->GetBuffer(), sound->GetBuffer());
        EXPECT_EQ(loaded->GetName(), "hum");
        EXPECT_EQ(loaded->GetMode(), 2);
        EXPECT_EQ(loaded->GetIntensity(), 35.0f);
        EXPECT_TRUE(loaded->GetLooping());
        EXPECT_TRUE(loaded->GetPreload());
        EXPECT_EQ(loaded->GetVolume(), 0.5f);
        EXPECT_EQ(loaded->GetPitch(), 1.25f);
        // Only the row saved while playing starts a voice on load.
        EXPECT_EQ(loaded->IsPlaying(), row.playsAfterLoad);
        EXPECT_EQ(loaded->GetVoice() != nullptr, row.playsAfterLoad);
        // A short record fails and makes nothing.
        for (std::size_t cut : {bytes.size() - 1, bytes.size() - 10, bytes.size() / 2}) {
            Core::MemoryFile shortIn(std::vector<unsigned char>(bytes.begin(), bytes.begin() + static_cast<long>(cut)));
            SmartPointer<Kivo::Sound> none;
            shortIn >> none;
            EXPECT_TRUE(shortIn.HasFailed()) << cut;
        }
        // Both voices are stopped before the next row builds new sounds.
        sound->Stop();
        loaded->Stop();
    }
}

TEST(SoundObjectTest, AStoredNameNeverLeavesTheSoundsFolder) {
    SoundGame g;
    // A file with the same name is written one level above the sounds folder.
    WriteTone("", "secret.wav", 0.1, 0.5f);  // Resources/secret.wav, beside Sounds
    const Core::String inside = WriteTone("Sounds", "secret.wav", 0.1, 0.5f);
    struct Row {
        const char* stored;
        bool opens;
    };
    // Both separator styles before the name still open Sounds/secret.wav. ".." and the empty name
    // have no file part, so they open nothing.
    const Row rows[] = {{"..\\secret.wav", true}, {"../secret.wav", true}, {"..", false}, {"", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stored);
        Core::MemoryFile out;
        // The record is built by hand: the base game-object record first, then the sound's fields,
        // starting with the stored name.
        Kivo::GameObject().Save(out);
        out << Core::String(row.stored) << std::int32_t(0) << 0.0f << false << 1.0f << 1.0f << 10.0f << false << false;
        Core::MemoryFile in(out.GetBuffer().bytes);
        Kivo::Sound sound;
        sound.Load(in);
        // Loading succeeds even when the stored name opens no file.
        EXPECT_FALSE(in.HasFailed());
        // Only the name part counts: it opens the file in the sounds folder.
        EXPECT_EQ(sound.GetBuffer() != nullptr, row.opens);
        if (row.opens) {
            EXPECT_EQ(sound.GetFileName(), inside);
        }
    }
}

TEST(SoundObjectTest, OnUpdateRunsOncePerFrame) {
    SoundGame g;
    // Inherits Sound's constructors and only counts OnUpdate calls.
    class CountingSound : public Kivo::Sound {
    public:
        using Sound::Sound;
        void OnUpdate(float) override { ++updates; }
        int updates = 0;
    };
    const Core::String path = WriteTone("Sounds", "count.wav", 3.0, 0.5f);
    struct Row {
        const char* what;
        bool play;
    };
    for (const Row& row : {Row{"silent", false}, Row{"playing", true}}) {
        SCOPED_TRACE(row.what);
        SmartPointer<CountingSound> sound(ENGINE_NEW CountingSound(path, 0, 10.0f, true, 0.0f, false));
        g.Layer().AddGameObject(sound.Get());
        if (row.play) {
            ASSERT_TRUE(sound->Play());
        }
        // One frame gives exactly one update, and five more give five, whether or not a voice
        // plays.
        g.Step();
        const int first = sound->updates;
        EXPECT_EQ(first, 1);
        g.Step(5);
        EXPECT_EQ(sound->updates, first + 5);
        // The sound is destroyed so the next row starts with only its own counter.
        sound->Destroy();
    }
}

TEST(SoundObjectTest, PositionedModesTakeTheirDepth) {
    SoundGame g;
    Kivo::Level* level = g.game.GetCurrentLevel();
    // The sound layer is at depth 7 and the camera layer at -20; these are the z values the rows
    // expect.
    SmartPointer<Kivo::Layer> sounds(ENGINE_NEW Kivo::Layer(7.0f));
    SmartPointer<Kivo::Layer> cameras(ENGINE_NEW Kivo::Layer(-20.0f));
    level->AddLayer(sounds);
    level->AddLayer(cameras);
    const Core::String path = WriteTone("Sounds", "placed.wav", 3.0, 0.5f);
    SmartPointer<Kivo::Camera> camera;
    struct Row {
        const char* what;
        std::int32_t mode;
        bool withCamera;
        bool relative;
        Math::Vector3D position;
    };
    // Mode 0 is relative at the origin. Mode 1 takes the active camera's layer depth as z, or 0
    // without a camera. Mode 2 takes its own layer's depth. Mode 5 is a world voice that stays at
    // the origin.
    const Row rows[] = {
        {"mode 0 is never placed", 0, false, true, {0.0f, 0.0f, 0.0f}},
        {"mode 1 without an active camera", 1, false, false, {3.0f, 4.0f, 0.0f}},
        {"mode 2 at its own layer's depth", 2, false, false, {3.0f, 4.0f, 7.0f}},
        {"mode 1 at the active camera's layer depth", 1, true, false, {3.0f, 4.0f, -20.0f}},
        {"mode 2 ignores the camera", 2, true, false, {3.0f, 4.0f, 7.0f}},
        {"mode 0 ignores the camera", 0, true, true, {0.0f, 0.0f, 0.0f}},
        {"another mode: a world voice never placed", 5, true, false, {0.0f, 0.0f, 0.0f}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The camera is made once, at the first row that needs it, and stays for the later rows.
        // That is why the rows without a camera come first.
        if (row.withCamera && !camera) {
            camera = ENGINE_NEW Kivo::Camera();
            cameras->AddGameObject(camera.Get());
            g.Step();  // live in its layer
        }
        // Each sound is looping and sits on the depth-7 layer.
        SmartPointer<Kivo::Sound> sound = g.Add(path, row.mode, true, sounds.Get());
        sound->SetPosition(3.0f, 4.0f);
        ASSERT_TRUE(sound->Play());
        // The position is read only after a frame has run with the voice playing.
        g.Step();
        ASSERT_NE(sound->GetVoice(), nullptr);
        EXPECT_EQ(sound->GetVoice()->IsRelative(), row.relative);
        // The reference distance is the sound's intensity of 10.
        EXPECT_EQ(sound->GetVoice()->GetReferenceDistance(), 10.0f);
        const Math::Vector3D& at = sound->GetVoice()->GetPosition();
        EXPECT_EQ(at.x, row.position.x);
        EXPECT_EQ(at.y, row.position.y);
        EXPECT_EQ(at.z, row.position.z);
        sound->Destroy();
    }
    // The camera that leaves takes the depth with it.
    camera->Destroy();
    // Once the camera is destroyed and a frame has run, a new mode 1 sound falls back to z = 0.
    g.Step();
    SmartPointer<Kivo::Sound> sound = g.Add(path, 1, true, sounds.Get());
    sound->SetPosition(3.0f, 4.0f);
    ASSERT_TRUE(sound->Play());
    g.Step();
    ASSERT_NE(sound->GetVoice(), nullptr);
    EXPECT_EQ(sound->GetVoice()->GetPosition().z, 0.0f);
}

}  // namespace
