// The program `cogsley_bot`: runs the game under the test mode with a level
// bot driving it.
//
//   cogsley_bot <plan> [render_every=<N>] [frame_rate=<N>] [tag=<name>]
//
// Output under <build>/artifacts/e2e/<plan>[-<tag>]/: the checkpoint
// screenshots, run.log (the test mode's per-frame log), failure.txt on
// failure and, for the plans that ask for it, audio.wav; a line per run is
// appended to <build>/artifacts/e2e/summary.txt. The exit status is the
// verdict: 0 the plan passed, 1 it failed (or the arguments were bad: the
// usage goes to stderr), 3 the test mode's backstop budget ran out.

#include "Bot.h"
#include "Engine_Application.h"
#include "Game_Cogsley.h"
#include "Kivo_TestMode.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

namespace {

std::unique_ptr<Bot::Runner> g_runner;

void Usage(const std::string& why) {
    std::fprintf(stderr, "cogsley_bot: %s\nusage: cogsley_bot <plan> [render_every=<N>] [frame_rate=<N>] [tag=<name>]\nplans:",
                 why.c_str());
    for (const Bot::PlanInfo& plan : Bot::AllPlans()) std::fprintf(stderr, " %s", plan.name.c_str());
    std::fprintf(stderr, "\n");
}

}  // namespace

Core::SmartPointer<Engine::Application> CreateApplication(const char* commandLine) {
    std::istringstream words(commandLine ? commandLine : "");
    std::string planName, word, tag;
    std::uint32_t renderEvery = 30;
    std::uint32_t frameRate = 60;
    words >> planName;
    while (words >> word) {
        if (word.rfind("render_every=", 0) == 0) {
            const std::string value = word.substr(13);
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), renderEvery);
            if (ec != std::errc() || end != value.data() + value.size() || renderEvery == 0) {
                Usage("bad " + word);
                return nullptr;
            }
        } else if (word.rfind("frame_rate=", 0) == 0) {
            // The test mode checks its range when it is configured.
            const std::string value = word.substr(11);
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), frameRate);
            if (ec != std::errc() || end != value.data() + value.size()) {
                Usage("bad " + word);
                return nullptr;
            }
        } else if (word.rfind("tag=", 0) == 0 && word.size() > 4) {
            tag = word.substr(4);
        } else {
            Usage("unknown argument " + word);
            return nullptr;
        }
    }
    const Bot::PlanInfo* plan = Bot::FindPlan(planName);
    if (!plan) {
        Usage(planName.empty() ? "no plan named" : "no plan " + planName);
        return nullptr;
    }
    const std::filesystem::path root = Bot::BuildRoot() / "artifacts" / "e2e";
    const std::filesystem::path folder = root / (tag.empty() ? plan->name : plan->name + "-" + tag);
    g_runner = std::make_unique<Bot::Runner>(*plan, folder, root / "summary.txt", renderEvery);

    Kivo::TestMode::Settings settings;
    settings.seed = 1;
    settings.audio = plan->waveAudio ? "wave:" + (folder / "audio.wav").string() : "null";
    settings.renderEvery = renderEvery;
    settings.frameRate = frameRate;
    settings.log = (folder / "run.log").string();
    // The runner ends the run itself; this is a backstop.
    settings.maxFrames = plan->budget + 60;
    std::string error;
    if (!Kivo::TestMode::Configure(settings, error)) {
        std::fprintf(stderr, "cogsley_bot: %s\n", error.c_str());
        return nullptr;
    }
    Kivo::TestMode::SetDriver(g_runner.get());
    return Core::SmartPointer<Engine::Application>(CreateCogsleyGame().Get());
}
