#include "Audio_SoundEngine.h"

#include "Audio_OpenALCheck.h"
#include "Core_Clock.h"

#include <AL/al.h>
#include <AL/alext.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace Audio {

namespace {

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// Keeps the audio libraries from printing a machine's missing sound device:
// libasound reports every failed step of its configuration on stderr (eight
// lines for one failed open on a machine without a sound card) and OpenAL
// Soft adds its own. OpenAL loads the same libasound, so the quiet handler
// set here holds for its backend too (the library stays loaded for the
// process); OpenAL's log stays silent unless ALSOFT_LOGLEVEL asks for it.
// Whether a device opened is the engine's answer (Initialize); the game says
// in one line that it plays silently. Real devices are opened as before.
void QuietAudioLibraries() {
    static std::once_flag once;
    std::call_once(once, [] {
        setenv("ALSOFT_LOGLEVEL", "0", 0);
        using ErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
        if (void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL)) {
            if (auto setHandler = reinterpret_cast<int (*)(ErrorHandler)>(dlsym(alsa, "snd_lib_error_set_handler")))
                setHandler(&IgnoreAlsaError);
        }
    });
}

// OpenAL's lists: names separated by one NUL, ended by an empty name.
std::vector<Core::String> SplitDeviceList(const ALCchar* list) {
    std::vector<Core::String> names;
    if (!list) return names;
    while (*list) {
        names.emplace_back(list);
        list += std::strlen(list) + 1;
    }
    return names;
}

Core::String ALText(ALenum which) {
    const ALchar* text = nullptr;
    CheckedAL([&] { text = alGetString(which); });
    return Core::String(text ? text : "");
}

int DistanceModelValue(int kind) {
    switch (kind) {
        case 0: return AL_NONE;
        case 1: return AL_INVERSE_DISTANCE;
        case 2: return AL_INVERSE_DISTANCE_CLAMPED;
        case 3: return AL_LINEAR_DISTANCE;
        case 4: return AL_LINEAR_DISTANCE_CLAMPED;
        case 5: return AL_EXPONENT_DISTANCE;
        case 6: return AL_EXPONENT_DISTANCE_CLAMPED;
        default: return -1;
    }
}

bool IsPlayingOrPausedState(int state) { return state == AL_PLAYING || state == AL_PAUSED; }

// The longest Shutdown waits for the thread's record to leave its manager
// after the thread has said it stopped (1 ms steps).
constexpr int kThreadExitWaitMs = 2000;

}  // namespace

SoundEngine::SoundEngine() {
    QuietAudioLibraries();
    const ALCchar* list = alcGetString(nullptr, ALC_DEVICE_SPECIFIER);
    deviceNames_ = SplitDeviceList(list);
    const ALCchar* defaultName = alcGetString(nullptr, ALC_DEFAULT_DEVICE_SPECIFIER);
    if (defaultName) {
        for (std::size_t i = 0; i < deviceNames_.size(); ++i) {
            if (deviceNames_[i] == Core::String(defaultName)) {
                defaultDeviceIndex_ = static_cast<int>(i);
                break;
            }
        }
    }
    LoadOggVorbisFunctions();
}

SoundEngine::~SoundEngine() {
    // Voices and buffers go while their context is still current, then the
    // thread and OpenAL.
    Reset();
    Shutdown();
    DestroyLocks();
    ClearOggVorbisFunctions();
}

bool SoundEngine::Lock() { return sourceMutex_ && PAL::ThreadManager::LockMutex(sourceMutex_); }

void SoundEngine::Unlock() { PAL::ThreadManager::UnlockMutex(sourceMutex_); }

void SoundEngine::DestroyLocks() {
    for (SoundSource& source : sources_) source.lock_ = nullptr;
    threadManager_.DestroyCondition(stopCondition_);
    threadManager_.DestroyMutex(stopMutex_);
    threadManager_.DestroyMutex(sourceMutex_);
    stopCondition_ = nullptr;
    stopMutex_ = nullptr;
    sourceMutex_ = nullptr;
}

void SoundEngine::CloseOpenAL() {
    if (context_) {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context_);
        context_ = nullptr;
    }
    if (device_) {
        alcCloseDevice(device_);
        device_ = nullptr;
    }
    deviceName_ = Core::String();
}

bool SoundEngine::IsDeviceLost() const {
    if (!device_ || alcIsExtensionPresent(device_, "ALC_EXT_disconnect") != ALC_TRUE) return false;
    ALCint connected = ALC_TRUE;
    alcGetIntegerv(device_, ALC_CONNECTED, 1, &connected);
    return connected == ALC_FALSE;
}

bool SoundEngine::Initialize(int deviceIndex, int streamingIntervalMs) {
    if (initialised_) return false;
    streamingInterval_ = streamingIntervalMs;

    // Each failure below undoes everything made before it, so a failed
    // Initialize leaves no device, context, thread or lock behind and may be
    // tried again.
    sourceMutex_ = threadManager_.CreateMutex(PTHREAD_MUTEX_NORMAL);
    stopMutex_ = sourceMutex_ ? threadManager_.CreateMutex(PTHREAD_MUTEX_NORMAL) : nullptr;
    stopCondition_ = stopMutex_ ? threadManager_.CreateCondition() : nullptr;
    if (!stopCondition_) {
        DestroyLocks();
        return false;
    }
    auto fail = [this] {
        CloseOpenAL();
        DestroyLocks();
        return false;
    };

    const bool named = deviceIndex >= 0 && static_cast<std::size_t>(deviceIndex) < deviceNames_.size();
    device_ = alcOpenDevice(named ? deviceNames_[static_cast<std::size_t>(deviceIndex)].c_str() : nullptr);
    if (!device_) return fail();
    // The plain specifier of an open device may name only the library; the
    // full list's specifier names the backend's device.
    const bool allDevices = alcIsExtensionPresent(nullptr, "ALC_ENUMERATE_ALL_EXT") == ALC_TRUE;
    if (const ALCchar* name = alcGetString(device_, allDevices ? ALC_ALL_DEVICES_SPECIFIER : ALC_DEVICE_SPECIFIER))
        deviceName_ = Core::String(name);
    context_ = alcCreateContext(device_, nullptr);
    if (!context_) return fail();
    if (!alcMakeContextCurrent(context_)) return fail();

    // The default voice: proves OpenAL can make a source at all.
    Lock();
    SoundSource& source = sources_.emplace_back();
    source.lock_ = sourceMutex_;
    if (!source.Create(true, false)) {
        sources_.pop_back();
        Unlock();
        return fail();
    }
    defaultSource_ = &source;
    Unlock();

    auto failWithVoice = [&] {
        Lock();
        ReleaseVoicesAndBuffers();
        Unlock();
        return fail();
    };
    ALfloat speed = 0.0f;
    if (!CheckedAL([&] { speed = alGetFloat(AL_SPEED_OF_SOUND); })) return failWithVoice();
    speedOfSound_ = speed;
    if (!SetDistanceModel(distanceModel_)) return failWithVoice();

    threadStopped_ = false;
    thread_ = threadManager_.CreateThread(&SoundEngine::StreamThread, nullptr, this, PAL::ThreadPriority::Normal,
                                          true);
    if (!thread_) return failWithVoice();

    vendor_ = ALText(AL_VENDOR);
    version_ = ALText(AL_VERSION);
    renderer_ = ALText(AL_RENDERER);
    initialised_ = true;
    return true;
}

void SoundEngine::Shutdown() {
    if (!initialised_) return;
    PAL::ThreadManager::LockMutex(stopMutex_);
    threadManager_.RequestStop(thread_, false);
    // The flag, not the wake-up, says the thread is done: a spurious wake-up
    // must not let the locks and the context go while it still runs.
    while (!threadStopped_) {
        if (!PAL::ThreadManager::WaitCondition(stopCondition_, stopMutex_)) {
            PAL::ThreadManager::UnlockMutex(stopMutex_);
            Core::SleepMilliseconds(1);
            PAL::ThreadManager::LockMutex(stopMutex_);
        }
    }
    PAL::ThreadManager::UnlockMutex(stopMutex_);
    // Past its signal the thread still unlocks the stop mutex and leaves its
    // manager; only then are the locks free to go.
    for (int waited = 0; waited < kThreadExitWaitMs && threadManager_.HasThread(thread_); ++waited)
        Core::SleepMilliseconds(1);
    thread_ = nullptr;

    DestroyLocks();
    vendor_.clear();
    version_.clear();
    renderer_.clear();
    speedOfSound_ = 0.0f;
    CloseOpenAL();
    initialised_ = false;
}

bool SoundEngine::SetListenerPosition(const Math::Vector3D& position) {
    const bool locked = Lock();
    const bool ok = CheckedAL([&] { alListener3f(AL_POSITION, position.x, position.y, position.z); });
    if (locked) Unlock();
    if (ok) listenerPosition_ = position;
    return ok;
}

bool SoundEngine::SetMasterVolume(float gain) {
    const bool locked = Lock();
    const bool ok = CheckedAL([&] { alListenerf(AL_GAIN, gain); });
    if (locked) Unlock();
    if (ok) masterGain_ = gain;
    return ok;
}

bool SoundEngine::SetDistanceModel(int kind) {
    const int value = DistanceModelValue(kind);
    if (value < 0) {
        distanceModel_ = kind;
        return true;
    }
    const bool locked = Lock();
    const bool ok = CheckedAL([&] { alDistanceModel(value); });
    if (locked) Unlock();
    if (ok) distanceModel_ = kind;
    return ok;
}

SoundBuffer* SoundEngine::FindSound(const Core::String& name, float split) {
    for (const SoundCacheEntry& entry : cache_)
        if (entry.fileName == name && entry.splitRatio == split) return entry.buffer;
    return nullptr;
}

SoundBuffer* SoundEngine::LoadSound(const Core::String& name, float split) {
    auto* buffer = new SoundBuffer;
    if (buffer->Open(name) != SoundBuffer::kOk) {
        delete buffer;
        return nullptr;
    }
    if (buffer->GetDataSize() > decodeLimit_) {
        delete buffer;
        return OpenStream(name, 0.5f, 2);
    }
    bool tooLong = false;
    if (buffer->DecodeOpened(decodeLimit_, &tooLong) != SoundBuffer::kOk) {
        delete buffer;
        return tooLong ? OpenStream(name, 0.5f, 2) : nullptr;
    }
    const float clamped = split < 0.0f ? 0.0f : (split > 1.0f ? 1.0f : split);
    const std::uint32_t size = buffer->GetDataSize();
    const std::uint32_t align = buffer->GetBlockAlignment();
    std::uint32_t intro = static_cast<std::uint32_t>(static_cast<double>(clamped) * size);
    intro -= align ? intro % align : 0;
    const ALenum format = buffer->GetALFormat();
    const ALsizei rate = buffer->GetSampleRate();
    const std::uint8_t* pcm = buffer->GetPCM();

    // The streaming thread's unchecked calls share OpenAL's error state with
    // these checked ones: they must not run at the same time.
    const bool locked = Lock();
    bool ok;
    // A cut that leaves the intro or the loop empty is no cut: such a sound is
    // played whole.
    if (intro == 0 || intro >= size) {
        buffer->bufferIds_.assign(1, 0);
        ok = CheckedAL([&] { alGenBuffers(1, buffer->bufferIds_.data()); });
        if (!ok) buffer->bufferIds_.clear();
        ok = ok && CheckedAL([&] { alBufferData(buffer->bufferIds_[0], format, pcm, static_cast<ALsizei>(size), rate); });
    } else {
        buffer->bufferIds_.assign(2, 0);
        ok = CheckedAL([&] { alGenBuffers(2, buffer->bufferIds_.data()); });
        if (!ok) buffer->bufferIds_.clear();
        ok = ok && CheckedAL([&] { alBufferData(buffer->bufferIds_[0], format, pcm, static_cast<ALsizei>(intro), rate); });
        ok = ok && CheckedAL([&] {
                 alBufferData(buffer->bufferIds_[1], format, pcm + intro, static_cast<ALsizei>(size - intro), rate);
             });
        if (ok) buffer->splitRatio_ = clamped;
    }
    if (!ok) delete buffer;
    if (locked) Unlock();
    if (!ok) return nullptr;
    std::vector<std::uint8_t>().swap(buffer->pcm_);
    buffers_.push_back(buffer);
    cache_.push_back(SoundCacheEntry{name, clamped, buffer});
    return buffer;
}

SoundBuffer* SoundEngine::LoadSoundOrStream(const Core::String& name, std::uint32_t limit) {
    std::uint32_t size = 0;
    {
        SoundBuffer probe;
        if (probe.Open(name) != SoundBuffer::kOk) return nullptr;
        size = probe.GetDataSize();
    }
    if (size < limit) return LoadSound(name, 0.0f);
    return OpenStream(name, 0.5f, 2);
}

SoundBuffer* SoundEngine::OpenStream(const Core::String& name, float seconds, std::uint32_t count) {
    auto* buffer = new SoundBuffer;
    if (buffer->Open(name) != SoundBuffer::kOk) {
        delete buffer;
        return nullptr;
    }
    count = std::max<std::uint32_t>(count, 2);
    const std::uint32_t align = buffer->GetBlockAlignment();
    double bytes = static_cast<double>(seconds) * buffer->GetAverageBytesPerSecond();
    if (!(bytes > 0.0)) bytes = 0.0;
    // A wave block never exceeds the whole sound, which the file is known to
    // hold: a block beyond the data would only be allocated and left empty.
    // (An Ogg file's length is the decoder's estimate, so it does not bound.)
    const std::uint32_t whole = std::max(buffer->GetDataSize(), align);
    const bool bounded = buffer->GetFileType() == SoundBuffer::kWave;
    std::uint32_t block = bounded && bytes >= whole ? whole : static_cast<std::uint32_t>(std::min(bytes, 4.0e9));
    block -= block % align;
    if (block == 0) block = align;
    buffer->SetBlockSize(block);

    const bool locked = Lock();  // see LoadSound
    buffer->bufferIds_.assign(count, 0);
    bool ok = CheckedAL([&] { alGenBuffers(static_cast<ALsizei>(count), buffer->bufferIds_.data()); });
    if (!ok) buffer->bufferIds_.clear();
    for (std::uint32_t i = 0; ok && i < count; ++i) {
        std::uint32_t got = 0;
        buffer->ReadBlock(got);
        ok = CheckedAL([&] {
            alBufferData(buffer->bufferIds_[i], buffer->GetALFormat(), buffer->GetPCM(), static_cast<ALsizei>(got),
                         buffer->GetSampleRate());
        });
    }
    if (!ok) delete buffer;
    if (locked) Unlock();
    if (!ok) return nullptr;
    buffers_.push_back(buffer);
    return buffer;
}

SoundSource* SoundEngine::CreateSource(SoundBuffer* buffer, bool relative, bool looping) {
    if (!buffer || !Lock()) return nullptr;
    SoundSource& source = sources_.emplace_back();
    source.lock_ = sourceMutex_;
    SoundSource* result = &source;
    if (!source.Create(relative, looping) || !source.Attach(buffer)) {
        source.Destroy();
        sources_.pop_back();
        result = nullptr;
    }
    Unlock();
    return result;
}

void SoundEngine::StopVoice(SoundSource& source) { source.StopAndRewindStream(); }

bool SoundEngine::DestroySource(SoundSource* source) {
    if (!source || !Lock()) return false;
    auto it = std::find_if(sources_.begin(), sources_.end(), [&](const SoundSource& s) { return &s == source; });
    if (it == sources_.end()) {
        Unlock();
        return false;
    }
    StopVoice(*it);
    it->Destroy();
    if (defaultSource_ == &*it) defaultSource_ = nullptr;
    sources_.erase(it);
    Unlock();
    return true;
}

bool SoundEngine::Play(SoundSource* source) {
    if (!source || !Lock()) return false;
    bool ok = false;
    if (source->QueryState() != AL_PLAYING) ok = source->Play();
    Unlock();
    return ok;
}

bool SoundEngine::Pause(SoundSource* source) {
    if (!source || !Lock()) return false;
    const ALuint id = source->source_;
    const bool ok = CheckedAL([&] { alSourcePause(id); });
    Unlock();
    return ok;
}

bool SoundEngine::Stop(SoundSource* source) {
    if (!source || !Lock()) return false;
    bool ok = source->StopChecked();
    if (ok) {
        source->playing_.store(false);
        if (source->mode_ == SoundSource::kStream) ok = source->Restart();
    }
    Unlock();
    return ok;
}

bool SoundEngine::Rewind(SoundSource* source) {
    if (!source || !Lock()) return false;
    const bool ok = source->Restart();
    Unlock();
    return ok;
}

bool SoundEngine::IsPlaying(SoundSource* source) {
    if (!source || !Lock()) return false;
    const bool playing = source->QueryState() == AL_PLAYING;
    Unlock();
    return playing;
}

bool SoundEngine::IsActive(SoundSource* source) const { return source && source->playing_.load(); }

void SoundEngine::ReleaseVoicesAndBuffers() {
    for (SoundSource& source : sources_) {
        StopVoice(source);
        source.Destroy();
    }
    sources_.clear();
    defaultSource_ = nullptr;
    for (SoundBuffer* buffer : buffers_) delete buffer;
    buffers_.clear();
    cache_.clear();
}

void SoundEngine::Reset() {
    const bool locked = Lock();
    ReleaseVoicesAndBuffers();
    if (locked) Unlock();
}

void SoundEngine::StreamThread(PAL::Thread* thread) {
    auto* engine = static_cast<SoundEngine*>(thread->GetUserData());
    const int interval = engine->streamingInterval_;
    while (thread->IsRunning()) {
        if (engine->Lock()) {
            engine->StreamPass();
            engine->Unlock();
        }
        PAL::ThreadManager::Sleep(static_cast<unsigned>(std::max(interval, 0)), thread);
    }
    PAL::ThreadManager::LockMutex(engine->stopMutex_);
    engine->threadStopped_ = true;
    PAL::ThreadManager::SignalCondition(engine->stopCondition_, false);
    PAL::ThreadManager::UnlockMutex(engine->stopMutex_);
}

void SoundEngine::StreamPass() {
    for (SoundSource& source : sources_)
        if (source.playing_.load()) StreamSource(source);
}

void SoundEngine::StreamSource(SoundSource& source) {
    const ALuint id = source.source_;
    switch (source.mode_) {
        case SoundSource::kStatic: {
            if (!IsPlayingOrPausedState(source.QueryState()) && source.StopChecked()) source.playing_.store(false);
            break;
        }
        case SoundSource::kIntroLoop: {
            if (!source.looping_.load()) {
                // Without looping the two buffers simply play out: the voice
                // has ended once OpenAL stops. A voice whose looping was
                // turned off after its intro had gone still has OpenAL
                // repeating the loop part; that repeat ends here too.
                alSourcei(id, AL_LOOPING, AL_FALSE);
                if (!IsPlayingOrPausedState(source.QueryState()) && source.StopChecked())
                    source.playing_.store(false);
                break;
            }
            ALint processed = 0;
            alGetSourcei(id, AL_BUFFERS_PROCESSED, &processed);
            const std::vector<std::uint32_t>& ids = source.buffer_->GetBufferIds();
            if (processed == 1) {
                ALuint intro = 0;
                alSourceUnqueueBuffers(id, 1, &intro);
                alSourcei(id, AL_LOOPING, AL_TRUE);
            } else if (processed == 2) {
                // Too late: the loop part has played out too. Only the loop
                // goes back in.
                ALuint both[2] = {0, 0};
                alSourceUnqueueBuffers(id, 2, both);
                const ALuint loop = ids[1];
                alSourceQueueBuffers(id, 1, &loop);
                alSourcei(id, AL_LOOPING, AL_TRUE);
                if (CheckedAL([&] { alSourcePlay(id); })) source.playing_.store(true);
            }
            break;
        }
        case SoundSource::kStream: {
            SoundBuffer* buffer = source.buffer_;
            ALint processed = 0;
            alGetSourcei(id, AL_BUFFERS_PROCESSED, &processed);
            for (ALint i = 0; i < processed; ++i) {
                ALuint done = 0;
                alSourceUnqueueBuffers(id, 1, &done);
                std::uint32_t count = 0;
                buffer->ReadBlock(count);
                if (count == 0 && source.looping_.load()) {
                    buffer->RewindData();
                    buffer->ReadBlock(count);
                }
                if (count > 0) {
                    alBufferData(done, buffer->GetALFormat(), buffer->GetPCM(), static_cast<ALsizei>(count),
                                 buffer->GetSampleRate());
                    alSourceQueueBuffers(id, 1, &done);
                }
            }
            if (IsPlayingOrPausedState(source.QueryState())) break;
            ALint queued = 0;
            alGetSourcei(id, AL_BUFFERS_QUEUED, &queued);
            const std::vector<std::uint32_t>& ids = buffer->GetBufferIds();
            if (queued > 0) {
                // Starved: the refill came after the queue ran dry.
                if (CheckedAL([&] { alSourcePlay(id); })) source.playing_.store(true);
            } else if (source.looping_.load()) {
                buffer->RewindData();
                for (std::uint32_t name : ids) {
                    std::uint32_t count = 0;
                    buffer->ReadBlock(count);
                    alBufferData(name, buffer->GetALFormat(), buffer->GetPCM(), static_cast<ALsizei>(count),
                                 buffer->GetSampleRate());
                }
                alSourceQueueBuffers(id, static_cast<ALsizei>(ids.size()), ids.data());
                if (CheckedAL([&] { alSourcePlay(id); })) source.playing_.store(true);
            } else {
                // The sound has ended: ready it to play again from the start.
                alSourceQueueBuffers(id, static_cast<ALsizei>(ids.size()), ids.data());
                if (source.StopChecked()) {
                    // Rewound before the flag clears: whoever sees the voice
                    // inactive finds it ready to play from the start.
                    source.Restart();
                    source.playing_.store(false);
                }
            }
            break;
        }
        default: break;
    }
}

}  // namespace Audio
