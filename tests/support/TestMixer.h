#pragma once
// Reading back what OpenAL Soft's wave backend mixed: the device's own clock
// (the mixer falls behind the wall clock on a loaded machine, so tests wait
// for it rather than for a time) and the level of each 10 ms window of the
// written file. The file is complete once the device closes.

#include "Audio_SoundBuffer.h"
#include "TestSounds.h"

#include <AL/alc.h>
#include <AL/alext.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace TestSupport {

// The wave configurations of the tests mix 44.1 kHz 16-bit stereo.
constexpr int kRate = 44100;
constexpr int kWindow = kRate / 100;  // 10 ms

inline void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// How much output the device has mixed, in milliseconds, by its own clock;
// -1 when it cannot say. On a loaded machine the mixer falls behind the wall
// clock, so the tests wait for this rather than for a time.
inline double MixedMs() {
    ALCdevice* device = alcGetContextsDevice(alcGetCurrentContext());
    if (!device || !alcIsExtensionPresent(device, "ALC_SOFT_device_clock")) return -1.0;
    auto get = reinterpret_cast<LPALCGETINTEGER64VSOFT>(alcGetProcAddress(device, "alcGetInteger64vSOFT"));
    if (!get) return -1.0;
    ALCint64SOFT nanoseconds = 0;
    get(device, ALC_DEVICE_CLOCK_SOFT, 1, &nanoseconds);
    return static_cast<double>(nanoseconds) / 1.0e6;
}

// Waits until the device has mixed `ms` of output after `since` (a MixedMs
// reading), for 20 s at most; without a device clock, `ms` of wall time.
inline void WaitForMixer(double since, int ms) {
    if (since < 0.0) {
        Pause(ms);
        return;
    }
    for (int waited = 0; waited < 20000 && MixedMs() < since + ms; waited += 5) Pause(5);
}

// The level of every 10 ms window of the mixed output's left channel, from
// the first window that is not silent.
inline std::vector<double> MixedLevels(const char* path) {
    Audio::SoundBuffer mixed;
    EXPECT_EQ(mixed.DecodeAll(path), 0) << "the wave backend wrote no readable file";
    std::vector<double> levels;
    if (!mixed.GetPCM()) return levels;
    EXPECT_EQ(mixed.GetSampleRate(), kRate);
    EXPECT_EQ(mixed.GetChannels(), 2);
    const std::size_t windowBytes = kWindow * 4;
    bool started = false;
    for (std::size_t at = 0; at + windowBytes <= mixed.GetPCMSize(); at += windowBytes) {
        const double level = TestSupport::ChannelRms(mixed.GetPCM() + at, windowBytes, 2, 0);
        started = started || level > 0.02;
        if (started) levels.push_back(level);
    }
    return levels;
}

inline std::string Describe(const std::vector<double>& levels) {
    std::string text;
    for (double level : levels) text += std::to_string(static_cast<int>(level * 1000)) + " ";
    return text;
}

}  // namespace TestSupport
