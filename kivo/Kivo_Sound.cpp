/*
 * Sound is a game object that plays one buffer of the current sound engine through at most one
 * voice. Open finds or loads the buffer and resets volume and pitch to 1. Play creates the voice
 * lazily and pushes the cached volume, pitch and looping onto it. Update keeps the voice's
 * reference distance and position in step, and destroys the voice once the engine no longer
 * reports it active. The cached fields outlive the voice, so the next Play re-applies them. Save
 * and NetworkSyncSend write one voice record through WriteVoiceState, and VoiceState::Read must
 * read it back in the same order.
 */
#include "Kivo_Sound.h"

#include "Audio_SoundEngine.h"
#include "Core_File.h"
#include "Kivo_Camera.h"
#include "Kivo_Game.h"
#include "Kivo_Layer.h"
#include "Kivo_Records.h"
#include "Math_Vector3D.h"

#include <cassert>
#include <cmath>
#include <string_view>

namespace Kivo {

CORE_IMPLEMENT_CLASS_NO_CLONE(Kivo::Sound, "Kivo::Sound")

namespace {

// The file name of a stored record: what follows the last separator of
// either kind, and nothing for a name that would leave the sounds folder.
Core::String StoredFileName(std::string_view name) {
    // Both separator kinds are cut, so "a/b\\c.wav" gives "c.wav", and "..\\.." gives "..", which
    // becomes empty.
    const std::size_t cut = name.find_last_of("\\/");
    if (cut != std::string_view::npos) name = name.substr(cut + 1);
    if (name == "." || name == "..") return Core::String();
    return Core::String(name);
}

}  // namespace

Sound::Sound() = default;

Sound::Sound(const Core::String& path, std::int32_t mode, float intensity, bool looping, float split, bool preload) {
    Open(path, mode, intensity, looping, split, preload);
}

Sound::~Sound() { ReleaseVoice(); }

void Sound::ReleaseVoice() {
    // When there is no engine, the pointer is still cleared, without DestroySource.
    if (!voice_) return;
    if (Audio::SoundEngine* engine = Game::CurrentSoundEngine()) engine->DestroySource(voice_);
    voice_ = nullptr;
}

void Sound::Open(const Core::String& path, std::int32_t mode, float intensity, bool looping, float split,
                 bool preload) {
    assert(std::isfinite(intensity) && std::isfinite(split));
    // The old voice goes first, so a reopened sound never plays its previous buffer.
    ReleaseVoice();
    preload_ = preload;
    // A split that is not a number would cut the sound nowhere.
    if (!std::isfinite(split)) split = 0.0f;
    buffer_ = nullptr;
    if (Audio::SoundEngine* engine = Game::CurrentSoundEngine(); engine && !path.empty()) {
        // A buffer already held for the same path and split is shared. A split or preload forces a
        // full load; otherwise the engine may stream the sound, within kStreamLimit.
        buffer_ = engine->FindSound(path, split);
        if (!buffer_)
            buffer_ = split != 0.0f || preload ? engine->LoadSound(path, split)
                                               : engine->LoadSoundOrStream(path, Audio::SoundEngine::kStreamLimit);
    }
    // A file that did not open keeps its name, so that a save still names it.
    fileName_ = buffer_ ? buffer_->GetFileName() : path;
    split_ = split;
    // In builds without asserts, a non-finite intensity falls back to 10. Each Open resets volume
    // and pitch to 1, so Load and Clone set them afterwards.
    intensity_ = std::isfinite(intensity) ? intensity : 10.0f;
    looping_ = looping;
    mode_ = mode;
    volume_ = 1.0f;
    pitch_ = 1.0f;
}

bool Sound::Play(bool restart) {
    Audio::SoundEngine* engine = Game::CurrentSoundEngine();
    if (!engine || !buffer_) return false;
    if (!voice_) {
        // A new voice has not yet received the intensity, so Update sends it the reference
        // distance.
        voice_ = engine->CreateSource(buffer_, mode_ == 0, looping_);
        voiceHasIntensity_ = false;
    }
    else if (restart)
        engine->Stop(voice_);
    if (!voice_) return false;
    voice_->SetVolume(volume_);
    voice_->SetPitch(pitch_);
    voice_->SetLooping(looping_);
    if (!engine->Play(voice_)) return false;
    // Counts only starts the engine accepted.
    ++starts_;
    return true;
}

void Sound::Stop() {
    if (Audio::SoundEngine* engine = Game::CurrentSoundEngine(); engine && voice_) engine->Stop(voice_);
}

void Sound::Pause() {
    if (Audio::SoundEngine* engine = Game::CurrentSoundEngine(); engine && voice_) engine->Pause(voice_);
}

void Sound::Rewind() {
    if (Audio::SoundEngine* engine = Game::CurrentSoundEngine(); engine && voice_) engine->Rewind(voice_);
}

bool Sound::IsPlaying() const {
    Audio::SoundEngine* engine = Game::CurrentSoundEngine();
    return engine && voice_ && engine->IsPlaying(voice_);
}

void Sound::SetVolume(float volume) {
    assert(!std::isnan(volume));
    // Negative, NaN and infinite volumes are ignored. The value is stored even with no voice, so
    // the next Play applies it.
    if (!(volume >= 0.0f) || !std::isfinite(volume)) return;
    volume_ = volume;
    if (voice_) voice_->SetVolume(volume);
}

float Sound::GetVolume() const { return voice_ ? voice_->GetVolume() : volume_; }

void Sound::SetPitch(float pitch) {
    assert(!std::isnan(pitch));
    // The pitch must be strictly positive: 0 is refused, as are NaN and infinity.
    if (!(pitch > 0.0f) || !std::isfinite(pitch)) return;
    pitch_ = pitch;
    if (voice_) voice_->SetPitch(pitch);
}

float Sound::GetPitch() const { return voice_ ? voice_->GetPitch() : pitch_; }

void Sound::SetIntensity(float intensity) {
    assert(std::isfinite(intensity));
    // Only the cached value changes; Update sends it to the voice.
    if (std::isfinite(intensity)) intensity_ = intensity;
}

void Sound::SetLooping(bool looping) {
    looping_ = looping;
    if (voice_) voice_->SetLooping(looping);
}

// Stops the voice but keeps it; Detach is what releases it.
void Sound::Destroy() {
    GameObject::Destroy();
    Stop();
}

void Sound::Detach() {
    GameObject::Detach();
    ReleaseVoice();
    // The engine frees its buffers at its next reset, which follows a level's
    // end: an object that has left its level must not reach them after it.
    buffer_ = nullptr;
}

void Sound::Update(float dt) {
    // The game object's update runs OnUpdate; the sound adds only its voice.
    GameObject::Update(dt);
    if (!voice_) return;
    Audio::SoundEngine* engine = Game::CurrentSoundEngine();
    if (!engine) {
        voice_ = nullptr;
        return;
    }
    // The voice keeps what it was given: only changes reach OpenAL.
    if (!voiceHasIntensity_ || voice_->GetReferenceDistance() != intensity_)
        voiceHasIntensity_ = voice_->SetReferenceDistance(intensity_);
    // In mode 1, z comes from the active camera's layer; in mode 2, from the sound's own layer.
    // Other modes leave the voice's position alone.
    if (mode_ == 1 || mode_ == 2) {
        float z = 0.0f;
        if (mode_ == 1) {
            const Camera* camera = Camera::GetActiveCamera();
            const Layer* layer = camera ? camera->GetLayer() : nullptr;
            if (layer) z = layer->GetZOrder();
        } else if (const Layer* layer = GetLayer()) {
            z = layer->GetZOrder();
        }
        const Math::Vector3D& at = voice_->GetPosition();
        if (at.x != GetPositionX() || at.y != GetPositionY() || at.z != z)
            voice_->SetPosition(Math::Vector3D(GetPositionX(), GetPositionY(), z));
    }
    // Once the engine no longer reports the voice active, it is destroyed, and the next Play
    // creates a fresh one.
    if (!engine->IsActive(voice_)) {
        engine->DestroySource(voice_);
        voice_ = nullptr;
    }
}

Core::Object* Sound::Clone() const {
    // Open resets volume and pitch, so they are copied after construction; whether the original is
    // playing is not copied.
    auto* copy = ENGINE_NEW Sound(fileName_, mode_, intensity_, looping_, split_, preload_);
    copy->SetVolume(GetVolume());
    copy->SetPitch(GetPitch());
    copy->SetName(GetName());
    copy->SetPosition(GetPosition());
    // A scripted original would hand the copy to its script's "OnClone"
    // here; that comes with the script glue of the objects.
    return copy;
}

void Sound::Save(Core::File& file) {
    GameObject::Save(file);
    // Only the bare file name is stored; Load rebuilds the path under the game directory.
    file << StoredFileName(fileName_.View()) << mode_ << split_ << preload_;
    WriteVoiceState(file);
}

void Sound::Load(Core::File& file) {
    GameObject::Load(file);
    if (file.HasFailed()) return;
    Core::String name;
    file >> name;
    std::int32_t mode = 0;
    file >> mode;
    float split = 0.0f;
    bool preload = false;
    Records::ReadFinite(file, split);
    Records::ReadFlag(file, preload);
    VoiceState state;
    // 10 is the starting intensity handed to Read, the same fallback Open uses.
    state.Read(file, 10.0f);
    if (file.HasFailed()) return;

    name = StoredFileName(name.View());
    // An empty name opens with no path, leaving no buffer, so Play then returns false.
    Open(name.empty() ? Core::String() : Game::GetDirectory() + "\\Resources\\Sounds\\" + name, mode,
         state.intensity, state.looping, split, preload);
    SetVolume(state.volume);
    SetPitch(state.pitch);
    if (state.playing) Play(false);
}

void Sound::WriteVoiceState(Core::File& file) {
    file << GetVolume() << GetPitch() << intensity_ << looping_ << IsPlaying();
}

void Sound::VoiceState::Read(Core::File& file, float currentIntensity) {
    intensity = currentIntensity;
    Records::ReadFinite(file, volume);
    Records::ReadFinite(file, pitch);
    Records::ReadFinite(file, intensity);
    Records::ReadFlag(file, looping);
    Records::ReadFlag(file, playing);
}

void Sound::NetworkSyncSend(Core::File& file) {
    GameObject::NetworkSyncSend(file);
    WriteVoiceState(file);
}

void Sound::NetworkSyncReceive(Core::File& file) {
    GameObject::NetworkSyncReceive(file);
    if (file.HasFailed()) return;
    VoiceState state;
    state.Read(file, intensity_);
    if (file.HasFailed()) return;

    SetLooping(state.looping);
    // This assigns the intensity directly; Update pushes it to the voice.
    intensity_ = state.intensity;
    SetVolume(state.volume);
    SetPitch(state.pitch);
    if (state.playing) {
        // Starts the sound only when it is not already playing, so repeated syncs do not restart a
        // running sound; a sender that is not playing stops it.
        if (!voice_ || !IsPlaying()) Play(true);
    } else if (voice_) {
        Stop();
    }
}

}  // namespace Kivo
