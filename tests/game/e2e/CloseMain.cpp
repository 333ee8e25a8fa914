// The program `cogsley_close`: the real game under the test mode, driven by
// the level bots' runner to one moment of play, where the window's close
// button is pressed (an SDL window-close event). The game must then end by
// itself within a few frames with status 0; the runner fails the run (status
// 1) if it is still going. The row "title-quit" leaves through the title's
// own exit instead.
//
//   cogsley_close <row>
//
// Rows: title, mid-level, menu, device, level-fade, restart, level9,
// title-quit. Output under <build>/artifacts/e2e/close-<row>/.

#include "Bot.h"
#include "Engine_Application.h"
#include "Game_Cogsley.h"
#include "Game_Level1Class.h"
#include "Game_MyGame.h"
#include "Kivo_FindObject.h"
#include "Kivo_Game.h"
#include "Kivo_Level.h"
#include "Kivo_Sprite.h"
#include "Kivo_TestMode.h"

#include <SDL.h>

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Bot;

std::string TitleState(Runner& r) {
    auto* level = dynamic_cast<Level1Class*>(r.Game().GetCurrentLevel());
    return level ? MachineState(level->menuSM) : "";
}

float BlackLoadOpacity() {
    const Kivo::Sprite* black = Kivo::FindObject<Kivo::Sprite>(Core::String("blackLoad"));
    return black ? black->GetOpacity() : -1.0f;
}

bool InLevel(Runner& r, const std::string& name) {
    const Kivo::Level* level = r.Game().GetCurrentLevel();
    return level && level->GetName().ToStdString() == name && r.Player();
}

// Presses `key` every `every` frames until `done` holds.
Step PressUntil(std::string what, int key, std::uint64_t every, std::uint64_t budget,
                std::function<bool(Runner&)> done) {
    return {std::move(what), budget, [=](Runner& r) {
                if (done(r)) return Status::kDone;
                if (r.StepFrames() % every == 0) {
                    r.ReleaseAll();
                    r.Press(key);
                }
                return Status::kRunning;
            }};
}

// The window's close button, then a few frames for the game to end. The
// step never completes: a game still running after them fails the run.
Step CloseWindow() {
    return {"the game ended after the window's close", 6, [](Runner& r) {
                if (r.StepFrames() == 0) {
                    r.ReleaseAll();
                    SDL_Event event{};
                    event.type = SDL_WINDOWEVENT;
                    event.window.event = SDL_WINDOWEVENT_CLOSE;
                    event.window.windowID = r.Game().GetWindow().GetWindowId();
                    if (SDL_PushEvent(&event) != 1) r.Fail(std::string("cannot push the close: ") + SDL_GetError());
                }
                return Status::kRunning;
            }};
}

// Nothing more: the game has to end by itself within `frames`.
Step EndsWithin(std::uint64_t frames) {
    return {"the game ended by itself", frames, [](Runner&) { return Status::kRunning; }};
}

void ToTitle(Plan& plan) {
    plan.push_back(Idle(10));
    plan.push_back(PressKey(kReturn, "skip the intro"));
    plan.push_back(WaitForLevelState("LEVEL1", 300));
    plan.push_back(WaitUntil("the title menu", 900, [](Runner& r) { return TitleState(r) == "MENUBUTTON"; }));
}

// From the title through F11 and the keypad into level n's build.
void SelectLevel(Plan& plan, int n) {
    ToTitle(plan);
    plan.push_back(PressUntil("the level select", kF11, 10, 60, [](Runner& r) { return r.LevelState() == "Cheat"; }));
    const std::string state = "LEVEL" + std::to_string(n);
    plan.push_back(PressUntil("the level select to " + state, kNumpad1 + n - 1, 10, 60,
                              [state](Runner& r) { return r.LevelState() == state; }));
    const std::string name = "level" + std::to_string(n);
    plan.push_back(WaitUntil(name + " built", 300, [name](Runner& r) { return InLevel(r, name); }));
}

void FadedIn(Plan& plan, int n) {
    SelectLevel(plan, n);
    plan.push_back(WaitUntil("faded in", 300, [](Runner&) { return BlackLoadOpacity() <= 0.0f; }));
}

Plan Title() {
    Plan plan;
    ToTitle(plan);
    plan.push_back(Idle(5));
    plan.push_back(CloseWindow());
    return plan;
}

Plan MidLevel() {
    Plan plan;
    FadedIn(plan, 2);
    plan.push_back(WalkTo(-50.0f));
    plan.push_back(CloseWindow());
    return plan;
}

Plan MenuFading() {
    Plan plan;
    FadedIn(plan, 2);
    plan.push_back(PressUntil("the option menu", kEscape, 10, 60, [](Runner& r) { return r.Game().menuOpen; }));
    plan.push_back(Idle(3));  // the menu still fading in
    plan.push_back(CloseWindow());
    return plan;
}

Plan DeviceTurning() {
    Plan plan;
    FadedIn(plan, 2);
    plan.push_back(WalkTo(-50.0f));
    plan.push_back(UseDevice());
    plan.push_back(SelectTile(kD, 2));
    plan.push_back(PressKey(kO, "turn the tile"));
    plan.push_back(Idle(4));  // the tile mid-turn
    plan.push_back(CloseWindow());
    return plan;
}

Plan LevelFade() {
    Plan plan;
    SelectLevel(plan, 2);
    plan.push_back(WaitUntil("the fade-in half way", 300, [](Runner&) {
        const float opacity = BlackLoadOpacity();
        return opacity > 0.2f && opacity < 0.8f;
    }));
    plan.push_back(CloseWindow());
    return plan;
}

Plan RestartFade() {
    Plan plan;
    FadedIn(plan, 4);  // (level 4 restarts on R)
    plan.push_back(PressUntil("the restart", kR, 10, 60, [](Runner& r) { return r.Game().restartState != 0; }));
    plan.push_back(Idle(10));
    plan.push_back(CloseWindow());
    return plan;
}

Plan Level9Walk() {
    Plan plan;
    FadedIn(plan, 9);
    plan.push_back({"walking", 40, [](Runner& r) {
                        r.Hold(kD, true);
                        return r.StepFrames() >= 30 ? Status::kDone : Status::kRunning;
                    }});
    plan.push_back(CloseWindow());
    return plan;
}

Plan TitleQuit() {
    Plan plan;
    ToTitle(plan);
    plan.push_back(PressUntil("the exit button", kS, 10, 60, [](Runner& r) { return TitleState(r) == "EXITBUTTON"; }));
    plan.push_back(PressUntil("the are-you-sure menu", kReturn, 10, 120,
                              [](Runner& r) { return TitleState(r) == "Resume"; }));
    plan.push_back(PressUntil("its quit line", kS, 10, 60, [](Runner& r) { return TitleState(r) == "Quit"; }));
    plan.push_back(PressKey(kReturn, "quit"));
    plan.push_back(EndsWithin(120));
    return plan;
}

const std::vector<PlanInfo>& Rows() {
    static const std::vector<PlanInfo> rows = {
        {"title", 2000, false, 0, Title},         {"mid-level", 3000, false, 0, MidLevel},
        {"menu", 3000, false, 0, MenuFading},     {"device", 3000, false, 0, DeviceTurning},
        {"level-fade", 3000, false, 0, LevelFade}, {"restart", 3000, false, 1, RestartFade},
        {"level9", 3000, false, 0, Level9Walk},   {"title-quit", 2000, false, 0, TitleQuit},
    };
    return rows;
}

std::unique_ptr<Runner> g_runner;

}  // namespace

Core::SmartPointer<Engine::Application> CreateApplication(const char* commandLine) {
    const std::string name = commandLine ? commandLine : "";
    const PlanInfo* row = nullptr;
    for (const PlanInfo& candidate : Rows())
        if (candidate.name == name) row = &candidate;
    if (!row) {
        std::fprintf(stderr, "cogsley_close: no row '%s'\n", name.c_str());
        return nullptr;
    }
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::filesystem::path root = (error ? std::filesystem::current_path() : exe.parent_path()) / "artifacts" / "e2e";
    g_runner = std::make_unique<Runner>(*row, root / ("close-" + row->name), root / "close-summary.txt", 30);

    Kivo::TestMode::Settings settings;
    settings.renderEvery = 30;
    settings.log = (root / ("close-" + row->name) / "run.log").string();
    settings.maxFrames = row->budget + 60;
    std::string why;
    if (!Kivo::TestMode::Configure(settings, why)) {
        std::fprintf(stderr, "cogsley_close: %s\n", why.c_str());
        return nullptr;
    }
    Kivo::TestMode::SetDriver(g_runner.get());
    return Core::SmartPointer<Engine::Application>(CreateCogsleyGame().Get());
}
