// The plan "fades": the game's own fades at the end of the states that run
// them. Level 3 is left (its exit door's flags set by the plan) through the
// story room, whose door fades to black under the restart tip into level 4;
// there the option menu is opened and closed (also while it still fades in),
// the question is asked and closed with ESC while it still fades in, asked
// again and answered "resume", the level is restarted with R, and the
// question answered "return" leads back to the title. Each time a state has
// ended, what it faded is at its target: hidden (invisible or transparent)
// or fully shown, never half-faded. Run at several frame rates: a state
// bounded by a time holds fewer frames on a slower machine (the question's
// half second, shorter still after a question closed early, whose hold time
// already counted).

#include "Bot.h"
#include "PlanSteps.h"

#include "Game_MyGame.h"
#include "Kivo_FindObject.h"
#include "Kivo_GameObject.h"

#include <functional>
#include <string>
#include <vector>

namespace Bot {

namespace {

const Kivo::GameObject* Object(const std::string& name) {
    return Kivo::FindObject<Kivo::GameObject>(Core::String(name.c_str()));
}

// Everything the option menu and its question show.
const std::vector<std::string> kMenu = {"optionMenu",     "optionGear",   "volumeBar",  "greyOverlay", "muteTick",
                                        "fullscreenTick", "resumeButton", "menuButton", "youSureMenu"};

// Waits until `when` holds, then checks in that same frame (before a level
// switch can take the objects away) that every object named is hidden
// (`shown` false: missing, invisible or opacity 0 or less) or fully shown
// (`shown` true: visible, opacity 1 or more); the plan fails with the
// opacities otherwise.
Step AtTarget(std::string what, std::uint64_t budget, std::function<bool(Runner&)> when,
              std::vector<std::string> names, bool shown) {
    return {what, budget, [what, when, names, shown](Runner& r) {
                if (!when(r)) return Status::kRunning;
                std::string wrong;
                for (const std::string& name : names) {
                    const Kivo::GameObject* o = Object(name);
                    const bool hidden = !o || !o->GetVisible() || o->GetOpacity() <= 0.0f;
                    const bool full = o && o->GetVisible() && o->GetOpacity() >= 1.0f;
                    if (shown ? full : hidden) continue;
                    wrong += " \"" + name + "\"" +
                             (o ? (o->GetVisible() ? " visible" : " invisible") + std::string(" at opacity ") +
                                      std::to_string(o->GetOpacity())
                                : std::string(" missing"));
                }
                if (wrong.empty()) return Status::kDone;
                r.Fail(what + ":" + wrong);
                return Status::kRunning;
            }};
}

std::function<bool(Runner&)> LevelIn(std::string state) {
    return [state](Runner& r) { return r.LevelState() == state; };
}
std::function<bool(Runner&)> MenuIn(std::string state) {
    return [state](Runner& r) { return MenuState(r) == state; };
}
std::function<bool(Runner&)> RestartIn(std::string state) {
    return [state](Runner& r) { return RestartState(r) == state; };
}

// ESC opens the menu; down to the title-menu line, RETURN: the question.
void AskQuestion(Plan& plan) {
    MenuToTitleLine(plan);
    plan.push_back(PressKey(kReturn, "the question"));
}

// The question asked and fully shown once its half second is over.
void ToQuestion(Plan& plan) {
    AskQuestion(plan);
    plan.push_back(AtTarget("the question's panel when its fade-in state has ended", 90, MenuIn("YOURSURE_RESUME"),
                            {"youSureMenu"}, true));
}

void CloseMenu(Plan& plan, const std::string& how) {
    plan.push_back(AtTarget("the menu closed (" + how + ")", 120, MenuIn("IDLE"), kMenu, false));
}

}  // namespace

Plan FadeFlowPlan() {
    Plan plan;
    EnterByCheat(plan, 3, false);

    // Level 3 left through its door: the fade to black, the story room faded
    // in, its door, the fade to black under the restart tip, level 4.
    plan.push_back({"level 3's door", 1, [](Runner& r) {
                        r.Game().levelNumber = 4;
                        r.Game().leavingLevel = true;
                        return Status::kDone;
                    }});
    plan.push_back(WaitForLevelState("LEVEL_FADE_OUT", 30));
    plan.push_back(WaitForLevelState("STORY_ROOM", 200));
    plan.push_back(AtTarget("the story room's cover when its fade-in has ended", 300, LevelIn("STORY_ROOM_IDLE"),
                            {"blackLoad"}, false));
    plan.push_back(WaitUntil("the story room", 30, [](Runner& r) { return InLevel(r, "storyroom"); }));
    plan.push_back(Checkpoint("storyroom", Expect::kPicture));
    plan.push_back(WalkTo(86.0f, {}, 10.0f, 600));
    plan.push_back(PressUntil("the story room's door", kI, 20, 120, LevelIn("Story_room_fade_out")));
    plan.push_back(WaitUntil("the restart tip over the black", 200, [](Runner&) { return BlackLoadOpacity() >= 0.9f; }));
    plan.push_back(Checkpoint("storyroom_restart_tip", Expect::kAnything));
    // (Level 4's fade-in takes its first step in that frame, still on the
    // story room's cover.)
    plan.push_back(AtTarget("the restart tip when the story room's fade-out has ended", 100, LevelIn("LEVEL4"),
                            {"restartText"}, true));
    plan.push_back(WaitUntil("level 4 built", 60, [](Runner& r) { return InLevel(r, "level4"); }));
    plan.push_back(AtTarget("level 4's cover faded in", 300, [](Runner&) { return BlackLoadOpacity() <= 0.0f; },
                            {"blackLoad", "chapterText"}, false));
    plan.push_back(Checkpoint("level4_faded_in", Expect::kPicture));
    plan.push_back(Idle(20));

    // The menu opened and closed with ESC.
    plan.push_back(PressKey(kEscape, "ESC"));
    plan.push_back(AtTarget("the menu when its fade-in has ended", 120, MenuIn("VOLUME"),
                            {"optionMenu", "optionGear", "greyOverlay", "volumeBar"}, true));
    plan.push_back(Checkpoint("menu_open", Expect::kPicture));
    plan.push_back(PressKey(kEscape, "ESC again"));
    CloseMenu(plan, "ESC");
    plan.push_back(Checkpoint("menu_closed", Expect::kPicture));

    // ESC again while it still fades in.
    plan.push_back(PressKey(kEscape, "ESC"));
    plan.push_back(WaitUntil("the menu fading in", 30, MenuIn("INIT")));
    plan.push_back(Idle(4));
    plan.push_back(PressKey(kEscape, "ESC while it fades in"));
    CloseMenu(plan, "ESC while it faded in");

    // ESC while the question still fades in.
    AskQuestion(plan);
    plan.push_back(WaitUntil("the question fading in", 30, MenuIn("SETUP_YOUSURE")));
    plan.push_back(PressKey(kEscape, "ESC while the question fades in"));
    CloseMenu(plan, "ESC while the question faded in");

    // The question answered "resume".
    ToQuestion(plan);
    plan.push_back(Checkpoint("question", Expect::kPicture));
    plan.push_back(PressKey(kReturn, "resume"));
    CloseMenu(plan, "the question answered resume");
    plan.push_back(Checkpoint("question_resumed", Expect::kPicture));

    // A restart: black, the start poses, the fade back in.
    plan.push_back(PressKey(kR, "R"));
    plan.push_back(AtTarget("the cover when the fade to black has ended", 60, RestartIn("wait_here"), {"blackLoad"},
                            true));
    plan.push_back(AtTarget("the cover when the restart's fade-in has ended", 300, RestartIn("standby"),
                            {"blackLoad"}, false));
    plan.push_back(Checkpoint("restarted", Expect::kPicture));

    // The question answered "return": the fade to black, level 1's title.
    ToQuestion(plan);
    MenuKey(plan, kS, "YOURSURE_QUIT");
    plan.push_back(PressKey(kReturn, "return to the title"));
    plan.push_back(AtTarget("the menu when the fade to the title has ended", 200, MenuIn("GOBACK"), kMenu, false));
    plan.push_back(AtTarget("the menu on the title", 900,
                            [](Runner& r) {
                                return InLevel(r, "level1") && TitleState(r) == "MENUBUTTON" && !r.Game().menuOpen;
                            },
                            kMenu, false));
    plan.push_back(Checkpoint("title", Expect::kPicture));
    return plan;
}

}  // namespace Bot
