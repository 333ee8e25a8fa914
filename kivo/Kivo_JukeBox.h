#pragma once
// Kivo::JukeBox and Kivo::Playlist: a level's music player. The jukebox holds
// the music tracks it loaded, named playlists over them ("Default", with every
// track in the order given, always first) and one playing track that fades
// in, fades out and cross-fades into the next. The level owns its jukebox,
// updates it once a frame after its layers, stops it when it is cleared and
// saves it with itself. Music plays through listener-relative voices of the
// game's sound engine, which owns the voices and the buffers.
//
// Time is counted in the dt the level passes, not on the audio thread: a
// track hands over to the next when the time it has been heard reaches its
// duration less the fade time (at its end with a fade time of 0); a voice
// the engine ends earlier (a stop, a shorter file) is noticed in the next
// update. Shuffle draws from the program's one random source.
//
// Without a Game or a sound device every operation does nothing or answers
// false. Gains never go below 0; a fade time of 0 and volume changes over 0
// or fewer seconds act at once.

#include "Core_ClassRegistry.h"
#include "Core_Object.h"
#include "Core_SmartPointer.h"
#include "Core_String.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace Audio {
class SoundBuffer;
class SoundEngine;
class SoundSource;
}  // namespace Audio

namespace Kivo {

class JukeBox;

class Playlist : public Core::Object {
    CORE_DECLARE_CLASS_NO_CLONE(Playlist)
public:
    struct Track {
        // The path the sound was opened from, as given to the jukebox.
        Core::String name;
        Audio::SoundBuffer* buffer = nullptr;
        // Replays before the jukebox moves on.
        std::int32_t repeats = 0;
        bool played = false;
    };

    Playlist() = default;
    Playlist(const Playlist&) = delete;
    Playlist& operator=(const Playlist&) = delete;

    // Name, the owner as an object reference, the track count, and each
    // track's name and repeats. Load reads the whole record first (a short
    // or corrupt one changes nothing), then keeps the tracks that match one
    // of the owner's loaded sounds (see JukeBox::FindLoadedSound). Only a
    // jukebox loading its own record stays the owner of a playlist read.
    void Save(Core::File& file) override;
    void Load(Core::File& file) override;

    const Core::String& GetName() const { return name_; }
    void SetName(const Core::String& name) { name_ = name; }
    // Not counted: the jukebox holds its playlists.
    JukeBox* GetOwner() const { return owner_; }
    void SetOwner(JukeBox* owner) { owner_ = owner; }

    // Nothing for a null buffer. A negative repeat count becomes 0.
    void AddTrack(const Core::String& name, Audio::SoundBuffer* buffer, std::int32_t repeats = 0);
    std::size_t GetTracksCount() const { return tracks_.size(); }
    Track* GetTrack(std::int32_t index);
    const std::vector<Track>& GetTracks() const { return tracks_; }
    bool AllPlayed() const;
    void ClearPlayed();

private:
    friend class JukeBox;
    // Tracks read by Load whose sounds are looked up once the owner has them.
    struct StoredTrack {
        Core::String name;
        std::int32_t repeats = 0;
    };
    // Keeps the stored tracks that match a sound of `owner` (all are dropped
    // without one).
    void ResolveTracks(JukeBox* owner);

    std::vector<Track> tracks_;
    std::vector<StoredTrack> stored_;
    Core::String name_;
    JukeBox* owner_ = nullptr;
    // Set while Load reads the record.
    bool reading_ = false;
};

class JukeBox : public Core::Object {
    CORE_DECLARE_CLASS_NO_CLONE(JukeBox)
public:
    // No tracks and no playlists (what loading starts from).
    JukeBox();
    explicit JukeBox(const std::vector<Core::String>& paths);
    JukeBox(const JukeBox&) = delete;
    JukeBox& operator=(const JukeBox&) = delete;
    // Lets go of the playlists; the voices and buffers are the engine's.
    ~JukeBox() override;

    // The loaded sounds as their paths from "\resources" (or "\Resources")
    // on, the playlists and the current one as object references, the play
    // state and the volumes. Load reads the whole record before it changes
    // anything: the sounds are loaded again under the executable's
    // directory, the saved playlists follow a fresh "Default", and when the
    // saved jukebox was playing its current track starts from the beginning.
    // A short or corrupt record, a playlist listed twice or one of another
    // jukebox, or a current playlist that is not listed, changes nothing.
    void Save(Core::File& file) override;
    void Load(Core::File& file) override;

    // Hands back any voice, then loads every path that opens (decoded whole
    // below the engine's stream limit, streamed above it) and makes them the
    // tracks of a new "Default" playlist, which becomes the only one; the
    // play state returns to its defaults.
    void SetTracks(const std::vector<Core::String>& paths);
    // A new empty playlist, appended; it becomes current when there is none.
    Playlist* AddPlaylist(const Core::String& name);
    Playlist* FindPlaylist(const Core::String& name) const;
    // False, changing nothing, for an unknown name; otherwise the music
    // stops and the playlist becomes current with no track chosen.
    bool SetCurrentPlaylist(const Core::String& name);

    // Starts the track at `index` of the current playlist (an index out of
    // range: track 0, or a random unplayed one with shuffle), fading it in;
    // the playing track fades out (cut at once when it is the same sound).
    bool PlayMusic(std::int32_t index = -1);
    // The playing track fades out; nothing is chosen any more.
    void StopMusic();
    void PauseMusic();
    // From the start of the track; the time heard starts again.
    void RewindMusic();
    bool IsMusicPlaying() const;
    // The playing voice moves to `volume` over `seconds` (at once for 0 or
    // fewer). Nothing without a voice. A negative volume is 0.
    void SetMusicVolume(float volume, float seconds = 0.0f);
    // The target volume.
    float GetMusicVolume() const { return musicVolume_; }
    // The playing voice's gain, 0 without one.
    float GetVoiceVolume() const;
    void SetRepeat(bool repeat) { repeat_ = repeat; }
    bool GetRepeat() const { return repeat_; }
    void SetShuffle(bool shuffle) { shuffle_ = shuffle; }
    bool GetShuffle() const { return shuffle_; }
    // Negative becomes 0; a value that is not a number is ignored.
    void SetFadeTime(float seconds);
    float GetFadeTime() const { return fadeTime_; }
    void NextTrack();
    void PreviousTrack();

    // Once a frame, from the level.
    void Update(float dt);
    // At the level's clear: the music stops, both voices are handed back and
    // the buffers forgotten (the engine frees them at its next reset).
    void Unload();

    // The first loaded sound whose file name is `name`, else the first whose
    // path from its last "\Resources\" component on matches the name's, case
    // ignored (a game folder that moved keeps its playlists); null otherwise.
    Audio::SoundBuffer* FindLoadedSound(std::string_view name) const;
    const std::vector<Audio::SoundBuffer*>& GetLoadedSounds() const { return loadedSounds_; }
    std::size_t GetPlaylistsCount() const { return playlists_.size(); }
    Playlist* GetPlaylist(std::size_t index) const;
    Playlist* GetCurrentPlaylist() const { return currentPlaylist_; }
    std::int32_t GetCurrentTrack() const { return currentTrack_; }
    std::int32_t GetRepeatCount() const { return repeatCount_; }
    bool IsPlaying() const { return playing_; }
    float GetElapsed() const { return elapsed_; }
    float GetVolumeRate() const { return volumeRate_; }
    float GetFadeOutRate() const { return fadeOutRate_; }
    Audio::SoundSource* GetVoice() const { return voice_; }
    Audio::SoundSource* GetFadingVoice() const { return fadingVoice_; }

private:
    friend class Playlist;
    Playlist::Track* CurrentTrack() const;
    // A random index of the current playlist whose track is not played.
    std::int32_t DrawUnplayed() const;
    // The voice becomes the fading voice (the previous one handed back),
    // fading out over `seconds` (at once for 0 or fewer).
    void FadeOutVoice(Audio::SoundEngine* engine, float seconds);
    // Marks the current track played and starts the next one.
    void ChooseNextTrack(Audio::SoundEngine* engine);
    // A voice for `index`, started and fading in; false when it did not start.
    bool StartTrack(Audio::SoundEngine* engine, std::int32_t index);
    void DropVoices(Audio::SoundEngine* engine);

    std::vector<Audio::SoundBuffer*> loadedSounds_;
    std::vector<Core::SmartPointer<Playlist>> playlists_;
    Playlist* currentPlaylist_ = nullptr;
    std::int32_t currentTrack_ = -1;
    std::int32_t repeatCount_ = 0;
    Audio::SoundSource* voice_ = nullptr;
    Audio::SoundSource* fadingVoice_ = nullptr;
    bool playing_ = false;
    bool repeat_ = false;
    bool shuffle_ = false;
    float musicVolume_ = 1.0f;
    float fadeTime_ = 0.0f;
    float volumeRate_ = 0.0f;
    float fadeOutRate_ = 0.0f;
    float elapsed_ = 0.0f;
    // Set while Load reads: the playlists read wait for the loaded sounds.
    bool loading_ = false;
};

}  // namespace Kivo
