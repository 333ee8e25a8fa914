/*
 * Each voice sits on one OpenAL source. Create makes the source and Attach binds a buffer,
 * choosing the mode from how many OpenAL ids the buffer holds and from its split ratio. Detach and
 * Destroy undo that binding, and Restart rewinds the voice, refilling a stream's ring from the
 * start of its file. A stream buffer names the one voice it feeds in streamVoice_: Attach sets it,
 * and Detach and Destroy clear it only when it names this voice. The setters lock lock_
 * themselves, while the other methods rely on the engine holding that mutex.
 */
#include "Audio_SoundSource.h"

#include "Audio_OpenALCheck.h"
#include "Audio_SoundBuffer.h"

#include <vector>

namespace Audio {

SoundSource::SoundSource() = default;

SoundSource::~SoundSource() = default;

int SoundSource::QueryState() {
    ALint state = 0;
    // A failed read gives 0, which is neither AL_PLAYING nor AL_PAUSED, so every caller treats an
    // unreadable source as not playing.
    if (!CheckedAL([&] { alGetSourcei(source_, AL_SOURCE_STATE, &state); })) return 0;
    return state;
}

bool SoundSource::StopChecked() {
    return CheckedAL([&] { alSourceStop(source_); });
}

void SoundSource::StopAndRewindStream() {
    // When the stop fails, the playing flag and the stream's file position stay as they were.
    if (!StopChecked()) return;
    playing_.store(false);
    if (mode_ == kStream) Restart();
}

bool SoundSource::Create(bool relative, bool looping) {
    // A second Create on a live voice fails, so its first OpenAL source is never overwritten.
    if (created_) return false;
    ALuint id = 0;
    if (!CheckedAL([&] { alGenSources(1, &id); })) return false;
    // If the relative flag cannot be set, the new source is deleted again, so a failed Create
    // leaves no OpenAL source behind.
    if (!CheckedAL([&] { alSourcei(id, AL_SOURCE_RELATIVE, relative ? AL_TRUE : AL_FALSE); })) {
        CheckedAL([&] { alDeleteSources(1, &id); });
        return false;
    }
    source_ = id;
    relative_ = relative;
    ApplyLooping(looping);  // mode 0: only keeps the flag
    created_ = true;
    return true;
}

bool SoundSource::Attach(SoundBuffer* buffer) {
    if (!buffer) return Detach();
    // The voice is stopped before anything is rebound, so no queued block of the old buffer keeps
    // playing.
    StopAndRewindStream();
    // Detach also drops the old buffer's stream claim before the new buffer's claim is checked
    // below.
    if (buffer_ && !Detach()) return false;

    const std::vector<std::uint32_t>& ids = buffer->GetBufferIds();
    if (ids.empty()) return false;
    // A single OpenAL buffer is bound directly as static. Looping is reapplied because
    // ApplyLooping only stored the flag while the voice had no buffer.
    if (ids.size() == 1) {
        const ALuint id = ids[0];
        if (!CheckedAL([&] { alSourcei(source_, AL_BUFFER, static_cast<ALint>(id)); })) return false;
        mode_ = kStatic;
        buffer_ = buffer;
        ApplyLooping(looping_.load());
        return true;
    }
    // For example, two ids with split 0.3 give intro and loop, while two ids with split 0, or
    // three or more ids, are queued as a stream ring.
    const std::int32_t mode = ids.size() == 2 && buffer->GetSplitRatio() != 0.0f ? kIntroLoop : kStream;
    // Two voices on one stream would each unqueue and refill the other's
    // blocks from the same file position: both would play garbage.
    if (mode == kStream && buffer->streamVoice_ && buffer->streamVoice_ != this) return false;
    // Looping is the streaming thread's business in these modes: a source
    // left looping by OpenAL would report nothing processed and refuse to
    // unqueue, so the stream would replay its first blocks for ever.
    if (!CheckedAL([&] { alSourcei(source_, AL_LOOPING, AL_FALSE); })) return false;
    // The intro-and-loop pair or the whole ring is queued in the buffer's id order.
    if (!CheckedAL([&] { alSourceQueueBuffers(source_, static_cast<ALsizei>(ids.size()), ids.data()); }))
        return false;
    mode_ = mode;
    buffer_ = buffer;
    // Only streams are claimed, so an intro-and-loop buffer may serve several voices.
    if (mode == kStream) buffer->streamVoice_ = this;
    return true;
}

bool SoundSource::Detach() {
    StopAndRewindStream();
    // The mode is cleared before the unbinding, so even a refused unbinding leaves the voice in
    // mode 0.
    mode_ = kNoBuffer;
    if (!CheckedAL([&] { alSourcei(source_, AL_BUFFER, 0); })) return false;
    if (buffer_ && buffer_->streamVoice_ == this) buffer_->streamVoice_ = nullptr;
    buffer_ = nullptr;
    return true;
}

void SoundSource::Destroy() {
    Detach();
    // Even when OpenAL refused the unbinding: the voice is going.
    if (buffer_ && buffer_->streamVoice_ == this) buffer_->streamVoice_ = nullptr;
    if (source_ != 0) {
        const ALuint id = source_;
        CheckedAL([&] { alDeleteSources(1, &id); });
        source_ = 0;
    }
    created_ = false;
}

bool SoundSource::RefillAndQueue(std::uint32_t id) {
    std::uint32_t count = 0;
    // count comes back as the byte size handed to alBufferData; 0 leaves this OpenAL buffer
    // unqueued.
    buffer_->ReadBlock(count);
    if (count == 0) return false;
    const ALuint name = id;
    // These two calls are not checked: true only means a block was read.
    alBufferData(name, buffer_->GetALFormat(), buffer_->GetPCM(), static_cast<ALsizei>(count),
                 buffer_->GetSampleRate());
    alSourceQueueBuffers(source_, 1, &name);
    return true;
}

bool SoundSource::Restart() {
    // The state is read before the stop, so a playing voice resumes after the rewind and a paused
    // or stopped one stays silent.
    const bool wasPlaying = QueryState() == AL_PLAYING;
    if (mode_ == kStream) {
        if (!StopChecked()) return false;
        if (buffer_) {
            ALint processed = 0;
            alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
            if (processed > 0) {
                // The file is rewound first, so the ids are refilled in order from the first
                // block. If the file runs out, the remaining ids stay unqueued.
                buffer_->RewindData();
                std::vector<ALuint> done(static_cast<std::size_t>(processed));
                alSourceUnqueueBuffers(source_, processed, done.data());
                for (std::uint32_t id : buffer_->GetBufferIds()) RefillAndQueue(id);
            }
        }
    }
    if (!CheckedAL([&] { alSourceRewind(source_); })) return false;
    if (wasPlaying) {
        if (!CheckedAL([&] { alSourcePlay(source_); })) return false;
        playing_.store(true);
    }
    return true;
}

bool SoundSource::Play() {
    if (!CheckedAL([&] { alSourcePlay(source_); })) return false;
    playing_.store(true);
    return true;
}

bool SoundSource::IsPlayingOrPaused() {
    Guard guard(lock_);
    const int state = QueryState();
    return state == AL_PLAYING || state == AL_PAUSED;
}

bool SoundSource::SetPosition(const Math::Vector3D& position) {
    Guard guard(lock_);
    if (!CheckedAL([&] { alSource3f(source_, AL_POSITION, position.x, position.y, position.z); })) return false;
    position_ = position;
    return true;
}

bool SoundSource::ApplyLooping(bool looping) {
    // Only a static voice hands looping to OpenAL. In the other modes the flag is only stored for
    // the streaming thread, and without a buffer it waits for Attach.
    if (mode_ == kStatic &&
        !CheckedAL([&] { alSourcei(source_, AL_LOOPING, looping ? AL_TRUE : AL_FALSE); }))
        return false;
    looping_.store(looping);
    return true;
}

bool SoundSource::SetLooping(bool looping) {
    Guard guard(lock_);
    return ApplyLooping(looping);
}

bool SoundSource::SetVolume(float gain) {
    Guard guard(lock_);
    if (!CheckedAL([&] { alSourcef(source_, AL_GAIN, gain); })) return false;
    gain_ = gain;
    return true;
}

bool SoundSource::SetPitch(float pitch) {
    Guard guard(lock_);
    if (!CheckedAL([&] { alSourcef(source_, AL_PITCH, pitch); })) return false;
    pitch_ = pitch;
    return true;
}

bool SoundSource::SetReferenceDistance(float distance) {
    Guard guard(lock_);
    if (!CheckedAL([&] { alSourcef(source_, AL_REFERENCE_DISTANCE, distance); })) return false;
    referenceDistance_ = distance;
    return true;
}

}  // namespace Audio
