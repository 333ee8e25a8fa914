#pragma once
// Kivo::Sound: a game object that plays one sound file (a door, a switch, a
// machine hum). It keeps one buffer and at most one voice of the game's sound
// engine, which owns both: the voice is made by the first Play, follows the
// object when the sound is positioned, and is handed back in the first
// Update after the engine reports it finished or stopped.
//
// Opening: a buffer already loaded with the same path and split is shared;
// otherwise a split other than 0 or preload decodes the whole file (an intro
// and a loop part for a split), and anything else decodes whole below
// Audio::SoundEngine::kStreamLimit bytes of samples and streams above it. A
// file that does not open leaves a silent object.
//
// Modes: 0 listener-relative (never positioned); 1 at the object's x and y
// and the depth of the active camera's layer (0 without an active camera);
// 2 at the object's x, y and its own layer's depth; any other value a
// world voice that is never moved.
//
// Without a Game or a sound device every operation does nothing or answers
// false. Volume below 0, pitch of 0 or less and non-finite values are
// ignored everywhere (setters, loads, clones and sync records).

#include "Core_ClassRegistry.h"
#include "Core_String.h"
#include "Kivo_GameObject.h"

#include <cstdint>

namespace Audio {
class SoundBuffer;
class SoundSource;
}  // namespace Audio

namespace Kivo {

class Sound : public GameObject {
    CORE_DECLARE_CLASS(Sound)
public:
    // Silent, with no file: a loaded record gives it its sound.
    Sound();
    // The level content passes the executable's directory, "\Resources\Sounds\"
    // and the file name, mode 0, intensity 10, split 0 and preload off.
    Sound(const Core::String& path, std::int32_t mode, float intensity, bool looping, float split, bool preload);
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;
    ~Sound() override;

    // Clone: a new sound opened on this one's file and settings, with its
    // volume, pitch, name and position.
    // The game-object record, then the file name without folders, mode,
    // split, preload, volume, pitch, intensity, looping and whether the voice
    // is playing. Load opens the name under "\Resources\Sounds\" of the
    // executable's directory and plays again what was playing (a paused
    // voice was not); a short or corrupt record changes nothing of the
    // sound.
    void Save(Core::File& file) override;
    void Load(Core::File& file) override;

    // Destroys the object, then stops its voice.
    void Destroy() override;
    // The game object's sync record, then volume, pitch, intensity, looping
    // and playing; receiving applies them and starts or stops the voice.
    void NetworkSyncSend(Core::File& file) override;
    void NetworkSyncReceive(Core::File& file) override;
    // The game object's update (OnUpdate once), then the voice: reference
    // distance, position, and handed back when no longer active.
    void Update(float dt) override;
    // Leaves the level for good: the voice is handed back and the buffer
    // forgotten (the engine frees both at its next reset).
    void Detach() override;

    // Any voice is handed back first; volume and pitch become 1.
    void Open(const Core::String& path, std::int32_t mode, float intensity, bool looping, float split,
              bool preload);

    // Makes the voice when there is none (or, with `restart`, stops the one
    // there is first), applies volume, pitch and looping and starts it.
    // False when the voice was already playing or could not be made.
    bool Play(bool restart = false);
    void Stop();
    void Pause();
    void Rewind();
    bool IsPlaying() const;
    // How many times Play has started the voice: a short sound started and
    // already over still counts.
    std::uint32_t GetStarts() const { return starts_; }

    void SetVolume(float volume);
    // The voice's gain when there is a voice, else the stored volume.
    float GetVolume() const;
    void SetPitch(float pitch);
    float GetPitch() const;
    // The voice's reference distance, applied every frame.
    void SetIntensity(float intensity);
    float GetIntensity() const { return intensity_; }
    void SetLooping(bool looping);
    bool GetLooping() const { return looping_; }

    const Core::String& GetFileName() const { return fileName_; }
    std::int32_t GetMode() const { return mode_; }
    float GetSplit() const { return split_; }
    bool GetPreload() const { return preload_; }
    Audio::SoundBuffer* GetBuffer() const { return buffer_; }
    Audio::SoundSource* GetVoice() const { return voice_; }

private:
    // Volume, pitch, intensity, looping and playing: the tail of both the
    // save record and the sync record.
    struct VoiceState {
        float volume = 1.0f;
        float pitch = 1.0f;
        float intensity = 10.0f;
        bool looping = false;
        bool playing = false;
        void Read(Core::File& file, float currentIntensity);
    };
    void WriteVoiceState(Core::File& file);
    void ReleaseVoice();

    Audio::SoundBuffer* buffer_ = nullptr;
    Audio::SoundSource* voice_ = nullptr;
    Core::String fileName_;
    bool looping_ = false;
    float split_ = 0.0f;
    std::int32_t mode_ = 0;
    float volume_ = 1.0f;
    float pitch_ = 1.0f;
    float intensity_ = 10.0f;
    bool preload_ = false;
    // The voice has been given the intensity (a new voice has OpenAL's own
    // reference distance).
    bool voiceHasIntensity_ = false;
    std::uint32_t starts_ = 0;
};

}  // namespace Kivo
