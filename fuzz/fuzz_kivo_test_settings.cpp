// The test mode's settings file. What parses must hold values in range, and
// a settings text written back from them must parse to the same settings.
//
// Seeds: the settings files of the test mode's tests, written by
//   KIVO_TEST_SETTINGS_WRITE_SEEDS=<source>/fuzz/corpus/kivo_test_settings fuzz/fuzz_kivo_test_settings

#include "FuzzSupport.h"
#include "Kivo_TestMode.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

std::vector<std::uint8_t> Bytes(std::string_view text) { return std::vector<std::uint8_t>(text.begin(), text.end()); }

std::string Text(const Kivo::TestMode::Settings& s) {
    std::string out = "seed = " + std::to_string(s.seed) + "\naudio = " + s.audio + "\nrender = " + (s.render ? "on" : "off") + "\n";
    if (s.startLevel) out += "start_level = " + std::to_string(*s.startLevel) + "\n";
    if (s.maxFrames) out += "max_frames = " + std::to_string(*s.maxFrames) + "\n";
    if (s.exitOnLevel) out += "exit_on_level = " + std::to_string(*s.exitOnLevel) + "\n";
    if (!s.input.empty()) out += "input = " + s.input + "\n";
    if (!s.log.empty()) out += "log = " + s.log + "\n";
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* folder = std::getenv("KIVO_TEST_SETTINGS_WRITE_SEEDS"))
        FuzzSupport::WriteSeedsAndExit(
            folder, {{"bot.txt", Bytes("# level bot\nseed = 42\nrender = off\nexit_on_level = 1\nmax_frames = 400\n"
                                       "input = walk.txt\nlog = run.log\n")},
                     {"wave.txt", Bytes("start_level = 2\naudio = wave:/tmp/out.wav\nrender = on\n")},
                     {"unknown.txt", Bytes("seed = 1\ncolour = blue\n")}});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1u << 16) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Kivo::TestMode::Settings settings;
    std::string error;
    if (!Kivo::TestMode::ParseSettings(text, settings, error)) {
        if (error.rfind("line ", 0) != 0) std::abort();
        return 0;
    }
    if (settings.maxFrames && *settings.maxFrames == 0) std::abort();
    if (settings.audio != "null" && settings.audio.rfind("wave:", 0) != 0) std::abort();
    // Values with line breaks or '#' cannot be written back as they are.
    for (const std::string* value : {&settings.input, &settings.log, &settings.audio})
        if (value->find_first_of("\n#") != std::string::npos) std::abort();
    Kivo::TestMode::Settings again;
    if (!Kivo::TestMode::ParseSettings(Text(settings), again, error)) std::abort();
    if (Text(again) != Text(settings)) std::abort();
    return 0;
}
