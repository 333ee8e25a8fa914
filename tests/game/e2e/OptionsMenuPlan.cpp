// The plan "options": the option menu in the running game. Level 2 through
// the level select; ESC opens the menu; the volume goes down to 0 (the master
// volume eases to 0 and mutes, "muteTick" shows) and up again (0.01 a frame);
// the mute line on and off; the gameplay keys pressed with the menu open move
// nothing; resume gives the keys back; the return to the title with its
// question ends at level 1's title menu. A checkpoint of every menu page.

#include "Bot.h"
#include "PlanSteps.h"

#include "Game_MyGame.h"
#include "Game_TileClass.h"
#include "Kivo_FindObject.h"
#include "Kivo_Sprite.h"
#include "Kivo_TestMode.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace Bot {

namespace {

bool TickVisible() {
    const Kivo::Sprite* tick = Kivo::FindObject<Kivo::Sprite>(Core::String("muteTick"));
    return tick && tick->GetVisible();
}

// A check of this frame's state: done when it holds, the plan fails with
// `what` otherwise.
Step Check(std::string what, std::function<bool(Runner&)> condition) {
    return {what, 2, [what, condition](Runner& r) {
                if (condition(r)) return Status::kDone;
                r.Fail("check failed: " + what);
                return Status::kRunning;
            }};
}

// What the gameplay keys must leave alone: the player, the tiles, every
// object's pose.
struct Still {
    float x = 0, y = 0;
    std::string tiles;
    std::uint64_t hash = 0;
};

std::string TileAngles() {
    std::string out;
    for (int n = 1; n <= MyGame::kTileCount; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "tile%02d", n);
        if (const TileClass* tile = Kivo::FindObject<TileClass>(Core::String(name)))
            out += std::string(name) + " " + std::to_string(tile->GetRotationAngle()) + ";";
    }
    return out;
}

Still TakeStill(Runner& r) { return {r.X(), r.Y(), TileAngles(), Kivo::TestMode::HashObjects(r.Game())}; }

}  // namespace

Plan OptionsMenuPlan() {
    Plan plan;
    EnterByCheat(plan, 2, false);
    plan.push_back(Idle(20));  // the player at rest

    // Open: the volume line is selected once the panel is opaque.
    plan.push_back(PressKey(kEscape, "ESC"));
    plan.push_back(WaitUntil("the menu open on its volume line", 120,
                             [](Runner& r) { return r.Game().menuOpen && MenuState(r) == "VOLUME"; }));
    plan.push_back(Check("volume step 3, sound on",
                         [](Runner& r) { return r.Game().volumeStep == 3 && !r.Game().muted; }));
    plan.push_back(Checkpoint("menu_volume", Expect::kPicture));

    // Gameplay keys with the menu open move nothing. The menu itself takes
    // some of them (A and D step the volume, W and S move, I chooses), so
    // each is pressed where it leaves the menu as it was.
    auto still = std::make_shared<Still>();
    plan.push_back({"the still picture", 1, [still](Runner& r) {
                        *still = TakeStill(r);
                        return Status::kDone;
                    }});
    for (int key : {kO, kR, kW, kA, kD, kS, kI, kI, kW}) plan.push_back(PressKey(key, "a gameplay key in the menu"));
    plan.push_back(Idle(10));
    plan.push_back(Check("back on the volume line, nothing moved", [still](Runner& r) {
        const Still now = TakeStill(r);
        return MenuState(r) == "VOLUME" && r.Game().menuOpen && now.x == still->x && now.y == still->y &&
               now.tiles == still->tiles && now.hash == still->hash && r.Game().volumeStep == 3 && !r.Game().muted;
    }));

    // Volume down to 0: the master volume eases to 0 and the game mutes.
    for (int i = 0; i < 3; ++i) plan.push_back(PressKey(kA, "volume down"));
    plan.push_back(Check("volume step 0", [](Runner& r) { return r.Game().volumeStep == 0; }));
    plan.push_back(WaitUntil("silence and the mute tick", 120, [](Runner& r) {
        return r.Game().GetMasterVolume() <= 0.0f && r.Game().muted && TickVisible();
    }));
    plan.push_back(Checkpoint("menu_volume_0", Expect::kPicture));

    // Up to 5: sound again, rising 0.01 a frame to 1.0.
    for (int i = 0; i < 5; ++i) plan.push_back(PressKey(kD, "volume up"));
    plan.push_back(Check("volume step 5, not muted", [](Runner& r) {
        return r.Game().volumeStep == 5 && !r.Game().muted && !TickVisible();
    }));
    auto last = std::make_shared<float>(0.0f);
    plan.push_back({"the volume rising 0.01 a frame", 30, [last](Runner& r) {
                        const float v = r.Game().GetMasterVolume();
                        if (r.StepFrames() > 0 && v < 0.9f && std::fabs(v - *last - 0.01f) > 0.002f) {
                            r.Fail("the volume moved from " + std::to_string(*last) + " to " + std::to_string(v));
                            return Status::kRunning;
                        }
                        *last = v;
                        return r.StepFrames() >= 20 ? Status::kDone : Status::kRunning;
                    }});
    plan.push_back(WaitUntil("the volume at 1", 120,
                             [](Runner& r) { return std::fabs(r.Game().GetMasterVolume() - 1.0f) < 0.011f; }));

    // Mute on and off.
    MenuKey(plan, kS, "MUTE");
    plan.push_back(PressKey(kReturn, "mute"));
    plan.push_back(WaitUntil("muted", 10, [](Runner& r) { return r.Game().muted && TickVisible(); }));
    plan.push_back(Checkpoint("menu_muted", Expect::kPicture));
    plan.push_back(PressKey(kReturn, "sound on"));
    plan.push_back(WaitUntil("sound on", 10, [](Runner& r) { return !r.Game().muted && !TickVisible(); }));

    // Resume: the panel fades out and the keys act again.
    MenuKey(plan, kS, "FULLSCREEN");
    MenuKey(plan, kS, "ESCAPE");
    plan.push_back(Checkpoint("menu_resume", Expect::kPicture));
    plan.push_back(PressKey(kReturn, "resume"));
    plan.push_back(WaitUntil("the menu closed", 120, [](Runner& r) { return !r.Game().menuOpen; }));
    plan.push_back(Checkpoint("resumed", Expect::kPicture));
    auto startX = std::make_shared<float>(0.0f);
    plan.push_back({"the player walking again", 60, [startX](Runner& r) {
                        if (r.StepFrames() == 0) *startX = r.X();
                        r.Hold(kD, true);
                        if (r.X() > *startX + 20.0f) {
                            r.Hold(kD, false);
                            return Status::kDone;
                        }
                        return Status::kRunning;
                    }});

    // Back to the title through the question.
    MenuToTitleLine(plan);
    plan.push_back(Checkpoint("menu_to_title", Expect::kPicture));
    plan.push_back(PressKey(kReturn, "return to the title"));
    plan.push_back(WaitUntil("the question", 90, [](Runner& r) { return MenuState(r) == "YOURSURE_RESUME"; }));
    plan.push_back(Checkpoint("menu_question", Expect::kPicture));
    MenuKey(plan, kS, "YOURSURE_QUIT");
    plan.push_back(PressKey(kReturn, "yes"));
    plan.push_back(WaitUntil("level 1's title menu", 900, [](Runner& r) {
        return InLevel(r, "level1") && TitleState(r) == "MENUBUTTON" && !r.Game().menuOpen;
    }));
    plan.push_back(Checkpoint("title", Expect::kPicture));
    return plan;
}

}  // namespace Bot
