#pragma once
// Audio::SoundSource: one voice, an OpenAL source bound to one
// Audio::SoundBuffer, with its position, gain, pitch, reference distance and
// flags kept beside it.
//
// Modes: 0 no buffer; 1 static (one OpenAL buffer bound, OpenAL loops it);
// 2 intro and loop (two buffers queued, the streaming thread unqueues the
// intro once played and makes the loop repeat); 3 streaming (the buffer's
// ring is queued and refilled from the file by the streaming thread).
//
// Every OpenAL call is bracketed by error reads; a failure returns false and
// keeps nothing. Create, Attach, Detach, Destroy, Restart and Play run under
// the sound engine's source-list mutex (the engine takes it). The setters and
// IsPlayingOrPaused take that mutex themselves, because OpenAL's error state
// is shared by every thread of a context: without it the streaming thread
// could clear or cause the error a setter reads.

#include "Math_Vector3D.h"
#include "PAL_ThreadManager.h"

#include <atomic>
#include <cstdint>

namespace Audio {

class SoundBuffer;
class SoundEngine;

class SoundSource {
public:
    enum Mode : std::int32_t { kNoBuffer = 0, kStatic = 1, kIntroLoop = 2, kStream = 3 };

    SoundSource();
    ~SoundSource();
    SoundSource(const SoundSource&) = delete;
    SoundSource& operator=(const SoundSource&) = delete;

    bool Create(bool relative, bool looping);
    bool Attach(SoundBuffer* buffer);
    bool Detach();
    void Destroy();
    bool Restart();
    bool Play();
    bool IsPlayingOrPaused();

    bool SetPosition(const Math::Vector3D& position);
    bool SetLooping(bool looping);
    bool SetVolume(float gain);
    float GetVolume() const { return gain_; }
    bool SetPitch(float pitch);
    float GetPitch() const { return pitch_; }
    bool SetReferenceDistance(float distance);
    float GetReferenceDistance() const { return referenceDistance_; }
    SoundBuffer* GetSoundBuffer() const { return buffer_; }

    bool IsCreated() const { return created_; }
    std::int32_t GetMode() const { return mode_; }
    const Math::Vector3D& GetPosition() const { return position_; }
    bool IsRelative() const { return relative_; }
    bool IsLooping() const { return looping_.load(); }
    bool IsPlayingFlagSet() const { return playing_.load(); }
    std::uint32_t GetALSource() const { return source_; }

private:
    friend class SoundEngine;

    // The OpenAL state (AL_PLAYING, AL_PAUSED...), or 0 when it cannot be read.
    int QueryState();
    bool StopChecked();
    bool ApplyLooping(bool looping);
    // Stops the source; on success clears the playing flag and restarts a
    // stream from the start of its file.
    void StopAndRewindStream();
    // Reads the next block into `id` and queues it; false when the block was
    // empty (nothing queued).
    bool RefillAndQueue(std::uint32_t id);

    struct Guard {
        explicit Guard(PAL::Mutex* m) : mutex(m) { if (mutex) PAL::ThreadManager::LockMutex(mutex); }
        ~Guard() { if (mutex) PAL::ThreadManager::UnlockMutex(mutex); }
        PAL::Mutex* mutex;
    };

    bool created_ = false;
    std::int32_t mode_ = kNoBuffer;
    Math::Vector3D position_;
    bool relative_ = false;
    std::atomic<bool> looping_{false};
    std::atomic<bool> playing_{false};
    float gain_ = 1.0f;
    float pitch_ = 1.0f;
    float referenceDistance_ = 0.0f;
    std::uint32_t source_ = 0;
    SoundBuffer* buffer_ = nullptr;
    PAL::Mutex* lock_ = nullptr;  // the engine's source-list mutex, for the setters
};

}  // namespace Audio
