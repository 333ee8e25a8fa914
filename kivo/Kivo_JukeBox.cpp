/*
 * Loads music through the game's sound engine, groups it into playlists, and runs one playing
 * voice and one fading voice frame by frame so that tracks cross-fade. SetTracks rebuilds
 * everything around a fresh "Default" playlist. PlayMusic, StopMusic and the track-stepping calls
 * move the playing voice into the fading slot through FadeOutVoice and open a new one through
 * StartTrack. Update counts the time heard, replays a track for its repeats, hands over to
 * ChooseNextTrack once the time left is within the fade time, and steps both gains. Save writes
 * sounds as resource-relative names; during JukeBox::Load, playlists read with loading_ set keep
 * their stored tracks until the jukebox resolves them.
 */
#include "Kivo_JukeBox.h"

#include "Audio_SoundEngine.h"
#include "Core_File.h"
#include "Gui_Graphics.h"
#include "Kivo_Game.h"
#include "Kivo_Records.h"
#include "Math_Random.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cmath>
#include <string>

namespace Kivo {

CORE_IMPLEMENT_CLASS_NO_CLONE(Kivo::Playlist, "Kivo::Playlist")
CORE_IMPLEMENT_CLASS_NO_CLONE(Kivo::JukeBox, "Kivo::JukeBox")

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// What follows the last "\Resources\" component of a path (either separator,
// any case), lower case with backslashes; empty when there is none.
std::string ResourceTail(std::string_view path) {
    const std::size_t found = GUI::FindResourceFolderEnd(path);
    std::string tail;
    if (found == std::string_view::npos) return tail;
    // Separators become backslashes and letters lower case, so the same file under differently
    // cased or slashed folders yields one tail; the cast through unsigned char keeps bytes above
    // 127 from reaching tolower as negative values.
    for (char c : path.substr(found)) tail.push_back(IsSeparator(c) ? '\\' : static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return tail;
}

// The stored form of a loaded sound: its path from the first "\resources" on,
// else from the first "\Resources" on, else the path unchanged (which will
// not open under another directory).
Core::String StoredSoundName(const Core::String& path) {
    // The lower-case form is searched first, so a path holding both spellings is cut at
    // "\resources" even when "\Resources" comes earlier.
    std::size_t at = path.View().find("\\resources");
    if (at == std::string_view::npos) at = path.View().find("\\Resources");
    return at == std::string_view::npos ? path : Core::String(path.View().substr(at));
}

// A stored name is a path below the executable's directory: it starts with a
// separator and never climbs out through "..".
bool IsBelowDirectory(std::string_view name) {
    // A relative name such as "music\a.ogg" fails here and is dropped by Load, since Load appends
    // the name straight onto the directory.
    if (name.empty() || !IsSeparator(name.front())) return false;
    std::size_t start = 0;
    // The bound is <= so the component after the last separator is checked too: "\a\.." splits
    // into "", "a" and "..", and is refused.
    while (start <= name.size()) {
        std::size_t end = start;
        while (end < name.size() && !IsSeparator(name[end])) ++end;
        if (name.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

// A voice's gain after `rate` x dt towards `target`, never past it.
float Approach(float gain, float rate, float dt, float target) {
    const float next = gain + rate * dt;
    // The sign of the rate picks the clamp: gain 0.9, rate 0.5, dt 0.4 gives 1.1, clamped to a
    // target of 1.
    return rate > 0.0f ? std::min(next, target) : std::max(next, target);
}

}  // namespace

// ---- Playlist

void Playlist::AddTrack(const Core::String& name, Audio::SoundBuffer* buffer, std::int32_t repeats) {
    // Null buffers are skipped, so every track in tracks_ has a buffer that StartTrack and Update
    // can use.
    if (!buffer) return;
    tracks_.push_back(Track{name, buffer, std::max(repeats, 0), false});
}

Playlist::Track* Playlist::GetTrack(std::int32_t index) {
    // A negative index, including the -1 that means no track chosen, gives null.
    return index >= 0 && static_cast<std::size_t>(index) < tracks_.size() ? &tracks_[static_cast<std::size_t>(index)]
                                                                          : nullptr;
}

bool Playlist::AllPlayed() const {
    // An empty playlist counts as all played; callers that draw a track check for empty first.
    return std::all_of(tracks_.begin(), tracks_.end(), [](const Track& track) { return track.played; });
}

void Playlist::ClearPlayed() {
    for (Track& track : tracks_) track.played = false;
}

void Playlist::Save(Core::File& file) {
    file << name_;
    file << static_cast<Core::Object*>(owner_);
    file << static_cast<std::int32_t>(tracks_.size());
    for (const Track& track : tracks_) file << track.name << track.repeats;
}

void Playlist::Load(Core::File& file) {
    // The guard sets reading_ for the whole of Load and clears it on every return, including the
    // early one on failure; while it is set, a JukeBox::Load reading this playlist accepts it
    // before owner_ names that jukebox.
    struct Reading {
        bool& flag;
        explicit Reading(bool& f) : flag(f) { flag = true; }
        ~Reading() { flag = false; }
    } reading(reading_);
    Core::String name;
    file >> name;
    JukeBox* owner = file.ReadObjectAs<JukeBox>();
    std::uint32_t count = 0;
    Core::ReadCount(file, count, 8);
    std::vector<StoredTrack> stored;
    // Everything is read into locals first, so a failed record leaves name_, stored_ and tracks_
    // as they were.
    for (std::uint32_t i = 0; i < count && !file.HasFailed(); ++i) {
        StoredTrack track;
        file >> track.name >> track.repeats;
        track.repeats = std::max(track.repeats, 0);
        stored.push_back(std::move(track));
    }
    if (file.HasFailed()) return;
    name_ = name;
    stored_.swap(stored);
    // A jukebox that is reading its own record has not loaded its sounds
    // yet: it resolves the tracks when it has, and lists the playlist (or
    // fails). An owner that does not list the playlist only lends its
    // sounds: it is not kept, as nothing keeps it alive for the playlist.
    if (owner && owner->loading_) {
        owner_ = owner;
        return;
    }
    // With a null owner every stored track is dropped, leaving the playlist empty.
    ResolveTracks(owner);
    const bool listed = owner && std::find(owner->playlists_.begin(), owner->playlists_.end(), this) !=
                                     owner->playlists_.end();
    owner_ = listed ? owner : nullptr;
}

void Playlist::ResolveTracks(JukeBox* owner) {
    // A track takes the buffer's file name rather than the stored name, so one matched by its
    // resource tail carries the newly loaded path; stored_ is emptied, so a second call leaves no
    // tracks.
    tracks_.clear();
    for (const StoredTrack& stored : stored_) {
        Audio::SoundBuffer* buffer = owner ? owner->FindLoadedSound(stored.name.View()) : nullptr;
        if (buffer) tracks_.push_back(Track{buffer->GetFileName(), buffer, stored.repeats, false});
    }
    stored_.clear();
}

// ---- JukeBox

JukeBox::JukeBox() = default;

JukeBox::JukeBox(const std::vector<Core::String>& paths) { SetTracks(paths); }

JukeBox::~JukeBox() {
    // A playlist someone else still holds must not name a freed jukebox.
    for (const auto& playlist : playlists_)
        if (playlist->owner_ == this) playlist->owner_ = nullptr;
}

void JukeBox::DropVoices(Audio::SoundEngine* engine) {
    if (engine) {
        engine->DestroySource(fadingVoice_);
        engine->DestroySource(voice_);
    }
    fadingVoice_ = nullptr;
    voice_ = nullptr;
}

// Voices go before the buffers are forgotten, and playlists held elsewhere are detached so they
// never name this jukebox once it drops them.
void JukeBox::SetTracks(const std::vector<Core::String>& paths) {
    Audio::SoundEngine* engine = Game::CurrentSoundEngine();
    DropVoices(engine);
    loadedSounds_.clear();
    for (const auto& playlist : playlists_)
        if (playlist->owner_ == this) playlist->owner_ = nullptr;
    playlists_.clear();
    if (engine)
        for (const Core::String& path : paths)
            if (Audio::SoundBuffer* buffer = engine->LoadSoundOrStream(path, Audio::SoundEngine::kStreamLimit))
                loadedSounds_.push_back(buffer);
    // currentPlaylist_ is cleared first so that AddPlaylist makes the new "Default" current.
    currentPlaylist_ = nullptr;
    currentTrack_ = -1;
    repeatCount_ = 0;
    Playlist* defaults = AddPlaylist("Default");
    for (const Core::String& path : paths) {
        // Only a buffer whose file name equals the path exactly gets a track; a path that did not
        // load gets none, and a path given twice gives two tracks with the first match.
        const auto it = std::find_if(loadedSounds_.begin(), loadedSounds_.end(),
                                     [&](const Audio::SoundBuffer* buffer) { return buffer->GetFileName() == path; });
        if (it != loadedSounds_.end()) defaults->AddTrack(path, *it);
    }
    musicVolume_ = 1.0f;
    fadeTime_ = 0.0f;
    volumeRate_ = 0.0f;
    fadeOutRate_ = 0.0f;
    elapsed_ = 0.0f;
    playing_ = repeat_ = shuffle_ = false;
}

Playlist* JukeBox::AddPlaylist(const Core::String& name) {
    // The SmartPointer in playlists_ keeps the playlist alive; names may repeat, and FindPlaylist
    // returns the first.
    Core::SmartPointer<Playlist> playlist(ENGINE_NEW Playlist());
    playlist->SetName(name);
    playlist->SetOwner(this);
    playlists_.push_back(playlist);
    if (!currentPlaylist_) currentPlaylist_ = playlist.Get();
    return playlist.Get();
}

Playlist* JukeBox::FindPlaylist(const Core::String& name) const {
    for (const auto& playlist : playlists_)
        if (playlist->GetName() == name) return playlist.Get();
    return nullptr;
}

Playlist* JukeBox::GetPlaylist(std::size_t index) const {
    return index < playlists_.size() ? playlists_[index].Get() : nullptr;
}

bool JukeBox::SetCurrentPlaylist(const Core::String& name) {
    Playlist* found = FindPlaylist(name);
    if (!found) return false;
    // StopMusic fades the old voice and clears the played marks before the switch.
    StopMusic();
    currentTrack_ = -1;
    repeatCount_ = 0;
    if (currentPlaylist_) currentPlaylist_->ClearPlayed();
    currentPlaylist_ = found;
    return true;
}

Audio::SoundBuffer* JukeBox::FindLoadedSound(std::string_view name) const {
    // Exact names are tried before tails, so a tail match is used only when no loaded path is
    // identical; a name with no "\Resources\" component stops after the exact pass.
    for (Audio::SoundBuffer* buffer : loadedSounds_)
        if (buffer->GetFileName().View() == name) return buffer;
    const std::string tail = ResourceTail(name);
    if (tail.empty()) return nullptr;
    for (Audio::SoundBuffer* buffer : loadedSounds_)
        if (ResourceTail(buffer->GetFileName().View()) == tail) return buffer;
    return nullptr;
}

Playlist::Track* JukeBox::CurrentTrack() const {
    return currentPlaylist_ ? currentPlaylist_->GetTrack(currentTrack_) : nullptr;
}

std::int32_t JukeBox::DrawUnplayed() const {
    // currentPlaylist_ must be non-null; it is read without a check.
    const auto& tracks = currentPlaylist_->tracks_;
    // 0 is returned when nothing is left unplayed, so a caller always gets a valid index for a
    // non-empty playlist.
    if (tracks.empty() || currentPlaylist_->AllPlayed()) return 0;
    const int count = static_cast<int>(tracks.size());
    int index = Math::Random() % count;
    while (tracks[static_cast<std::size_t>(index)].played) index = Math::Random() % count;
    return index;
}

void JukeBox::FadeOutVoice(Audio::SoundEngine* engine, float seconds) {
    // Only one voice fades at a time: a voice still fading from an earlier change is cut here.
    engine->DestroySource(fadingVoice_);
    fadingVoice_ = voice_;
    voice_ = nullptr;
    // No time left to fade in: the rate of 0 hands the voice back at the
    // next update.
    fadeOutRate_ = fadingVoice_ && seconds > 0.0f ? -fadingVoice_->GetVolume() / seconds : 0.0f;
}

bool JukeBox::StartTrack(Audio::SoundEngine* engine, std::int32_t index) {
    Playlist::Track* track = currentPlaylist_->GetTrack(index);
    if (!track) return false;
    // The same sound cannot fade out and in at once (a stream has a single
    // voice): the old voice goes now.
    if (fadingVoice_ && fadingVoice_->GetSoundBuffer() == track->buffer) {
        engine->DestroySource(fadingVoice_);
        fadingVoice_ = nullptr;
    }
    voice_ = engine->CreateSource(track->buffer, true, false);
    if (!engine->Play(voice_)) return false;
    // The voice starts silent and SetMusicVolume derives the fade-in rate from 0: volume 1 with a
    // fade time of 2 gives 0.5 per second, or full volume at once for a fade time of 0.
    voice_->SetVolume(0.0f);
    SetMusicVolume(musicVolume_, fadeTime_);
    // elapsed_ restarts so that the handover in Update is timed from this track's start.
    elapsed_ = 0.0f;
    currentTrack_ = index;
    return true;
}

bool JukeBox::PlayMusic(std::int32_t index) {
    Audio::SoundEngine* engine = Game::CurrentSoundEngine();
    if (!engine || !currentPlaylist_ || currentPlaylist_->tracks_.empty()) return false;
    // Clearing the marks first lets DrawUnplayed always find a track.
    if (currentPlaylist_->AllPlayed()) currentPlaylist_->ClearPlayed();
    const auto count = static_cast<std::int32_t>(currentPlaylist_->tracks_.size());
    // Example: index -1 without shuffle plays track 0.
    if (index < 0 || index >= count) index = shuffle_ ? DrawUnplayed() : 0;
    currentPlaylist_->tracks_[static_cast<std::size_t>(index)].played = false;
    // The old voice moves to the fading slot before StartTrack, so its same-sound check can cut
    // it.
    FadeOutVoice(engine, fadeTime_);
    if (!StartTrack(engine, index)) return false;
    repeatCount_ = 0;
    // playing_ is set only once the voice has started.
    playing_ = true;
    return true;
}

void JukeBox::StopMusic() {
    if (Audio::SoundEngine* engine = Game::CurrentSoundEngine())
        FadeOutVoice(engine, fadeTime_);
    else
        fadingVoice_ = voice_ = nullptr;
    if (currentPlaylist_) currentPlaylist_->ClearPlayed();
    repeatCount_ = 0;
    playing_ = false;
    elapsed_ = 0.0f;
    currentTrack_ = -1;
}

void JukeBox::PauseMusic() {
    // playing_ stays set; Update counts time only while the engine reports the voice playing.
    if (Audio::SoundEngine* engine = Game::CurrentSoundEngine(); engine && voice_) engine->Pause(voice_);
}

void JukeBox::RewindMusic() {
    if (Audio::SoundEngine* engine = Game::CurrentSoundEngine(); engine && voice_) {
        engine->Rewind(voice_);
        elapsed_ = 0.0f;
    }
}

bool JukeBox::IsMusicPlaying() const {
    Audio::SoundEngine* engine = Game::CurrentSoundEngine();
    return engine && voice_ && engine->IsPlaying(voice_);
}

void JukeBox::SetMusicVolume(float volume, float seconds) {
    assert(std::isfinite(volume) && !std::isnan(seconds));
    // With no voice the target volume is not stored either, so a volume set before PlayMusic is
    // lost.
    if (!voice_ || !std::isfinite(volume) || std::isnan(seconds)) return;
    musicVolume_ = std::max(volume, 0.0f);
    if (seconds > 0.0f && std::isfinite(seconds)) {
        // Example: target 1 from a gain of 0.25 over 1.5 seconds gives 0.5 per second; lowering
        // the volume gives a negative rate.
        volumeRate_ = (musicVolume_ - voice_->GetVolume()) / seconds;
    } else {
        volumeRate_ = 0.0f;
        voice_->SetVolume(musicVolume_);
    }
}

float JukeBox::GetVoiceVolume() const { return voice_ ? voice_->GetVolume() : 0.0f; }

void JukeBox::SetFadeTime(float seconds) {
    assert(!std::isnan(seconds));
    if (std::isnan(seconds)) return;
    // An infinite fade time is kept, and Update then hands over as soon as a track's repeats are
    // used up.
    fadeTime_ = std::max(seconds, 0.0f);
}

// The neighbours of the current track are counted wide: a loaded track
// index may be any 32-bit value.
void JukeBox::NextTrack() {
    // Example: a current track of 2147483647 gives 2147483648 here without overflow, and it fails
    // the size check.
    const std::int64_t next = std::int64_t{currentTrack_} + 1;
    if (currentPlaylist_ && next >= 0 && static_cast<std::uint64_t>(next) < currentPlaylist_->tracks_.size())
        PlayMusic(static_cast<std::int32_t>(next));
}

void JukeBox::PreviousTrack() {
    const std::int64_t previous = std::int64_t{currentTrack_} - 1;
    // A previous index beyond the track count is passed on, and PlayMusic then picks track 0 or a
    // shuffled one.
    if (currentPlaylist_ && previous >= 0) PlayMusic(static_cast<std::int32_t>(previous));
}

void JukeBox::ChooseNextTrack(Audio::SoundEngine* engine) {
    if (!currentPlaylist_) return;
    // The track just heard is marked before the check, so the last unplayed one ends the music
    // when repeat is off.
    if (Playlist::Track* track = CurrentTrack()) track->played = true;
    if (currentPlaylist_->AllPlayed()) {
        if (!repeat_) return;  // the music ends
        currentPlaylist_->ClearPlayed();
    }
    // With shuffle and repeat the marks were just cleared, so the track that just ended can be
    // drawn again.
    std::int32_t next = shuffle_ ? DrawUnplayed() : currentTrack_ + 1;
    // Example: three tracks, current 2, repeat on: next is 3, which wraps to 0; a negative next
    // also wraps, as it converts to a huge size.
    if (repeat_ && static_cast<std::size_t>(next) >= currentPlaylist_->tracks_.size()) next = 0;
    StartTrack(engine, next);
}

void JukeBox::Update(float dt) {
    assert(std::isfinite(dt) && dt >= 0.0f);
    Audio::SoundEngine* engine = Game::CurrentSoundEngine();
    if (!engine) return;
    if (!voice_) {
        elapsed_ = 0.0f;
    } else if (engine->IsActive(voice_)) {
        if (playing_ && engine->IsPlaying(voice_)) {
            elapsed_ += dt;
            const Playlist::Track* track = CurrentTrack();
            // While repeats remain, the track plays to its end and the branch below replays it
            // without a cross-fade.
            if (!track || repeatCount_ >= track->repeats) {
                const float duration = static_cast<float>(voice_->GetSoundBuffer()->GetDuration());
                const float remaining = duration - elapsed_;
                // Example: duration 180, fade time 3, elapsed 177.2: remaining is 2.8, so the old
                // voice fades over 2.8 seconds while the next fades in over 3.
                if (fadeTime_ >= remaining) {
                    // The old track fades over what is left of it; at its
                    // end already, it is cut.
                    FadeOutVoice(engine, remaining);
                    elapsed_ = 0.0f;
                    repeatCount_ = 0;
                    ChooseNextTrack(engine);
                }
            }
        }
    } else {
        // A voice that ends after the music has stopped is handed back without choosing another
        // track.
        if (!playing_) {
            engine->DestroySource(voice_);
            voice_ = nullptr;
            return;
        }
        const Playlist::Track* track = CurrentTrack();
        if (track && repeatCount_ < track->repeats) {
            // Repeats of 2 play the track three times; each replay starts at full volume, with no
            // fade-in.
            ++repeatCount_;
            engine->Play(voice_);
            voice_->SetVolume(musicVolume_);
            elapsed_ = 0.0f;
            return;
        }
        repeatCount_ = 0;
        engine->DestroySource(voice_);
        voice_ = nullptr;
        elapsed_ = 0.0f;
        ChooseNextTrack(engine);
    }

    if (voice_) {
        // A rate of 0 snaps to the target; otherwise Approach steps the gain towards it and never
        // past it.
        const float gain = volumeRate_ == 0.0f ? musicVolume_ : Approach(voice_->GetVolume(), volumeRate_, dt, musicVolume_);
        // The gain is clamped at 0 and written only when it changes.
        if (std::max(gain, 0.0f) != voice_->GetVolume()) voice_->SetVolume(std::max(gain, 0.0f));
    }
    if (fadingVoice_) {
        const bool sameSound = voice_ && voice_->GetSoundBuffer() == fadingVoice_->GetSoundBuffer();
        const float gain = fadingVoice_->GetVolume() + fadeOutRate_ * dt;
        // The test !(fadeOutRate_ < 0) also catches a rate of 0 or NaN. Example: gain 0.1, rate
        // -0.4, dt 0.3 gives -0.02, so the voice is handed back.
        if (sameSound || !(fadeOutRate_ < 0.0f) || gain <= 0.0f) {
            fadeOutRate_ = 0.0f;
            engine->DestroySource(fadingVoice_);
            fadingVoice_ = nullptr;
        } else {
            fadingVoice_->SetVolume(gain);
        }
    }
}

void JukeBox::Unload() {
    StopMusic();
    // StopMusic moves the voice into the fading slot, and DropVoices then hands both back at once,
    // so clearing the level cuts the music with no fade.
    DropVoices(Game::CurrentSoundEngine());
    loadedSounds_.clear();
    // Playlists keep their names but lose their tracks, since those point at the forgotten
    // buffers.
    for (const auto& playlist : playlists_) playlist->tracks_.clear();
}

// ---- the record

void JukeBox::Save(Core::File& file) {
    // The field order here must match the reads in Load exactly.
    file << static_cast<std::uint32_t>(loadedSounds_.size());
    for (const Audio::SoundBuffer* buffer : loadedSounds_) file << StoredSoundName(buffer->GetFileName());
    file << static_cast<std::int32_t>(playlists_.size());
    for (const auto& playlist : playlists_) file << static_cast<Core::Object*>(playlist.Get());
    file << static_cast<Core::Object*>(currentPlaylist_);
    file << currentTrack_ << repeatCount_ << playing_ << repeat_ << shuffle_ << musicVolume_ << fadeTime_
         << volumeRate_ << fadeOutRate_ << elapsed_ << IsMusicPlaying();
}

void JukeBox::Load(Core::File& file) {
    std::uint32_t count = 0;
    Core::ReadCount(file, count, 4);
    std::vector<Core::String> names;
    for (std::uint32_t i = 0; i < count && !file.HasFailed(); ++i) {
        Core::String name;
        file >> name;
        names.push_back(std::move(name));
    }
    std::uint32_t playlistCount = 0;
    Core::ReadCount(file, playlistCount, 1);
    std::vector<Core::SmartPointer<Playlist>> playlists;
    // While loading_ is set, a playlist whose owner reference is this jukebox keeps its stored
    // tracks instead of resolving them against sounds not yet loaded.
    loading_ = true;
    for (std::uint32_t i = 0; i < playlistCount && !file.HasFailed(); ++i) {
        Playlist* playlist = file.ReadObjectAs<Playlist>();
        if (file.HasFailed()) break;
        // A playlist is listed once, by the jukebox that owns it (or that
        // it is still reading as its owner).
        if (!playlist || (playlist->owner_ != this && !playlist->reading_) ||
            std::find(playlists.begin(), playlists.end(), playlist) != playlists.end()) {
            file.SetFailed();
            break;
        }
        playlists.emplace_back(playlist);
    }
    loading_ = false;
    Playlist* current = file.ReadObjectAs<Playlist>();
    // A null current playlist is accepted; the fresh "Default" then stays current.
    if (current && std::find(playlists.begin(), playlists.end(), current) == playlists.end()) file.SetFailed();
    std::int32_t currentTrack = -1, repeatCount = 0;
    file >> currentTrack >> repeatCount;
    bool playing = false, repeat = false, shuffle = false, voicePlaying = false;
    Records::ReadFlag(file, playing);
    Records::ReadFlag(file, repeat);
    Records::ReadFlag(file, shuffle);
    float musicVolume = 1.0f, fadeTime = 0.0f, volumeRate = 0.0f, fadeOutRate = 0.0f, elapsed = 0.0f;
    Records::ReadFinite(file, musicVolume);
    Records::ReadFinite(file, fadeTime);
    Records::ReadFinite(file, volumeRate);
    Records::ReadFinite(file, fadeOutRate);
    Records::ReadFinite(file, elapsed);
    Records::ReadFlag(file, voicePlaying);
    if (!file.HasFailed() && (musicVolume < 0.0f || fadeTime < 0.0f)) file.SetFailed();
    // Nothing has been changed up to this point, so any failure leaves the jukebox as it was.
    if (file.HasFailed()) return;

    std::vector<Core::String> paths;
    const Core::String directory = Game::GetDirectory();
    for (const Core::String& name : names)
        if (IsBelowDirectory(name.View())) paths.push_back(directory + name);
    // SetTracks adds a fresh "Default" first, so a saved "Default" follows it under the same name,
    // and FindPlaylist finds the fresh one.
    SetTracks(paths);
    for (const auto& playlist : playlists) {
        // One still reading resolves its tracks when it is done.
        if (!playlist->reading_) playlist->ResolveTracks(this);
        playlist->owner_ = this;
        playlists_.push_back(playlist);
    }
    if (current) currentPlaylist_ = current;
    // The saved index is kept even when the jukebox is not restarted; when it is out of range,
    // PlayMusic picks track 0 or a shuffled one, and only a successful PlayMusic sets playing_.
    currentTrack_ = currentTrack;
    repeatCount_ = repeatCount;
    repeat_ = repeat;
    shuffle_ = shuffle;
    musicVolume_ = musicVolume;
    fadeTime_ = fadeTime;
    volumeRate_ = volumeRate;
    fadeOutRate_ = fadeOutRate;
    elapsed_ = elapsed;
    // The current track starts again from its beginning, but only when the
    // saved jukebox was playing: a stopped one stays silent.
    if (playing) PlayMusic(currentTrack);
}

}  // namespace Kivo
