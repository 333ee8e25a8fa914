// e2e_wave_check <file.wav> [seconds]: whether the wave file OpenAL's wave
// backend wrote during a bot's run holds sound: some 10 ms window of its left
// channel has an RMS level above that of silence (0.02 of full scale).
// Exit 0 when it does, 1 when the file is silent, 2 when it cannot be read.

#include "Audio_SoundBuffer.h"
#include "Core_Startup.h"
#include "TestSounds.h"

#include <cstdio>

int Check(const char* path);

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: e2e_wave_check <file.wav>\n");
        return 2;
    }
    Core::StartupRecord startup;
    Core::Startup(startup);
    const int status = Check(argv[1]);
    Core::Shutdown(startup);
    return status;
}

int Check(const char* path) {
    Audio::SoundBuffer mixed;
    if (mixed.DecodeAll(path) != 0 || !mixed.GetPCM() || mixed.GetChannels() < 1) {
        std::fprintf(stderr, "e2e_wave_check: cannot read %s\n", path);
        return 2;
    }
    const int channels = mixed.GetChannels();
    const std::size_t window = static_cast<std::size_t>(mixed.GetSampleRate() / 100) * 2 * channels;
    double loudest = 0.0;
    std::size_t loud = 0, windows = 0;
    for (std::size_t at = 0; window > 0 && at + window <= mixed.GetPCMSize(); at += window, ++windows) {
        const double level = TestSupport::ChannelRms(mixed.GetPCM() + at, window, channels, 0);
        if (level > loudest) loudest = level;
        if (level > 0.02) ++loud;
    }
    std::printf("%s: %zu windows of 10 ms, %zu above silence, loudest RMS %.3f\n", path, windows, loud, loudest);
    return loud > 0 ? 0 : 1;
}
