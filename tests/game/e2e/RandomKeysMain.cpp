// The program `cogsley_keys`: the real game under the test mode (nothing
// drawn) plays a seeded sequence of random keys from a starting level, and
// every frame is checked for what the player must be able to see
// (RandomKeys.h).
//
//   cogsley_keys seed=<N> start=<level index> [frame_rate=<N>] [frames=<N>]
//
// start: 0 the intro, 1 the title, 2 to 9 the levels, 10 the story room
// (before level 2). frames: 1800 unless given, at most 1,000,000. Output
// under <build>/artifacts/random-keys/<level>-fps<rate>-seed<N>/: input.txt
// (the script's keys, the test mode's input script), settings.txt (the
// run's settings), replay-input.txt (written at the run's end: the script's
// keys and the door trips' the driver pressed), replay.txt (the same run for
// `cogsley`, drawn, from replay-input.txt: ENGINE_TEST_MODE=replay.txt
// cogsley), run.log and, on a failure, failure.txt and failure.png. The
// exit status is the verdict: 0 the run passed (or the title's Quit ended
// it), 1 a check failed or the arguments were bad. A passing run prints
// "random-keys <name>: pass, <frames> frames, <B> level builds, <W> doors
// walked, <R> restarts, <F> door fades (<rooms>)" (or "pass, quit from the
// title, ..."), which random_keys.sh asks for.

#include "Bot.h"
#include "RandomKeys.h"

#include "Engine_Application.h"
#include "Game_Cogsley.h"
#include "Game_LevelNames.h"
#include "Kivo_TestMode.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

std::unique_ptr<Bot::RandomKeys::Checker> g_checker;

void Usage(const std::string& why) {
    std::fprintf(stderr,
                 "cogsley_keys: %s\nusage: cogsley_keys seed=<N> start=<0-10> [frame_rate=<10-240>] [frames=<N>]\n",
                 why.c_str());
}

template <typename T>
bool ParseValue(const std::string& word, std::size_t prefix, T& value) {
    const std::string text = word.substr(prefix);
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

// The settings of the run as a settings file.
std::string SettingsText(std::uint32_t seed, std::uint32_t start, std::uint32_t rate, std::uint64_t maxFrames,
                         const std::filesystem::path& input, bool render, const std::filesystem::path& log) {
    std::ostringstream text;
    text << "seed = " << seed << "\nstart_level = " << start << "\ninput = " << input.string()
         << "\nframe_rate = " << rate << "\nmax_frames = " << maxFrames << "\nrender = " << (render ? "on" : "off")
         << "\nlog = " << log.string() << "\n";
    return text.str();
}

}  // namespace

Core::SmartPointer<Engine::Application> CreateApplication(const char* commandLine) {
    std::istringstream words(commandLine ? commandLine : "");
    std::string word;
    std::uint32_t seed = 0, start = 0, rate = 60;
    std::uint64_t frames = 1800;
    bool haveSeed = false, haveStart = false;
    while (words >> word) {
        bool ok = true;
        if (word.rfind("seed=", 0) == 0)
            ok = haveSeed = ParseValue(word, 5, seed);
        else if (word.rfind("start=", 0) == 0)
            ok = haveStart = ParseValue(word, 6, start) && start < kGameLevelCount;
        else if (word.rfind("frame_rate=", 0) == 0)
            ok = ParseValue(word, 11, rate);  // the test mode checks its range
        else if (word.rfind("frames=", 0) == 0)
            ok = ParseValue(word, 7, frames) && frames > 0 && frames <= 1000000;
        else
            ok = false;
        if (!ok) {
            Usage("bad argument " + word);
            return nullptr;
        }
    }
    if (!haveSeed || !haveStart) {
        Usage("seed and start are needed");
        return nullptr;
    }
    const std::string name =
        std::string(kGameLevelNames[start]) + "-fps" + std::to_string(rate) + "-seed" + std::to_string(seed);
    const std::filesystem::path folder = Bot::BuildRoot() / "artifacts" / "random-keys" / name;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    std::filesystem::remove(folder / "failure.txt", error);
    std::filesystem::remove(folder / "replay-input.txt", error);
    Bot::RandomKeys::KeyPlan keys = Bot::RandomKeys::MakeKeys(seed, start, rate, frames);
    const std::string& script = keys.script;
    const std::filesystem::path input = folder / "input.txt";
    const std::filesystem::path replayInput = folder / "replay-input.txt";
    // (The checker ends the run at its last frame: the budget is a backstop.)
    const std::string settingsText = SettingsText(seed, start, rate, frames + 1, input, false, folder / "run.log");
    {
        std::ofstream(input) << script;
        std::ofstream(folder / "settings.txt") << settingsText;
        std::ofstream(folder / "replay.txt")
            << "# The run again, drawn, for cogsley: ENGINE_TEST_MODE=<this file> cogsley (it ends with\n"
            << "# status 3 when its frames have run)\n"
            << SettingsText(seed, start, rate, frames, replayInput, true, folder / "replay.log");
    }
    Kivo::TestMode::Settings settings;
    std::string problem;
    if (!Kivo::TestMode::ParseSettings(settingsText, settings, problem) ||
        !Kivo::TestMode::Configure(settings, problem)) {
        std::fprintf(stderr, "cogsley_keys: %s\n", problem.c_str());
        return nullptr;
    }
    g_checker = std::make_unique<Bot::RandomKeys::Checker>(name, folder.string(), std::move(keys),
                                                           (folder / "replay.txt").string(), replayInput.string(),
                                                           rate, frames);
    Kivo::TestMode::SetDriver(g_checker.get());
    return Core::SmartPointer<Engine::Application>(CreateCogsleyGame().Get());
}
