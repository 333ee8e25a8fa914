// Audio::SoundEngine and Audio::SoundSource on OpenAL Soft's null backend:
// initialisation, the cache, the voice modes, play/pause/stop states, the
// streaming thread's work and shut-down. The backend mixes in real time, so
// sounds are short and waits poll with a time-out.

#include "Audio_SoundEngine.h"
#include "Core_Clock.h"
#include "SoundFixtures.h"
#include "TestFiles.h"

#include <AL/al.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

using Audio::SoundBuffer;
using Audio::SoundEngine;
using Audio::SoundSource;
using namespace SoundFixtures;

double Now() { return Core::GetTimeHighResolution(); }

template <typename Predicate>
bool WaitFor(Predicate predicate, double milliseconds = 3000.0) {
    const double start = Now();
    while (!predicate()) {
        if (Now() - start > milliseconds) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

int SourceInt(const SoundSource* source, ALenum what) {
    ALint value = -1;
    alGetSourcei(source->GetALSource(), what, &value);
    return value;
}

// 16-bit mono at 8 kHz: 16000 bytes a second.
std::string WriteTone(const TestSupport::TempFolder& folder, const std::string& name, double seconds,
                      float amplitude = 0.5f) {
    const std::string path = folder / name;
    TestSupport::WriteBytes(path, SimpleWave(SquareWave16(static_cast<std::size_t>(seconds * 8000), 1, amplitude)));
    return path;
}

class SoundEngineTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(engine.Initialize(-1, 5)); }
    TestSupport::TempFolder folder{"sound"};
    SoundEngine engine;
};

TEST(SoundEngineInit, DefaultDeviceAndWhatOpenALReports) {
    SoundEngine probe;
    const int count = static_cast<int>(probe.GetDeviceNames().size());
    for (int index : {-1, count, 1000}) {
        SCOPED_TRACE(index);
        SoundEngine engine;
        ASSERT_TRUE(engine.Initialize(index, 30));
        EXPECT_TRUE(engine.IsInitialised());
        EXPECT_FALSE(engine.GetVendor().empty());
        EXPECT_FALSE(engine.GetVersion().empty());
        EXPECT_FLOAT_EQ(engine.GetSpeedOfSound(), 343.3f);
        EXPECT_EQ(engine.GetDistanceModel(), 2);
        EXPECT_EQ(alGetInteger(AL_DISTANCE_MODEL), AL_INVERSE_DISTANCE_CLAMPED);
        EXPECT_EQ(engine.GetSourceCount(), 1u);  // the default voice
        ASSERT_NE(engine.GetStreamingThread(), nullptr);
        // This executable's configuration allows only the null backend.
        EXPECT_EQ(engine.GetDeviceName().ToStdString(), "No Output");

        // A second Initialize fails and changes nothing.
        PAL::Thread* thread = engine.GetStreamingThread();
        EXPECT_FALSE(engine.Initialize(-1, 1));
        EXPECT_EQ(engine.GetStreamingThread(), thread);
        EXPECT_EQ(engine.GetStreamingInterval(), 30);
        EXPECT_EQ(engine.GetSourceCount(), 1u);
    }
    if (count > 0) {
        SoundEngine engine;
        EXPECT_TRUE(engine.Initialize(0, 30));
    }
}

// The thread sleeps five seconds between passes, yet Shutdown must not wait
// for that (the bound leaves room for closing the device on a loaded
// machine); repeated Shutdown does nothing, and the engine can start again
// afterwards.
TEST(SoundEngineInit, ShutdownIsPromptAndRepeatable) {
    SoundEngine engine;
    ASSERT_TRUE(engine.Initialize(-1, 5000));
    Pause(20);
    const double start = Now();
    engine.Shutdown();
    EXPECT_LT(Now() - start, 1500.0);
    EXPECT_FALSE(engine.IsInitialised());
    EXPECT_EQ(engine.GetStreamingThread(), nullptr);
    EXPECT_TRUE(engine.GetVendor().empty());
    EXPECT_TRUE(engine.GetDeviceName().empty());
    EXPECT_EQ(engine.GetSpeedOfSound(), 0.0f);
    engine.Shutdown();
    ASSERT_TRUE(engine.Initialize(-1, 5));
    engine.Shutdown();
}

// The Ogg decoder table lives while any engine does.
TEST(SoundEngineInit, OggNeedsAnEngine) {
    TestSupport::TempFolder folder("sound");
    const std::string path = folder / "tone.ogg";
    TestSupport::WriteBytes(path, EncodeOgg(1, 8000, 800, {0.5f}));
    SoundBuffer buffer;
    EXPECT_EQ(buffer.Open(path), -16);
    {
        SoundEngine first;
        {
            SoundEngine second;
            EXPECT_EQ(buffer.Open(path), 0);
        }
        EXPECT_EQ(buffer.Open(path), 0);
    }
    EXPECT_EQ(buffer.Open(path), -16);
    EXPECT_FALSE(buffer.IsFileOpen());
}

TEST(SoundEngineInit, UninitialisedEngineRefusesQuietly) {
    TestSupport::TempFolder folder("sound");
    const std::string tone = WriteTone(folder, "tone.wav", 0.1);
    SoundEngine engine;
    engine.Shutdown();  // nothing to do
    EXPECT_EQ(engine.LoadSound(tone, 0.0f), nullptr);
    EXPECT_EQ(engine.OpenStream(tone, 0.05f, 2), nullptr);
    EXPECT_EQ(engine.GetBufferCount(), 0u);
    EXPECT_FALSE(engine.Play(nullptr));
    EXPECT_FALSE(engine.Pause(nullptr));
    EXPECT_FALSE(engine.Stop(nullptr));
    EXPECT_FALSE(engine.Rewind(nullptr));
    EXPECT_FALSE(engine.IsPlaying(nullptr));
    EXPECT_FALSE(engine.IsActive(nullptr));
    EXPECT_FALSE(engine.DestroySource(nullptr));
    EXPECT_FALSE(engine.SetMasterVolume(0.5f));
    EXPECT_FLOAT_EQ(engine.GetMasterVolume(), 1.0f);
    engine.Reset();
}

TEST_F(SoundEngineTest, CacheKeepsEveryLoadAndFindsTheFirst) {
    const std::string tone = WriteTone(folder, "tone.wav", 0.1);
    SoundBuffer* first = engine.LoadSound(tone, 0.0f);
    SoundBuffer* second = engine.LoadSound(tone, 0.0f);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(engine.FindSound(tone, 0.0f), first);
    EXPECT_EQ(engine.FindSound(tone, 0.25f), nullptr);  // the split must match exactly
    SoundBuffer* split = engine.LoadSound(tone, 0.25f);
    EXPECT_EQ(engine.FindSound(tone, 0.25f), split);
    EXPECT_EQ(engine.FindSound(folder / "TONE.wav", 0.0f), nullptr);  // names compare byte for byte
    EXPECT_EQ(first->GetPCM(), nullptr);                                // OpenAL holds the samples now
    EXPECT_FALSE(first->IsFileOpen());

    EXPECT_EQ(engine.LoadSound(folder / "missing.wav", 0.0f), nullptr);
    EXPECT_EQ(engine.GetBufferCount(), 3u);

    engine.Reset();
    EXPECT_EQ(engine.FindSound(tone, 0.0f), nullptr);
    EXPECT_EQ(engine.GetBufferCount(), 0u);
    EXPECT_EQ(engine.GetSourceCount(), 0u);
    EXPECT_TRUE(engine.IsInitialised());
    // Still usable after the reset.
    SoundSource* voice = engine.CreateSource(engine.LoadSound(tone, 0.0f), true, false);
    ASSERT_NE(voice, nullptr);
    EXPECT_TRUE(engine.Play(voice));
}

// 8-bit mono: one byte a frame, so the sizes are exact.
TEST_F(SoundEngineTest, StreamLimitIsInclusive) {
    struct Case {
        std::size_t bytes;
        int mode;
    };
    for (const Case& c : {Case{262143, SoundSource::kStatic}, Case{262144, SoundSource::kStream}}) {
        SCOPED_TRACE(c.bytes);
        const std::string path = folder / ("big" + std::to_string(c.bytes) + ".wav");
        WaveFormat f;
        f.bits = 8;
        f.rate = 44100;
        TestSupport::WriteBytes(path, WaveWriter().Format(f).Data(Pattern(c.bytes)).Finish());
        SoundBuffer* buffer = engine.LoadSoundOrStream(path, SoundEngine::kStreamLimit);
        ASSERT_NE(buffer, nullptr);
        SoundSource* voice = engine.CreateSource(buffer, false, false);
        ASSERT_NE(voice, nullptr);
        EXPECT_EQ(voice->GetMode(), c.mode);
        if (c.mode == SoundSource::kStream) {
            EXPECT_EQ(buffer->GetBufferCount(), 2u);
            EXPECT_EQ(buffer->GetBlockSize(), 22050u);  // half a second
            EXPECT_TRUE(buffer->IsFileOpen());
            EXPECT_EQ(engine.FindSound(path, 0.0f), nullptr);  // streams are never cached
        }
    }
    EXPECT_EQ(engine.LoadSoundOrStream(folder / "missing.wav", SoundEngine::kStreamLimit), nullptr);
}

// A small file can decode to a great deal: 20 s of Ogg silence is a few
// hundred bytes and 320,000 decoded. LoadSound decodes whole only up to the
// decode limit and streams above it, whatever split is asked for; so too
// when the file's last page announced less than that and the decode finds
// more.
TEST_F(SoundEngineTest, LoadSoundStreamsAboveTheDecodeLimit) {
    EXPECT_EQ(engine.GetDecodeLimit(), SoundEngine::kDefaultDecodeLimit);
    const std::string silence = folder / "silence.ogg";
    TestSupport::WriteBytes(silence, EncodeOgg(1, 8000, 8000 * 20, {0.0f}));
    const std::string understated = folder / "understated.ogg";
    TestSupport::WriteBytes(understated, WithLastGranule(EncodeOgg(1, 8000, 8000 * 20, {0.0f}), 4000));
    WaveFormat f;
    f.bits = 8;
    const std::string atLimit = folder / "limit.wav";
    TestSupport::WriteBytes(atLimit, WaveWriter().Format(f).Data(Pattern(65536)).Finish());
    engine.SetDecodeLimit(65536);

    struct Case {
        std::string path;
        float split;
        bool streamed;
    };
    for (const Case& c : {Case{silence, 0.0f, true}, Case{silence, 0.5f, true}, Case{understated, 0.0f, true},
                          Case{understated, 0.5f, true}, Case{atLimit, 0.0f, false}, Case{atLimit, 0.5f, false}}) {
        SCOPED_TRACE(c.path + " split " + std::to_string(c.split));
        SoundBuffer* buffer = engine.LoadSound(c.path, c.split);
        ASSERT_NE(buffer, nullptr);
        SoundSource* voice = engine.CreateSource(buffer, true, false);
        ASSERT_NE(voice, nullptr);
        if (c.streamed) {
            EXPECT_EQ(voice->GetMode(), SoundSource::kStream);
            EXPECT_TRUE(buffer->IsFileOpen());
            EXPECT_LE(buffer->GetPCMSize(), 8000u);  // one block of half a second
            EXPECT_EQ(engine.FindSound(c.path, c.split), nullptr);
        } else {
            EXPECT_EQ(voice->GetMode(), c.split == 0.0f ? SoundSource::kStatic : SoundSource::kIntroLoop);
            EXPECT_EQ(buffer->GetDataSize(), 65536u);
            EXPECT_EQ(engine.FindSound(c.path, c.split), buffer);
        }
    }
    // A streamed load plays through to its end.
    SoundSource* voice = engine.CreateSource(engine.LoadSound(silence, 0.0f), true, false);
    ASSERT_NE(voice, nullptr);
    EXPECT_TRUE(engine.Play(voice));
    EXPECT_TRUE(engine.IsActive(voice));
}

// Two voices on one stream would refill each other's blocks from one file
// position: the second is refused until the first lets the stream go.
TEST_F(SoundEngineTest, AStreamBelongsToOneVoiceAtATime) {
    const std::string tone = WriteTone(folder, "tone.wav", 0.3);
    SoundBuffer* stream = engine.OpenStream(tone, 0.05f, 2);
    ASSERT_NE(stream, nullptr);
    SoundSource* first = engine.CreateSource(stream, true, false);
    ASSERT_NE(first, nullptr);
    const std::size_t sources = engine.GetSourceCount();
    EXPECT_EQ(engine.CreateSource(stream, true, false), nullptr);
    EXPECT_EQ(engine.GetSourceCount(), sources);
    EXPECT_EQ(first->GetSoundBuffer(), stream);
    EXPECT_EQ(first->GetMode(), SoundSource::kStream);

    // Its own stream of the same file is fine.
    SoundSource* other = engine.CreateSource(engine.OpenStream(tone, 0.05f, 2), true, false);
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(engine.Play(first));
    EXPECT_TRUE(engine.Play(other));

    ASSERT_TRUE(engine.DestroySource(first));
    SoundSource* second = engine.CreateSource(stream, true, false);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(engine.Play(second));

    // A buffer decoded whole is shared freely.
    SoundBuffer* whole = engine.LoadSound(tone, 0.0f);
    EXPECT_NE(engine.CreateSource(whole, true, false), nullptr);
    EXPECT_NE(engine.CreateSource(whole, true, false), nullptr);
}

TEST_F(SoundEngineTest, AttachModeTable) {
    const std::string tone = WriteTone(folder, "tone.wav", 0.2);
    struct Case {
        const char* label;
        SoundBuffer* buffer;
        int mode;
        int queued;
    };
    const Case cases[] = {
        {"whole", engine.LoadSound(tone, 0.0f), SoundSource::kStatic, 1},
        {"intro and loop", engine.LoadSound(tone, 0.5f), SoundSource::kIntroLoop, 2},
        {"negative split plays whole", engine.LoadSound(tone, -1.0f), SoundSource::kStatic, 1},
        {"split 1 plays whole", engine.LoadSound(tone, 1.0f), SoundSource::kStatic, 1},
        {"split too small for one frame", engine.LoadSound(tone, 0.0001f), SoundSource::kStatic, 1},
        {"stream of two", engine.OpenStream(tone, 0.05f, 2), SoundSource::kStream, 2},
        {"stream count raised to two", engine.OpenStream(tone, 0.05f, 0), SoundSource::kStream, 2},
        {"stream of five", engine.OpenStream(tone, 0.02f, 5), SoundSource::kStream, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_NE(c.buffer, nullptr);
        SoundSource* voice = engine.CreateSource(c.buffer, false, true);
        ASSERT_NE(voice, nullptr);
        EXPECT_EQ(voice->GetMode(), c.mode);
        EXPECT_EQ(voice->GetSoundBuffer(), c.buffer);
        EXPECT_EQ(SourceInt(voice, AL_BUFFERS_QUEUED), c.queued);
        // OpenAL loops only a static voice; the others loop through the thread.
        EXPECT_EQ(SourceInt(voice, AL_LOOPING), c.mode == SoundSource::kStatic ? AL_TRUE : AL_FALSE);
        EXPECT_TRUE(voice->IsLooping());
    }
    EXPECT_EQ(engine.CreateSource(nullptr, false, false), nullptr);
}

TEST_F(SoundEngineTest, SettersKeepOnlyWhatOpenALAccepts) {
    SoundSource* voice = engine.CreateSource(engine.OpenStream(WriteTone(folder, "s.wav", 0.2), 0.05f, 2), false, false);
    ASSERT_NE(voice, nullptr);

    EXPECT_TRUE(voice->SetVolume(0.25f));
    EXPECT_FALSE(voice->SetVolume(-1.0f));
    EXPECT_FLOAT_EQ(voice->GetVolume(), 0.25f);
    ALfloat gain = 0;
    alGetSourcef(voice->GetALSource(), AL_GAIN, &gain);
    EXPECT_FLOAT_EQ(gain, 0.25f);

    EXPECT_TRUE(voice->SetPitch(1.5f));
    EXPECT_FALSE(voice->SetPitch(-2.0f));
    EXPECT_FLOAT_EQ(voice->GetPitch(), 1.5f);

    EXPECT_TRUE(voice->SetReferenceDistance(4.0f));
    EXPECT_FALSE(voice->SetReferenceDistance(-1.0f));
    EXPECT_FLOAT_EQ(voice->GetReferenceDistance(), 4.0f);

    EXPECT_TRUE(voice->SetPosition(Math::Vector3D(1, 2, 3)));
    ALfloat p[3] = {};
    alGetSourcefv(voice->GetALSource(), AL_POSITION, p);
    EXPECT_EQ(Math::Vector3D(p[0], p[1], p[2]), Math::Vector3D(1, 2, 3));

    // A stream keeps the flag and leaves OpenAL's looping off.
    EXPECT_TRUE(voice->SetLooping(true));
    EXPECT_TRUE(voice->IsLooping());
    EXPECT_EQ(SourceInt(voice, AL_LOOPING), AL_FALSE);

    EXPECT_TRUE(engine.SetMasterVolume(2.5f));
    EXPECT_FALSE(engine.SetMasterVolume(-1.0f));
    EXPECT_FLOAT_EQ(engine.GetMasterVolume(), 2.5f);
    ALfloat listenerGain = 0;
    alGetListenerf(AL_GAIN, &listenerGain);
    EXPECT_FLOAT_EQ(listenerGain, 2.5f);

    EXPECT_TRUE(engine.SetListenerPosition(Math::Vector3D(4, 5, 6)));
    alGetListenerfv(AL_POSITION, p);
    EXPECT_EQ(Math::Vector3D(p[0], p[1], p[2]), Math::Vector3D(4, 5, 6));
    EXPECT_EQ(engine.GetListenerPosition(), Math::Vector3D(4, 5, 6));
}

TEST_F(SoundEngineTest, DistanceModelTable) {
    const struct {
        int kind;
        ALint model;
    } cases[] = {
        {0, AL_NONE},
        {1, AL_INVERSE_DISTANCE},
        {3, AL_LINEAR_DISTANCE},
        {4, AL_LINEAR_DISTANCE_CLAMPED},
        {5, AL_EXPONENT_DISTANCE},
        {6, AL_EXPONENT_DISTANCE_CLAMPED},
        {2, AL_INVERSE_DISTANCE_CLAMPED},
        {9, AL_INVERSE_DISTANCE_CLAMPED},  // kept, OpenAL untouched
        {-1, AL_INVERSE_DISTANCE_CLAMPED},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(engine.SetDistanceModel(c.kind)) << c.kind;
        EXPECT_EQ(engine.GetDistanceModel(), c.kind);
        EXPECT_EQ(alGetInteger(AL_DISTANCE_MODEL), c.model) << c.kind;
    }
}

TEST_F(SoundEngineTest, PlayPauseStopStates) {
    SoundSource* voice = engine.CreateSource(engine.LoadSound(WriteTone(folder, "tone.wav", 0.5), 0.0f), true, true);
    ASSERT_NE(voice, nullptr);
    struct Step {
        const char* action;
        bool result;
        ALint state;
        bool active;
    };
    const Step steps[] = {
        {"play", true, AL_PLAYING, true},
        {"play", false, AL_PLAYING, true},  // already playing: not restarted
        {"pause", true, AL_PAUSED, true},
        {"play", true, AL_PLAYING, true},   // resumes
        {"stop", true, AL_STOPPED, false},
        {"rewind", true, AL_INITIAL, false},
        {"play", true, AL_PLAYING, true},
        {"pause", true, AL_PAUSED, true},
        {"stop", true, AL_STOPPED, false},
    };
    for (const Step& s : steps) {
        const std::string action = s.action;
        bool result = false;
        if (action == "play") result = engine.Play(voice);
        if (action == "pause") result = engine.Pause(voice);
        if (action == "stop") result = engine.Stop(voice);
        if (action == "rewind") result = engine.Rewind(voice);
        EXPECT_EQ(result, s.result) << action;
        EXPECT_EQ(SourceInt(voice, AL_SOURCE_STATE), s.state) << action;
        EXPECT_EQ(engine.IsPlaying(voice), s.state == AL_PLAYING) << action;
        EXPECT_EQ(voice->IsPlayingOrPaused(), s.state == AL_PLAYING || s.state == AL_PAUSED) << action;
        EXPECT_EQ(engine.IsActive(voice), s.active) << action;
    }
    EXPECT_TRUE(engine.DestroySource(voice));
    EXPECT_FALSE(engine.DestroySource(voice));
}

// The thread clears the flag of a voice that ended on its own: static, and
// intro-and-loop without looping.
TEST_F(SoundEngineTest, EndedVoicesBecomeInactive) {
    const std::string tone = WriteTone(folder, "tone.wav", 0.1);
    for (float split : {0.0f, 0.5f}) {
        SCOPED_TRACE(split);
        SoundSource* voice = engine.CreateSource(engine.LoadSound(tone, split), true, false);
        ASSERT_NE(voice, nullptr);
        EXPECT_EQ(voice->GetMode(), split == 0.0f ? SoundSource::kStatic : SoundSource::kIntroLoop);
        ASSERT_TRUE(engine.Play(voice));
        EXPECT_TRUE(WaitFor([&] { return !engine.IsActive(voice); }));
        EXPECT_TRUE(engine.DestroySource(voice));
    }
}

// Looping turned off once the intro has gone: the loop part plays out and
// the voice ends, rather than OpenAL repeating it for ever.
TEST_F(SoundEngineTest, IntroLoopVoiceEndsOnceLoopingIsTurnedOff) {
    SoundSource* voice = engine.CreateSource(engine.LoadSound(WriteTone(folder, "t.wav", 0.2), 0.5f), true, true);
    ASSERT_NE(voice, nullptr);
    ASSERT_EQ(voice->GetMode(), SoundSource::kIntroLoop);
    ASSERT_TRUE(engine.Play(voice));
    ASSERT_TRUE(WaitFor([&] { return SourceInt(voice, AL_LOOPING) == AL_TRUE; }));
    Pause(250);  // the loop part has come round at least once
    EXPECT_TRUE(engine.IsActive(voice));
    ASSERT_TRUE(voice->SetLooping(false));
    EXPECT_TRUE(WaitFor([&] { return !engine.IsActive(voice); }, 1500.0));
    EXPECT_FALSE(engine.IsPlaying(voice));
}

// A non-looping stream is stopped at its end, its flag cleared, and the next
// Play runs it again from the beginning: the whole length once more.
TEST_F(SoundEngineTest, StreamPlaysToItsEndAndAgainFromTheStart) {
    SoundSource* voice = engine.CreateSource(engine.OpenStream(WriteTone(folder, "s.wav", 0.3), 0.05f, 2), true, false);
    ASSERT_NE(voice, nullptr);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const double start = Now();
        ASSERT_TRUE(engine.Play(voice));
        ASSERT_TRUE(WaitFor([&] { return !engine.IsActive(voice); }));
        EXPECT_GT(Now() - start, 250.0);
        EXPECT_EQ(SourceInt(voice, AL_SOURCE_STATE), AL_INITIAL);
        EXPECT_EQ(SourceInt(voice, AL_BUFFERS_QUEUED), 2);
    }
}

TEST_F(SoundEngineTest, LoopingStreamKeepsGoing) {
    SoundSource* voice = engine.CreateSource(engine.OpenStream(WriteTone(folder, "s.wav", 0.15), 0.05f, 2), true, true);
    ASSERT_NE(voice, nullptr);
    ASSERT_TRUE(engine.Play(voice));
    Pause(450);  // three times its length
    EXPECT_TRUE(engine.IsActive(voice));
    EXPECT_TRUE(engine.IsPlaying(voice));
    EXPECT_EQ(SourceInt(voice, AL_LOOPING), AL_FALSE);
    ASSERT_TRUE(engine.Stop(voice));
    EXPECT_FALSE(engine.IsActive(voice));
    EXPECT_EQ(SourceInt(voice, AL_SOURCE_STATE), AL_INITIAL);  // ready to start over
}

TEST_F(SoundEngineTest, RestartOfAStream) {
    // A queue of 300 ms: a busy machine must not starve the stream between
    // refills, or it would end early.
    SoundSource* voice = engine.CreateSource(engine.OpenStream(WriteTone(folder, "s.wav", 0.5), 0.1f, 3), true, false);
    ASSERT_NE(voice, nullptr);
    ASSERT_TRUE(engine.Play(voice));
    Pause(120);
    // Playing: refilled from the start and still playing.
    ASSERT_TRUE(engine.Rewind(voice));
    EXPECT_EQ(SourceInt(voice, AL_SOURCE_STATE), AL_PLAYING);
    EXPECT_EQ(SourceInt(voice, AL_BUFFERS_QUEUED), 3);
    EXPECT_TRUE(engine.IsActive(voice));
    const double start = Now();
    ASSERT_TRUE(WaitFor([&] { return !engine.IsActive(voice); }));
    EXPECT_GT(Now() - start, 400.0);  // the whole sound again, not its rest

    // Paused: back to the initial state, not started.
    ASSERT_TRUE(engine.Play(voice));
    Pause(60);
    ASSERT_TRUE(engine.Pause(voice));
    ASSERT_TRUE(engine.Rewind(voice));
    EXPECT_EQ(SourceInt(voice, AL_SOURCE_STATE), AL_INITIAL);
    EXPECT_EQ(SourceInt(voice, AL_BUFFERS_QUEUED), 3);
}

TEST_F(SoundEngineTest, OggLoadsAndStreams) {
    const std::string path = folder / "tone.ogg";
    TestSupport::WriteBytes(path, EncodeOgg(2, 22050, 4410, {0.4f, 0.4f}));
    SoundBuffer* whole = engine.LoadSoundOrStream(path, SoundEngine::kStreamLimit);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->GetBufferCount(), 1u);
    SoundBuffer* stream = engine.OpenStream(path, 0.05f, 2);
    ASSERT_NE(stream, nullptr);
    SoundSource* voice = engine.CreateSource(stream, true, false);
    ASSERT_NE(voice, nullptr);
    ASSERT_TRUE(engine.Play(voice));
    EXPECT_TRUE(WaitFor([&] { return !engine.IsActive(voice); }));
    EXPECT_EQ(SourceInt(voice, AL_BUFFERS_QUEUED), 2);
}

TEST_F(SoundEngineTest, DestroyingVoicesWhileTheThreadWorks) {
    const std::string tone = WriteTone(folder, "tone.wav", 0.2);
    SoundBuffer* stream = engine.OpenStream(tone, 0.02f, 3);
    SoundBuffer* loop = engine.LoadSound(tone, 0.5f);
    for (int i = 0; i < 20; ++i) {
        SoundSource* a = engine.CreateSource(i % 2 ? stream : loop, true, true);
        ASSERT_NE(a, nullptr);
        ASSERT_TRUE(engine.Play(a));
        Pause(3);
        EXPECT_TRUE(a->SetVolume(0.5f));
        EXPECT_TRUE(engine.DestroySource(a));
    }
    EXPECT_EQ(engine.GetSourceCount(), 1u);
}

}  // namespace
