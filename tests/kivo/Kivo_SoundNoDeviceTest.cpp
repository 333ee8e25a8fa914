// Sound objects and jukeboxes on a machine without a sound device (OpenAL
// Soft's wave backend without an output file: no device opens). The game
// runs silently: every operation answers false or does nothing.

#include "KivoSoundSupport.h"
#include "KivoTestSupport.h"

#include "Audio_SoundEngine.h"
#include "Core_MemoryFile.h"
#include "Kivo_JukeBox.h"
#include "Kivo_Sound.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace KivoTest;

// Every row relies on the failed device open checked just below.
TEST(SoundNoDeviceTest, EveryOperationAnswersQuietly) {
    GameFolder folder;
    SmartPointer<TestFactory> factory(ENGINE_NEW TestFactory());
    TestGame game(factory);
    game.Update();
    // With no device the sound engine reports not initialised, and every later expectation depends
    // on that.
    ASSERT_FALSE(game.GetSoundEngine()->IsInitialised());
    const Core::String path = WriteTone("Sounds", "door.wav", 0.5, 0.5f);
    const std::vector<Core::String> tracks = WriteTracks(3, 1.0);

    SmartPointer<Kivo::Sound> sound(ENGINE_NEW Kivo::Sound(path, 1, 10.0f, true, 0.0f, false));
    game.GetCurrentLevel()->GetLayer(0u)->AddGameObject(sound.Get());
    SmartPointer<Kivo::JukeBox> jukeBox(ENGINE_NEW Kivo::JukeBox(tracks));
    game.GetCurrentLevel()->SetJukeBox(jukeBox);
    // Writes the object into a memory file and reads a new object back. It is true only if reading
    // did not fail and produced an object.
    auto roundTrip = [](Core::Object* object) {
        Core::MemoryFile out;
        out << object;
        Core::MemoryFile in(out.GetBuffer().bytes);
        SmartPointer<Core::Object> read;
        in >> read;
        return !in.HasFailed() && read;
    };

    struct Row {
        const char* what;
        std::function<bool()> quiet;
    };
    // The rows run in order on the same sound and jukebox, so Destroy comes last. The music volume
    // stays at its initial 1.0 and the voice volume at 0.0.
    const Row rows[] = {
        {"a sound opens no buffer", [&] { return sound->GetBuffer() == nullptr && sound->GetFileName() == path; }},
        {"Play", [&] { return !sound->Play(false) && !sound->Play(true) && !sound->GetVoice(); }},
        {"Stop, Pause, Rewind", [&] { sound->Stop(); sound->Pause(); sound->Rewind(); return !sound->IsPlaying(); }},
        {"volume and pitch are kept", [&] { sound->SetVolume(0.5f); sound->SetPitch(2.0f); return sound->GetVolume() == 0.5f && sound->GetPitch() == 2.0f; }},
        {"a sound saves and loads", [&] { return roundTrip(sound.Get()); }},
        {"a sound clones", [&] { SmartPointer<Core::Object> copy(sound->Clone()); return copy && !static_cast<Kivo::Sound*>(copy.Get())->GetBuffer(); }},
        {"a jukebox loads no track", [&] { return jukeBox->GetLoadedSounds().empty() && jukeBox->GetPlaylist(0)->GetTracksCount() == 0; }},
        {"PlayMusic", [&] { return !jukeBox->PlayMusic(-1) && !jukeBox->PlayMusic(1) && !jukeBox->GetVoice(); }},
        {"music controls", [&] { jukeBox->PauseMusic(); jukeBox->RewindMusic(); jukeBox->NextTrack(); jukeBox->PreviousTrack(); jukeBox->StopMusic(); return !jukeBox->IsMusicPlaying(); }},
        {"SetMusicVolume stores nothing", [&] { jukeBox->SetMusicVolume(0.5f, 1.0f); return jukeBox->GetMusicVolume() == 1.0f && jukeBox->GetVoiceVolume() == 0.0f; }},
        {"playlists", [&] { return jukeBox->AddPlaylist("Mine") && jukeBox->SetCurrentPlaylist("Mine") && !jukeBox->SetCurrentPlaylist("None") && !jukeBox->PlayMusic(0); }},
        {"a jukebox saves and loads", [&] { return roundTrip(jukeBox.Get()); }},
        {"frames run", [&] { for (int i = 0; i < 10; ++i) game.Step(1.0f / 60.0f); return !sound->GetVoice() && !jukeBox->GetVoice(); }},
        {"Destroy", [&] { sound->Destroy(); game.Step(1.0f / 60.0f); return sound->IsDetached(); }},
    };
    // A failing row is reported by its description.
    for (const Row& row : rows) EXPECT_TRUE(row.quiet()) << row.what;
    // Without a Game at all, too.
    game.Shutdown();
    // After Shutdown, a sound and a jukebox built directly still refuse to play.
    Kivo::Sound loose(path, 0, 10.0f, false, 0.0f, false);
    EXPECT_FALSE(loose.Play());
    Kivo::JukeBox box(tracks);
    EXPECT_FALSE(box.PlayMusic(-1));
    // Update on a jukebox with no game must return without playing anything.
    box.Update(1.0f);
}

}  // namespace
