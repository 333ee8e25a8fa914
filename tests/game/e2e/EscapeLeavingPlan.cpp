// The plan "escape-leaving": ESC pressed while a room is being left, at the
// first frame, half-way through and at the last frame of the fade that
// leaves it (for the doors also in the frame after, which asks for the next
// room): level 2's door (its flags set by the plan, as the exit sets
// them) into the story room, the story room's door into level 3, a restart
// of level 4 (from its fade to black to the last frame of its fade back in),
// the option menu's return to the title, and the game's ending after level 9
// (its flag set as the level's script sets it).
//
// ESC half-way through the fade-in of the room each door leads to (the
// story room, level 3) is a moment of its own: the room is not in view yet.
//
// From the key on, the option menu is never open unless it is seen: once it
// has faded in it is fully shown with no veil ("blackLoad") drawn over it.
// Ten seconds after the key (or once the next room is in view, where its
// fades take longer) the menu is either closed with the room in view (the
// veil below half opacity) or open and shown above the veil; a checkpoint
// screenshot is taken then. The menu, if open, is closed; once the room is
// in view the player walks on a movement key and ESC opens the menu in view
// (at the title, where ESC opens nothing, the title's own menu takes its
// keys instead). Run at several frame rates: every fade steps once a frame.

#include "Bot.h"
#include "PlanSteps.h"

#include "Game_MyGame.h"
#include "Kivo_FindObject.h"
#include "Kivo_GameObject.h"
#include "Kivo_TestMode.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace Bot {

namespace {

const Kivo::GameObject* Find(const char* name) { return Kivo::FindObject<Kivo::GameObject>(Core::String(name)); }

float OpacityOf(const char* name) {
    const Kivo::GameObject* object = Find(name);
    return object ? object->GetOpacity() : -1.0f;
}

// The fade's first frame, half-way, its last frame, and the frame after
// it, in which the next room is asked for.
enum class When { kFirst, kMiddle, kLast, kAfter };

const char* NameOf(When when) {
    switch (when) {
    case When::kFirst:
        return "first";
    case When::kMiddle:
        return "middle";
    case When::kLast:
        return "last";
    case When::kAfter:
        break;
    }
    return "after";
}

// A fade that leaves a room.
struct Fade {
    std::string name;
    // Called every frame until it returns true: it starts the fade (as the
    // door, the script or the key does), and the fade's first frame is the
    // next one.
    std::function<bool(Runner&)> start;
    // The game is in the fade.
    std::function<bool(Runner&)> during;
    // Half-way through.
    std::function<bool(Runner&)> halfway;
    // The next frame is the fade's last: its state's last update.
    std::function<bool(Runner&)> lastNext;
    // Its end holds: the state it runs in is left at the next update.
    std::function<bool(Runner&)> ended;
    // The room it leads to ("level1": the title).
    std::string next;
};

Fade Leaving(std::string name, std::string next, std::function<bool(Runner&)> start,
             std::function<bool(Runner&)> during) {
    Fade fade;
    fade.name = std::move(name);
    fade.next = std::move(next);
    fade.start = std::move(start);
    fade.during = std::move(during);
    return fade;
}

// A start by one press of `key`, done once `begun` holds.
std::function<bool(Runner&)> PressOnce(int key, std::function<bool(Runner&)> begun) {
    return [key, begun](Runner& r) {
        if (begun(r)) return true;
        if (r.StepFrames() == 0) r.Press(key);
        return false;
    };
}

std::function<bool(Runner&)> LevelStateIs(std::string state) {
    return [state](Runner& r) { return r.LevelState() == state; };
}

// A fade on "blackLoad" by 0.01 a frame, up to opaque.
Fade ToBlack(Fade fade) {
    fade.halfway = [](Runner&) { return BlackLoadOpacity() >= 0.5f; };
    fade.lastNext = [](Runner&) {
        const float black = BlackLoadOpacity();
        return black < 1.0f && black + 0.01f >= 1.0f;
    };
    fade.ended = [](Runner&) { return BlackLoadOpacity() >= 1.0f; };
    return fade;
}

// (The flags as the exit sets them.)
Fade LevelDoor() {
    return ToBlack(Leaving("level2_door", "storyroom",
                           [](Runner& r) {
                               r.Game().levelNumber = 3;
                               r.Game().leavingLevel = true;
                               return true;
                           },
                           LevelStateIs("LEVEL_FADE_OUT")));
}

Fade StoryRoomDoor() {
    return ToBlack(Leaving("storyroom_door", "level3",
                           [](Runner& r) {
                               if (r.Game().storyExitReached) return true;
                               if (r.StepFrames() % 20 == 0) r.Press(kI);
                               return false;
                           },
                           LevelStateIs("Story_room_fade_out")));
}

// The fade-in of the room a door leads to, which the door starts: the room
// is not in view yet. (Half-way through is its only moment here.)
Fade FadeInAfter(const Fade& door, const std::string& state) {
    Fade fade = Leaving(door.next + "_fade_in", door.next, door.start,
                        [state, next = door.next](Runner& r) { return r.LevelState() == state && InLevel(r, next); });
    fade.halfway = [](Runner&) { return BlackLoadOpacity() <= 0.5f; };
    return fade;
}

// The veil after one frame of the level's own fade-in (LEVEL2 to LEVEL9
// step it down by 0.01 while it is above 0, before the restart's machine
// looks at it).
float AfterLevelFadeIn(float black) { return black > 0.0f ? black - 0.01f : black; }

// From the first frame of the fade to black to the last frame of the fade
// back in (which the level's fade-in steps down too).
Fade Restart() {
    Fade fade = Leaving("level4_restart", "level4",
                        PressOnce(kR, [](Runner& r) { return r.Game().restartState == 2; }),
                        [](Runner& r) { return RestartState(r) != "standby"; });
    fade.halfway = [](Runner& r) { return RestartState(r) == "fade_to_black" && BlackLoadOpacity() >= 0.5f; };
    // In the next frame the machine still finds the veil above 0 and steps
    // it down; in the one after, it finds it at 0.
    fade.lastNext = [](Runner& r) {
        const float black = AfterLevelFadeIn(BlackLoadOpacity());
        return RestartState(r) == "fade_in" && black > 0.0f && AfterLevelFadeIn(black - 0.01f) <= 0.0f;
    };
    fade.ended = [](Runner&) { return AfterLevelFadeIn(BlackLoadOpacity()) <= 0.0f; };
    return fade;
}

// (Its fade starts in the frame of the RETURN that answers the question;
// an ESC in that same frame is read first and closes the menu, so the first
// frame an ESC meets the fade in is the next.)
Fade MenuReturn() {
    const auto fading = [](Runner& r) { return MenuState(r) == "FADEOUT"; };
    return ToBlack(Leaving("menu_return", "level1", PressOnce(kReturn, fading), fading));
}

// From the first frame of the fade to black over level 9 (the flag as the
// level's script raises it) to the last frame of the closing line's
// fade-out.
Fade Ending() {
    Fade fade = Leaving("ending", "level1",
                        [](Runner& r) {
                            r.Game().levelNumber = 10;
                            return true;
                        },
                        [](Runner& r) {
                            return r.LevelState() == "LEVEL_9_FADE_OUT" || r.LevelState() == "last_fade_out";
                        });
    fade.halfway = [](Runner& r) { return r.LevelState() == "LEVEL_9_FADE_OUT" && BlackLoadOpacity() >= 0.5f; };
    fade.lastNext = [](Runner& r) {
        const float last = OpacityOf("last");
        return r.LevelState() == "last_fade_out" && last > 0.0f && last - 0.01f <= 0.0f;
    };
    fade.ended = [](Runner&) { return OpacityOf("last") <= 0.0f; };
    return fade;
}

// One row: the fade started, ESC at `when`, then the checks.
void Row(Plan& plan, const Fade& fade, When when) {
    const std::string row = fade.name + "_" + NameOf(when);
    auto keyFrame = std::make_shared<std::uint64_t>(0);
    auto started = std::make_shared<bool>(false);
    plan.push_back({row + ": ESC at the fade's " + NameOf(when) + " frame", 900, [=](Runner& r) {
                        if (!*started) {
                            if (!fade.start(r)) return Status::kRunning;
                            *started = true;
                        }
                        const bool now = when == When::kFirst    ? true
                                         : when == When::kMiddle ? fade.during(r) && fade.halfway(r)
                                         : when == When::kLast   ? fade.during(r) && fade.lastNext(r)
                                                                 : fade.during(r) && fade.ended(r);
                        if (!now) return Status::kRunning;
                        r.Press(kEscape);
                        *keyFrame = r.Frame() + 1;
                        return Status::kDone;
                    }});
    // The key's frame was the one meant.
    plan.push_back({row + ": the key in its frame", 1, [=](Runner& r) {
                        const bool inFade = fade.during(r);
                        const bool meant = when == When::kAfter ? !inFade && r.Game().IsLevelSwitchPending()
                                                                : inFade && (when != When::kLast || fade.ended(r));
                        if (meant) return Status::kDone;
                        r.Fail(row + ": ESC fell outside the frame meant (" + NameOf(when) + ")");
                        return Status::kFailed;
                    }});
    AfterTheKeys(plan, row, fade.next, keyFrame);
}

// The option menu opened on the question's "return" answer.
void ToReturnAnswer(Plan& plan) {
    MenuToTitleLine(plan);
    plan.push_back(PressKey(kReturn, "the question"));
    plan.push_back(WaitUntil("the question's answers", 120, [](Runner& r) { return MenuState(r) == "YOURSURE_RESUME"; }));
    MenuKey(plan, kS, "YOURSURE_QUIT");
}

}  // namespace

Plan EscapeLeavingPlan() {
    Plan plan;
    EnterByCheat(plan, 2, false);
    for (When when : {When::kFirst, When::kMiddle, When::kLast, When::kAfter}) {
        if (when != When::kFirst) SelectLevelFadedIn(plan, 2);
        Row(plan, LevelDoor(), when);
        plan.push_back(WalkTo(86.0f, {}, 10.0f, 600));
        Row(plan, StoryRoomDoor(), when);
    }
    SelectLevelFadedIn(plan, 2);
    Row(plan, FadeInAfter(LevelDoor(), "STORY_ROOM"), When::kMiddle);
    plan.push_back(WalkTo(86.0f, {}, 10.0f, 600));
    Row(plan, FadeInAfter(StoryRoomDoor(), "LEVEL3"), When::kMiddle);
    SelectLevelFadedIn(plan, 4);
    for (When when : {When::kFirst, When::kMiddle, When::kLast}) Row(plan, Restart(), when);
    for (When when : {When::kFirst, When::kMiddle, When::kLast}) {
        if (when != When::kFirst) SelectLevelFadedIn(plan, 4);
        ToReturnAnswer(plan);
        Row(plan, MenuReturn(), when);
    }
    for (When when : {When::kFirst, When::kMiddle, When::kLast}) {
        SelectLevelFadedIn(plan, 9);
        Row(plan, Ending(), when);
    }
    return plan;
}

}  // namespace Bot
