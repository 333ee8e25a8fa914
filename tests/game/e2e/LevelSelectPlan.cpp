// The plan "level-select": the level select (F11, then a number-pad key)
// where it could once leave the player looking at a black or half-dark
// room:
//   - with the option menu open in level 5 (ESC, F11, NUMPAD6), or opened
//     between the two keys (F11, ESC, NUMPAD6), and on the title's Options
//     page (W, RETURN, F11, NUMPAD3): the menu stays open and seen over the
//     room it was opened in, and no level is built under it; once it is
//     closed the keys work (level 6 ten seconds after F11, NUMPAD6);
//   - F11 a few frames into level 5's fade-in and into the story room's:
//     the fade ends at its target as its state ends, and the room waits in
//     view for the number-pad key;
//   - F11 while level 2's door fades out, and in the ending's fade after
//     RETURN skips level 9: nothing stops, the story room and the title
//     come;
//   - the menu opened over level 9's credits: it lies above their names.
// After each row's keys the checks are those of every such row: ten
// seconds on the menu is closed with the room in view or open and seen,
// a checkpoint, then the player walks and ESC opens the menu in view.
// Run at several frame rates: every fade steps once a frame.

#include "Bot.h"
#include "PlanSteps.h"

#include "Game_MyGame.h"
#include "Kivo_FindObject.h"
#include "Kivo_GameObject.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Bot {

namespace {

using KeyFrame = std::shared_ptr<std::uint64_t>;

// Presses `key` once and records the frame it is down in as the row's last
// key (a press lands in the next frame).
Step KeyOfRow(int key, const std::string& what, const KeyFrame& keyFrame) {
    return {what, 4, [key, keyFrame](Runner& r) {
                if (r.StepFrames() == 0) {
                    r.ReleaseAll();
                    return Status::kRunning;
                }
                r.Press(key);
                *keyFrame = r.Frame() + 1;
                return Status::kDone;
            }};
}

// A check of one frame, failing with `why` when `holds` does not.
Step Expect1(const std::string& what, std::function<bool(Runner&)> holds) {
    return {what, 1, [what, holds](Runner& r) {
                if (holds(r)) return Status::kDone;
                r.Fail(what + " (the level flow in " + r.LevelState() + ", the cover at " +
                       std::to_string(BlackLoadOpacity()) + ")");
                return Status::kFailed;
            }};
}

bool InRoom(Runner& r, const std::string& name) {
    const Kivo::Level* level = r.Game().GetCurrentLevel();
    return level && level->GetName().ToStdString() == name;
}

// Over the option menu, F11 and ten frames later the number-pad key of
// level `n`: the level select neither starts nor ends under it.
void SelectUnderTheMenu(Plan& plan, const std::string& row, const std::string& room, int n,
                        const KeyFrame& keyFrame) {
    plan.push_back(WaitUntil(row + ": the menu shown", 120, [](Runner& r) { return MenuShowing(r.Game()); }));
    plan.push_back(KeyOfRow(kF11, row + ": F11 over the menu", keyFrame));
    plan.push_back(Idle(10));
    plan.push_back(KeyOfRow(kNumpad1 + n - 1, row + ": NUMPAD" + std::to_string(n) + " over the menu", keyFrame));
    plan.push_back(Idle(5));
    plan.push_back(Expect1(row + ": no level select begun or ended under the menu", [room](Runner& r) {
        return InRoom(r, room) && r.LevelState() != "Cheat" && !r.Game().IsLevelSwitchPending();
    }));
}

// F11 a few frames into the fade-in of `room` (the level flow in `state`):
// the fade ends at its target in the frame the state ends.
void SelectInAFadeIn(Plan& plan, const std::string& row, const std::string& room, const std::string& state,
                     const KeyFrame& keyFrame) {
    plan.push_back(WaitUntil(row + ": a few frames into " + room + "'s fade-in", 600, [room, state](Runner& r) {
        return InRoom(r, room) && r.LevelState() == state && BlackLoadOpacity() <= 0.9f;
    }));
    plan.push_back(KeyOfRow(kF11, row + ": F11 in the fade-in", keyFrame));
    plan.push_back(WaitForLevelState("Cheat", 4));
    plan.push_back(Expect1(row + ": the fade ended at its target as its state ended",
                           [](Runner&) { return BlackLoadOpacity() <= 0.0f; }));
}

// Level 2's door, its flags as the exit sets them: the fade to the story
// room.
void LevelTwoDoor(Plan& plan) {
    plan.push_back({"level 2's door", 1, [](Runner& r) {
                        r.Game().levelNumber = 3;
                        r.Game().leavingLevel = true;
                        return Status::kDone;
                    }});
    plan.push_back(WaitForLevelState("LEVEL_FADE_OUT", 4));
}

// Level 2's door, and F11 ten frames into its fade.
void DoorThenSelect(Plan& plan, const std::string& row, const KeyFrame& keyFrame) {
    LevelTwoDoor(plan);
    plan.push_back(Idle(9));
    plan.push_back(KeyOfRow(kF11, row + ": F11 in the door's fade", keyFrame));
    plan.push_back(Expect1(row + ": the key fell in the fade",
                           [](Runner& r) { return r.LevelState() == "LEVEL_FADE_OUT"; }));
}

}  // namespace

Plan LevelSelectPlan() {
    Plan plan;
    EnterByCheat(plan, 5, false);

    // ESC, F11, NUMPAD6 in level 5; then, the menu closed, F11 and NUMPAD6.
    auto keyFrame = std::make_shared<std::uint64_t>(0);
    plan.push_back(PressKey(kEscape, "ESC in level 5"));
    SelectUnderTheMenu(plan, "level5_menu_f11_numpad6", "level5", 6, keyFrame);
    AfterTheKeys(plan, "level5_menu_f11_numpad6", "level5", keyFrame);
    SelectLevel(plan, 6);
    plan.push_back({"the key that ends the level select", 1, [keyFrame](Runner& r) {
                        *keyFrame = r.Frame();
                        return Status::kDone;
                    }});
    AfterTheKeys(plan, "level6_f11_numpad6", "level6", keyFrame);

    // F11, ESC, NUMPAD6 in level 5: the select waits behind the menu and
    // ends once it is closed.
    SelectLevelFadedIn(plan, 5);
    plan.push_back(KeyOfRow(kF11, "F11 in level 5", keyFrame));
    plan.push_back(WaitForLevelState("Cheat", 4));
    plan.push_back(PressKey(kEscape, "ESC in the level select"));
    plan.push_back(WaitUntil("the menu shown", 120, [](Runner& r) { return MenuShowing(r.Game()); }));
    plan.push_back(KeyOfRow(kNumpad1 + 5, "level5_f11_menu_numpad6: NUMPAD6 over the menu", keyFrame));
    plan.push_back(Idle(5));
    plan.push_back(Expect1("level5_f11_menu_numpad6: the level select still waits", [](Runner& r) {
        return InRoom(r, "level5") && r.LevelState() == "Cheat" && !r.Game().IsLevelSwitchPending();
    }));
    AfterTheKeys(plan, "level5_f11_menu_numpad6", "level5", keyFrame);
    plan.push_back(PressKey(kNumpad1 + 5, "NUMPAD6 with the menu closed"));
    plan.push_back(WaitForLevelState("LEVEL6", 4));

    // The title's Options page: W, RETURN, F11, NUMPAD3.
    SelectLevel(plan, 1);
    plan.push_back(WaitUntil("the title menu", 900, [](Runner& r) { return TitleState(r) == "MENUBUTTON"; }));
    plan.push_back(PressKey(kW, "W on the title"));
    plan.push_back(
        WaitUntil("the title's Options line", 30, [](Runner& r) { return TitleState(r) == "OPTIONBUTTON"; }));
    plan.push_back(PressKey(kReturn, "RETURN on Options"));
    SelectUnderTheMenu(plan, "title_options_f11_numpad3", "level1", 3, keyFrame);
    AfterTheKeys(plan, "title_options_f11_numpad3", "level1", keyFrame);

    // F11 in level 5's fade-in, then in the story room's.
    SelectLevel(plan, 5);
    SelectInAFadeIn(plan, "level5_fade_in_f11", "level5", "LEVEL5", keyFrame);
    AfterTheKeys(plan, "level5_fade_in_f11", "level5", keyFrame);
    plan.push_back(Expect1("level5_fade_in_f11: the level select waits for its key",
                           [](Runner& r) { return r.LevelState() == "Cheat"; }));

    SelectLevelFadedIn(plan, 2);
    LevelTwoDoor(plan);
    SelectInAFadeIn(plan, "storyroom_fade_in_f11", "storyroom", "STORY_ROOM", keyFrame);
    AfterTheKeys(plan, "storyroom_fade_in_f11", "storyroom", keyFrame);

    // F11 in level 2's door's fade: the story room comes.
    SelectLevelFadedIn(plan, 2);
    DoorThenSelect(plan, "level2_door_f11", keyFrame);
    AfterTheKeys(plan, "level2_door_f11", "storyroom", keyFrame);
    plan.push_back(WaitForLevelState("STORY_ROOM_IDLE", 4));

    // RETURN in level 9 skips to the ending; F11 in its fade: the title
    // comes.
    SelectLevelFadedIn(plan, 9);
    plan.push_back(PressKey(kReturn, "RETURN in level 9"));
    plan.push_back(WaitForLevelState("LEVEL_9_FADE_OUT", 4));
    plan.push_back(WaitUntil("the ending's fade near 0.3", 120, [](Runner&) { return BlackLoadOpacity() >= 0.3f; }));
    plan.push_back(KeyOfRow(kF11, "ending_f11: F11 in the ending's fade", keyFrame));
    plan.push_back(Expect1("ending_f11: the key fell in the fade",
                           [](Runner& r) { return r.LevelState() == "LEVEL_9_FADE_OUT"; }));
    AfterTheKeys(plan, "ending_f11", "level1", keyFrame);

    // The menu opened over level 9's credits lies above their names.
    SelectLevelFadedIn(plan, 9);
    plan.push_back(WaitUntil("a credit's name shown", Seconds(20), [](Runner&) {
        const auto* name = Kivo::FindObject<Kivo::GameObject>(Core::String("stennick0"));
        return name && name->GetVisible() && name->GetOpacity() >= 1.0f;
    }));
    plan.push_back(PressKey(kEscape, "ESC over the credits"));
    plan.push_back(WatchUntil("level9_menu_over_credits: the menu shown", 120,
                              [](Runner& r) { return MenuShowing(r.Game()); }));
    plan.push_back(Checkpoint("level9_menu_over_credits", Expect::kPicture));
    plan.push_back(PressKey(kEscape, "ESC to close"));
    plan.push_back(WatchUntil("level9_menu_over_credits: the menu closed", 60,
                              [](Runner& r) { return MenuState(r) == "IDLE"; }));
    return plan;
}

}  // namespace Bot
