#pragma once
// Audio::SoundEngine: the audio engine's root. It opens an OpenAL device and
// context, loads sound files into buffers (decoded whole, as intro and loop,
// or streamed), plays them through sources, keeps a cache of loaded sounds
// and runs one streaming thread that feeds intro-and-loop and streamed voices
// and notices when a voice has ended.
//
// The engine owns every buffer and source it makes; callers keep raw
// pointers, valid until DestroySource, Reset or the engine's destruction.
//
// A machine without a usable sound device still runs: Initialize then fails,
// and every operation afterwards answers false or null without a sound.

#include "Audio_SoundBuffer.h"
#include "Audio_SoundSource.h"
#include "Core_String.h"
#include "Math_Vector3D.h"
#include "PAL_ThreadManager.h"

#include <AL/alc.h>

#include <atomic>
#include <cstdint>
#include <list>
#include <vector>

namespace Audio {

struct SoundCacheEntry {
    Core::String fileName;
    float splitRatio = 0.0f;
    SoundBuffer* buffer = nullptr;
};

class SoundEngine {
public:
    // The limit the sound objects and the jukebox pass to LoadSoundOrStream.
    static constexpr std::uint32_t kStreamLimit = 262144;
    // The most decoded bytes LoadSound holds in memory at once (32 MiB, about
    // three minutes of 44.1 kHz 16-bit stereo): a larger sound is streamed.
    // A small file can decode to a great deal (silence packs thousands of
    // samples into a byte of Ogg).
    static constexpr std::uint32_t kDefaultDecodeLimit = SoundBuffer::kDefaultDecodeLimit;

    SoundEngine();
    ~SoundEngine();
    SoundEngine(const SoundEngine&) = delete;
    SoundEngine& operator=(const SoundEngine&) = delete;

    // A negative or too large index opens the default device. False when
    // already initialised or when anything fails; a failure leaves nothing
    // open or running.
    bool Initialize(int deviceIndex, int streamingIntervalMs);
    // Stops the streaming thread and closes OpenAL; nothing when not
    // initialised. Buffers and sources stay allocated until Reset or the
    // destructor.
    void Shutdown();

    bool SetListenerPosition(const Math::Vector3D& position);
    bool SetMasterVolume(float gain);
    float GetMasterVolume() const { return masterGain_; }
    // Kinds 0..6: none, inverse, inverse clamped, linear, linear clamped,
    // exponent, exponent clamped. Any other kind is kept without OpenAL.
    bool SetDistanceModel(int kind);

    SoundBuffer* FindSound(const Core::String& name, float split);
    // Decodes the whole sound into OpenAL, cut into an intro and a loop for a
    // split ratio other than 0, and caches it. A sound whose decoded size is
    // above the decode limit is not decoded: it is opened as a stream (as
    // OpenStream with two blocks of half a second), without intro and loop,
    // and not cached. So is an Ogg file that announced less but whose
    // samples run past the limit while it is decoded.
    SoundBuffer* LoadSound(const Core::String& name, float split);
    SoundBuffer* LoadSoundOrStream(const Core::String& name, std::uint32_t limit);
    SoundBuffer* OpenStream(const Core::String& name, float seconds, std::uint32_t count);

    void SetDecodeLimit(std::uint32_t bytes) { decodeLimit_ = bytes; }
    std::uint32_t GetDecodeLimit() const { return decodeLimit_; }

    // Null for a stream that another voice plays: a stream belongs to one
    // voice at a time (open the file again for a second voice).
    SoundSource* CreateSource(SoundBuffer* buffer, bool relative, bool looping);
    bool DestroySource(SoundSource* source);
    bool Play(SoundSource* source);
    bool Pause(SoundSource* source);
    bool Stop(SoundSource* source);
    bool Rewind(SoundSource* source);
    bool IsPlaying(SoundSource* source);
    bool IsActive(SoundSource* source) const;

    // Level switch or game load: every source and buffer goes, the cache is
    // emptied; the engine stays initialised and the thread keeps running.
    void Reset();

    bool IsInitialised() const { return initialised_; }
    const std::vector<Core::String>& GetDeviceNames() const { return deviceNames_; }
    int GetDefaultDeviceIndex() const { return defaultDeviceIndex_; }
    // The name of the device Initialize opened, as OpenAL reports it; empty
    // while no device is open.
    const Core::String& GetDeviceName() const { return deviceName_; }
    // True when the open device has stopped (unplugged, or a wave file it
    // writes could not be written: OpenAL's disconnect extension); false
    // while it works and while no device is open.
    bool IsDeviceLost() const;
    const Core::String& GetVendor() const { return vendor_; }
    const Core::String& GetVersion() const { return version_; }
    const Core::String& GetRenderer() const { return renderer_; }
    float GetSpeedOfSound() const { return speedOfSound_; }
    int GetDistanceModel() const { return distanceModel_; }
    const Math::Vector3D& GetListenerPosition() const { return listenerPosition_; }
    int GetStreamingInterval() const { return streamingInterval_; }
    std::size_t GetSourceCount() const { return sources_.size(); }
    std::size_t GetBufferCount() const { return buffers_.size(); }
    std::size_t GetCacheSize() const { return cache_.size(); }
    SoundSource* GetDefaultSource() const { return defaultSource_; }
    // The streaming thread while it runs (null before Initialize and after
    // Shutdown).
    PAL::Thread* GetStreamingThread() const { return thread_; }

private:
    static void StreamThread(PAL::Thread* thread);
    // One visit of every source; the caller holds the source-list mutex.
    void StreamPass();
    void StreamSource(SoundSource& source);
    void StopVoice(SoundSource& source);
    void ReleaseVoicesAndBuffers();
    void CloseOpenAL();
    void DestroyLocks();
    bool Lock();
    void Unlock();

    bool initialised_ = false;
    PAL::ThreadManager threadManager_;
    PAL::Thread* thread_ = nullptr;
    PAL::Mutex* sourceMutex_ = nullptr;
    PAL::Mutex* stopMutex_ = nullptr;
    PAL::Condition* stopCondition_ = nullptr;
    bool threadStopped_ = false;  // guarded by stopMutex_
    std::vector<Core::String> deviceNames_;
    int defaultDeviceIndex_ = 0;
    ALCdevice* device_ = nullptr;
    ALCcontext* context_ = nullptr;
    Core::String vendor_, version_, renderer_;
    Core::String deviceName_;
    std::vector<SoundBuffer*> buffers_;
    std::vector<SoundCacheEntry> cache_;
    Math::Vector3D listenerPosition_;
    float masterGain_ = 1.0f;
    float speedOfSound_ = 0.0f;
    int distanceModel_ = 2;
    SoundSource* defaultSource_ = nullptr;
    std::list<SoundSource> sources_;
    int streamingInterval_ = 1;
    std::uint32_t decodeLimit_ = kDefaultDecodeLimit;
};

}  // namespace Audio
