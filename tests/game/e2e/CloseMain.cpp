// The program `cogsley_close`: the real game under the test mode, driven by
// the level bots' runner to one moment of play, where the window's close
// button is pressed (an SDL window-close event). The game must then end by
// itself within a few frames with status 0; the runner fails the run (status
// 1) if it is still going. The row "title-quit" leaves through the title's
// own exit instead, after answering its question Back once.
//
//   cogsley_close <row>
//
// Rows: title, mid-level, menu, device, level-fade, restart, level9,
// title-quit. Output under <build>/artifacts/e2e/close-<row>/.

#include "Bot.h"
#include "PlanSteps.h"
#include "Engine_Application.h"
#include "Game_Cogsley.h"
#include "Game_MyGame.h"
#include "Kivo_Game.h"
#include "Kivo_TestMode.h"

#include <SDL.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Bot;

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

Plan Title() {
    Plan plan;
    ToTitle(plan, false);
    plan.push_back(Idle(5));
    plan.push_back(CloseWindow());
    return plan;
}

Plan MidLevel() {
    Plan plan;
    EnterByCheat(plan, 2, false);
    plan.push_back(WalkTo(-50.0f));
    plan.push_back(CloseWindow());
    return plan;
}

Plan MenuFading() {
    Plan plan;
    EnterByCheat(plan, 2, false);
    plan.push_back(PressUntil("the option menu", kEscape, 10, 60, [](Runner& r) { return r.Game().menuOpen; }));
    plan.push_back(Idle(3));  // the menu still fading in
    plan.push_back(CloseWindow());
    return plan;
}

Plan DeviceTurning() {
    Plan plan;
    EnterByCheat(plan, 2, false);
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
    ToTitle(plan, false);
    SelectLevel(plan, 2);
    plan.push_back(WaitUntil("the fade-in half way", 300, [](Runner& r) {
        const float opacity = BlackLoadOpacity();
        if (!InLevel(r, "level2")) return false;
        return opacity > 0.2f && opacity < 0.8f;
    }));
    plan.push_back(CloseWindow());
    return plan;
}

Plan RestartFade() {
    Plan plan;
    EnterByCheat(plan, 4, false);  // (level 4 restarts on R)
    plan.push_back(PressUntil("the restart", kR, 10, 60, [](Runner& r) { return r.Game().restartState != 0; }));
    plan.push_back(Idle(10));
    plan.push_back(CloseWindow());
    return plan;
}

Plan Level9Walk() {
    Plan plan;
    EnterByCheat(plan, 9, false);
    plan.push_back({"walking", 40, [](Runner& r) {
                        r.Hold(kD, true);
                        return r.StepFrames() >= 30 ? Status::kDone : Status::kRunning;
                    }});
    plan.push_back(CloseWindow());
    return plan;
}

Plan TitleQuit() {
    Plan plan;
    ToTitle(plan, false);
    plan.push_back(PressUntil("the exit button", kS, 10, 60, [](Runner& r) { return TitleState(r) == "EXITBUTTON"; }));
    plan.push_back(PressUntil("the are-you-sure menu", kReturn, 10, 120,
                              [](Runner& r) { return TitleState(r) == "Resume"; }));
    plan.push_back(Idle(30));
    plan.push_back(Checkpoint("title_question_back", Expect::kPicture));
    // Back: the title without the question, then the question again.
    plan.push_back(PressKey(kReturn, "back"));
    plan.push_back(WaitUntil("the title's exit button again", 120, [](Runner& r) { return TitleState(r) == "EXITBUTTON"; }));
    plan.push_back(Idle(60));
    plan.push_back(Checkpoint("title_after_back", Expect::kPicture));
    plan.push_back(PressUntil("the are-you-sure menu again", kReturn, 10, 120,
                              [](Runner& r) { return TitleState(r) == "Resume"; }));
    plan.push_back(PressUntil("its quit line", kS, 10, 60, [](Runner& r) { return TitleState(r) == "Quit"; }));
    plan.push_back(Idle(10));
    plan.push_back(Checkpoint("title_question_leave", Expect::kPicture));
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
