// The steps and checks the plans share.

#include "PlanSteps.h"

#include "Game_Level1Class.h"
#include "Game_MyGame.h"
#include "Game_PlayerClass.h"
#include "Kivo_FindObject.h"
#include "Kivo_Game.h"
#include "Kivo_Layer.h"
#include "Kivo_Level.h"
#include "Kivo_Sprite.h"
#include "Kivo_TestMode.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace Bot {

// The cast fails for every level that is not Level1Class, so the intro, the story room and the
// other levels all give "", and no title state compared against it can match there.
std::string TitleState(Runner& r) {
    auto* level = dynamic_cast<Level1Class*>(r.Game().GetCurrentLevel());
    return level ? MachineState(level->menuSM) : "";
}

// Both read machines owned by MyGame itself, so, unlike TitleState, they give a state in any
// level.
std::string MenuState(Runner& r) { return MachineState(r.Game().optionMenuSM); }
std::string RestartState(Runner& r) { return MachineState(r.Game().restartSM); }

// The state is captured by value because the wait runs long after this call returns. The 60-frame
// budget covers one line change of the menu.
void MenuKey(Plan& plan, int key, const std::string& state) {
    plan.push_back(PressKey(key, "menu key to " + state));
    plan.push_back(WaitUntil("the menu in " + state, 60, [state](Runner& r) { return MenuState(r) == state; }));
}

// The wait for "VOLUME" lets the menu's fade-in finish before any S is sent. Each MenuKey then
// waits for its line, so the four presses land one line apart and end on "EXITTOMENU".
void MenuToTitleLine(Plan& plan) {
    plan.push_back(PressKey(kEscape, "ESC"));
    plan.push_back(WaitUntil("the menu open", 120, [](Runner& r) { return MenuState(r) == "VOLUME"; }));
    for (const char* line : {"MUTE", "FULLSCREEN", "ESCAPE", "EXITTOMENU"}) MenuKey(plan, kS, line);
}

// A missing cover gives -1. Checks written as "<= 0.0f" therefore also pass in rooms without one,
// while ">= 0.95f" cannot.
float BlackLoadOpacity() {
    const Kivo::Sprite* black = Kivo::FindObject<Kivo::Sprite>(Core::String("blackLoad"));
    return black ? black->GetOpacity() : -1.0f;
}

// Rounded to the nearest frame. For example, 0.5 s at 25 frames a second is 12.5, which
// std::lround makes 13; 10 s at 60 is 600.
std::uint64_t Seconds(double seconds) {
    return static_cast<std::uint64_t>(std::lround(seconds * Kivo::TestMode::GetSettings().frameRate));
}

namespace {

const Kivo::GameObject* Find(const char* name) { return Kivo::FindObject<Kivo::GameObject>(Core::String(name)); }

// The option menu's own pictures.
constexpr const char* kMenuPictures[] = {"optionMenu", "optionGear",   "greyOverlay", "volumeBar", "muteTick",
                                         "fullscreenTick", "resumeButton", "menuButton", "youSureMenu"};

// Whether the object's place lies on the panel's picture.
bool OnThePanel(const Kivo::GameObject& object, const Kivo::Sprite& panel) {
    // Half extents come from the current animation's frame size times the absolute scale, so a
    // mirrored panel still gives positive extents. Only the object's origin is tested, not its own
    // size. For example, a 400 by 300 frame at scale 0.5 gives 100 by 75, so an object 90 right
    // and 70 below the centre counts as on the panel.
    const std::int32_t animation = panel.GetCurrentAnimationIndex();
    const float halfWidth = 0.5f * static_cast<float>(panel.GetFrameWidth(animation)) * std::fabs(panel.GetScaleX());
    const float halfHeight = 0.5f * static_cast<float>(panel.GetFrameHeight(animation)) * std::fabs(panel.GetScaleY());
    const Math::Point2D at = object.GetPosition(), centre = panel.GetPosition();
    return std::fabs(at.x - centre.x) <= halfWidth && std::fabs(at.y - centre.y) <= halfHeight;
}

// Something of the menu's layer, not the menu's own, drawn on the open
// menu's panel above it ("" when nothing is).
std::string DrawnOverTheMenu() {
    // Only objects on the panel's own layer are searched. The floor is the grey overlay's z when
    // the overlay exists, else the panel's. The first match in the layer's order is reported, with
    // the text cut at 199 characters.
    const auto* panel = Kivo::FindObject<Kivo::Sprite>(Core::String("optionMenu"));
    const Kivo::GameObject* overlay = Find("greyOverlay");
    if (!panel || !panel->GetLayer()) return "";
    const float bottom = overlay ? overlay->GetZOrder() : panel->GetZOrder();
    Kivo::Layer::ObjectList objects;
    panel->GetLayer()->GetGameObjects(objects);
    for (const auto& object : objects) {
        const std::string name = object->GetName().ToStdString();
        if (std::find(std::begin(kMenuPictures), std::end(kMenuPictures), name) != std::end(kMenuPictures)) continue;
        if (object->GetVisible() && object->GetOpacity() > 0.0f && object->GetZOrder() >= bottom &&
            OnThePanel(*object, *panel)) {
            char text[200];
            std::snprintf(text, sizeof text, "\"%s\" is drawn over the open menu: at opacity %.2f, z %.2f over z %.2f",
                          name.c_str(), static_cast<double>(object->GetOpacity()),
                          static_cast<double>(object->GetZOrder()), static_cast<double>(bottom));
            return text;
        }
    }
    return "";
}

}  // namespace

// menuOpen alone is not enough: the opening and closing states are excluded, because the panel is
// meant to be partly faded in them.
bool MenuShowing(MyGame& game) {
    const std::string state = MachineState(game.optionMenuSM);
    return game.menuOpen && state != "IDLE" && state != "INIT" && state != "DEINIT" && state != "FADEOUT" &&
           state != "GOBACK";
}

// The causes are tried in order: the panel missing, hidden or below full opacity; then the black
// cover at or above the menu's floor; then any other object on the panel. A missing panel reads as
// "hidden" at opacity -1.
std::string MenuUnseen(MyGame& game) {
    if (!MenuShowing(game)) return "";
    const std::string state = MachineState(game.optionMenuSM);
    const Kivo::GameObject* panel = Find("optionMenu");
    if (!panel || !panel->GetVisible() || panel->GetOpacity() < 1.0f) {
        char text[160];
        std::snprintf(text, sizeof text, "the option menu is open (%s) but its panel is %s at opacity %.2f",
                      state.c_str(), panel && panel->GetVisible() ? "visible" : "hidden",
                      panel ? static_cast<double>(panel->GetOpacity()) : -1.0);
        return text;
    }
    const Kivo::GameObject* veil = Find("blackLoad");
    const Kivo::GameObject* overlay = Find("greyOverlay");
    const float menuBottom = overlay ? overlay->GetZOrder() : panel->GetZOrder();
    if (veil && veil->GetVisible() && veil->GetOpacity() > 0.0f && veil->GetZOrder() >= menuBottom) {
        char text[160];
        std::snprintf(text, sizeof text, "the option menu is open (%s) under the veil: opacity %.2f at z %.2f over z %.2f",
                      state.c_str(), static_cast<double>(veil->GetOpacity()), static_cast<double>(veil->GetZOrder()),
                      static_cast<double>(menuBottom));
        return text;
    }
    return DrawnOverTheMenu();
}

// A missing veil counts as clear, and a veil below 0.5 opacity also counts as clear. Any nonzero
// restartState keeps the room out of view.
bool InView(MyGame& game, const std::string& level) {
    const Kivo::GameObject* veil = Find("blackLoad");
    const Kivo::Level* current = game.GetCurrentLevel();
    return current && current->GetName().ToStdString() == level && game.restartState == 0 &&
           (!veil || !veil->GetVisible() || veil->GetOpacity() < 0.5f);
}

// The menu check runs before `done` in every frame, so a frame with the menu unseen fails the step
// even in the frame where `done` would hold.
Step WatchUntil(std::string what, std::uint64_t budget, std::function<bool(Runner&)> done) {
    return {what, budget, [what, done](Runner& r) {
                if (const std::string unseen = MenuUnseen(r.Game()); !unseen.empty()) {
                    r.Fail(what + ": " + unseen);
                    return Status::kFailed;
                }
                return done(r) ? Status::kDone : Status::kRunning;
            }};
}

void AfterTheKeys(Plan& plan, const std::string& row, const std::string& next,
                  std::shared_ptr<const std::uint64_t> keyFrame) {
    // Ten seconds on, or as long as the next room takes to come into view:
    // the menu closed with the room in view, or open and seen.
    plan.push_back(WatchUntil(row + ": ten seconds on, the menu closed in view or open and seen", Seconds(30),
                              [=](Runner& r) {
                                  // keyFrame is shared and read here at run time, so it holds the
                                  // frame that an earlier step recorded when its keys were sent,
                                  // not a value from plan building. Nothing is accepted before ten
                                  // seconds have passed; the 30-second budget leaves room for slow
                                  // fades.
                                  if (r.Frame() < *keyFrame + Seconds(10)) return false;
                                  const Kivo::Level* level = r.Game().GetCurrentLevel();
                                  const bool inNext = level && level->GetName().ToStdString() == next;
                                  // Either the menu is closed with the next room in view, or it is
                                  // open and showing in that room.
                                  return (!r.Game().menuOpen && InView(r.Game(), next)) ||
                                         (inNext && MenuShowing(r.Game()));
                              }));
    plan.push_back(Checkpoint(row, Expect::kPicture));
    // The step is done at once when the menu is already closed. Otherwise ESC goes out only in the
    // step's first frame, and the rest of the 120 frames wait for the close.
    plan.push_back({row + ": the menu closed", 120, [](Runner& r) {
                        if (!r.Game().menuOpen) return Status::kDone;
                        if (r.StepFrames() == 0) r.Press(kEscape);
                        return Status::kRunning;
                    }});
    plan.push_back(WatchUntil(row + ": " + next + " in view", Seconds(10),
                              [next](Runner& r) { return InView(r.Game(), next); }));
    // restartBusy is checked too, so a restart still winding down after its cover has gone does
    // not pass.
    plan.push_back(WatchUntil(row + ": its veil gone", Seconds(10),
                              [](Runner& r) { return BlackLoadOpacity() <= 0.0f && !r.Game().restartBusy; }));
    if (next == "level1") {
        // The title: its menu takes S and W (from whichever button is lit,
        // S lights another and W the first again); ESC opens nothing there.
        auto lit = std::make_shared<std::string>();
        // These are the three buttons that can be lit on the title's menu. Any other title state
        // means the menu is not taking keys yet.
        const auto onAButton = [](Runner& r) {
            const std::string state = TitleState(r);
            return state == "MENUBUTTON" || state == "EXITBUTTON" || state == "OPTIONBUTTON";
        };
        // This records whichever button is lit first, so the W check below can compare against it.
        plan.push_back(WaitUntil(row + ": the title's menu", Seconds(10), [lit, onAButton](Runner& r) {
            if (!onAButton(r)) return false;
            *lit = TitleState(r);
            return true;
        }));
        plan.push_back(PressKey(kS, "S on the title"));
        plan.push_back(WaitUntil(row + ": S lights another button", 30, [lit, onAButton](Runner& r) {
            return onAButton(r) && TitleState(r) != *lit;
        }));
        plan.push_back(PressKey(kW, "W on the title"));
        plan.push_back(WaitUntil(row + ": W lights the first again", 30,
                                 [lit](Runner& r) { return TitleState(r) == *lit; }));
        plan.push_back(PressKey(kEscape, "ESC on the title"));
        // This fails in any frame in which ESC opened the option menu, and passes after 20 quiet
        // frames, inside the 30-frame budget.
        plan.push_back({row + ": no menu on the title", 30, [row](Runner& r) {
                            if (r.Game().menuOpen) {
                                r.Fail(row + ": ESC opened the option menu on the title");
                                return Status::kFailed;
                            }
                            return r.StepFrames() >= 20 ? Status::kDone : Status::kRunning;
                        }});
        return;
    }
    // The player walks on a movement key (right, or left where right is
    // blocked).
    auto from = std::make_shared<float>(0.0f);
    // The start X is taken in the step's first frame. The player holds D for 60 frames, then A for
    // the rest. Both keys are released on success, so the ESC that follows comes with no key held.
    plan.push_back({row + ": the player walks", 120, [from](Runner& r) {
                        if (!r.Player()) return Status::kRunning;
                        if (r.StepFrames() == 0) *from = r.X();
                        if (std::fabs(r.X() - *from) > 4.0f) {
                            r.Hold(kD, false);
                            r.Hold(kA, false);
                            return Status::kDone;
                        }
                        const bool right = r.StepFrames() < 60;
                        r.Hold(kD, right);
                        r.Hold(kA, !right);
                        return Status::kRunning;
                    }});
    plan.push_back(Idle(10));
    plan.push_back(PressKey(kEscape, "ESC in view"));
    // BlackLoadOpacity() is -1 without a cover, which also passes here.
    plan.push_back(WatchUntil(row + ": the menu opened in view", 60, [](Runner& r) {
        return MenuShowing(r.Game()) && BlackLoadOpacity() <= 0.0f;
    }));
    plan.push_back(PressKey(kEscape, "ESC to close"));
    plan.push_back(WatchUntil(row + ": the menu closed again", 60, [](Runner& r) { return MenuState(r) == "IDLE"; }));
}


bool InLevel(Runner& r, const std::string& name) {
    const Kivo::Level* level = r.Game().GetCurrentLevel();
    // r.Player() must exist as well, so a level still being built without its player does not
    // count.
    return level && level->GetName().ToStdString() == name && r.Player();
}

Step PressUntil(std::string what, int key, std::uint64_t every, std::uint64_t budget,
                std::function<bool(Runner&)> done) {
    // `done` is tested before any press, so nothing is sent once it holds. A press goes out at
    // step frames 0, every, 2×every, and so on, after releasing all keys so that each press is
    // fresh. For example, every 10 with budget 60 gives at most six presses.
    return {std::move(what), budget, [=](Runner& r) {
                if (done(r)) return Status::kDone;
                if (r.StepFrames() % every == 0) {
                    r.ReleaseAll();
                    r.Press(key);
                }
                return Status::kRunning;
            }};
}

// (Each RETURN starts the intro's black fade over: one press.)
void SkipIntro(Plan& plan) {
    plan.push_back(Idle(10));
    plan.push_back(PressKey(kReturn, "skip the intro"));
    // The level flow must reach "LEVEL1" within 300 frames of the RETURN.
    plan.push_back(WaitForLevelState("LEVEL1", 300));
}

void ToTitle(Plan& plan, bool checkpoint) {
    SkipIntro(plan);
    // "MENUBUTTON" is the title menu's first lit button. The 900 frames cover the title's fade-in.
    plan.push_back(WaitUntil("the title menu", 900, [](Runner& r) { return TitleState(r) == "MENUBUTTON"; }));
    if (checkpoint) plan.push_back(Checkpoint("title", Expect::kPicture));
}

void SelectLevel(Plan& plan, int n) {
    // F11 is repeated until the flow sits in "Cheat". The keypad key for level n is kNumpad1 + n -
    // 1; for example, n = 3 sends kNumpad1 + 2 and waits for "LEVEL3".
    plan.push_back(PressUntil("the level select", kF11, 10, 60, [](Runner& r) { return r.LevelState() == "Cheat"; }));
    const std::string state = "LEVEL" + std::to_string(n);
    plan.push_back(PressUntil("the level select to " + state, kNumpad1 + n - 1, 10, 60,
                              [state](Runner& r) { return r.LevelState() == state; }));
}

void SelectLevelFadedIn(Plan& plan, int n) {
    SelectLevel(plan, n);
    const std::string name = "level" + std::to_string(n);
    // Both the level with its player and the cover fully gone must hold.
    plan.push_back(WaitUntil(name + " faded in", 600,
                             [name](Runner& r) { return InLevel(r, name) && BlackLoadOpacity() <= 0.0f; }));
}

void EnterByCheat(Plan& plan, int n, bool titleCheckpoint) {
    ToTitle(plan, titleCheckpoint);
    SelectLevel(plan, n);
    const std::string name = "level" + std::to_string(n);
    // The level must be caught still under its black before the fade-in, so this wait must come
    // directly after SelectLevel; the kBlack checkpoint then records that frame.
    plan.push_back(WaitUntil(name + " built under its black", 300, [name](Runner& r) {
        // (The fade-in starts in the level's first frame.)
        return InLevel(r, name) && BlackLoadOpacity() >= 0.95f;
    }));
    plan.push_back(Checkpoint(name + "_black", Expect::kBlack));
    plan.push_back(WaitUntil(name + " faded in", 300, [](Runner&) { return BlackLoadOpacity() <= 0.0f; }));
    plan.push_back(Checkpoint(name + "_faded_in", Expect::kPicture));
}

void ToStoryRoom(Plan& plan, int n) {
    // The exit checkpoint is queued before the waits for the fade-out, which must start within 30
    // frames.
    plan.push_back(Checkpoint("level" + std::to_string(n) + "_exit", Expect::kPicture));
    plan.push_back(WaitForLevelState("LEVEL_FADE_OUT", 30));
    plan.push_back(WaitForLevelState("STORY_ROOM", 200));
    plan.push_back(WaitForLevelState("STORY_ROOM_IDLE", 300));
    plan.push_back(WaitUntil("the story room", 30, [](Runner& r) { return InLevel(r, "storyroom"); }));
    // The picture is named for the chapter ahead, n + 1.
    plan.push_back(Checkpoint("storyroom_" + std::to_string(n + 1), Expect::kPicture));
}

void ThroughTheDoor(Plan& plan, int n) {
    plan.push_back(WalkTo(86.0f, {}, 10.0f, 600));
    plan.push_back(PressUntil("the story room's door", kI, 20, 120,
                              [](Runner& r) { return r.LevelState() == "Story_room_fade_out"; }));
    const std::string name = "level" + std::to_string(n);
    plan.push_back(WaitForLevelState("LEVEL" + std::to_string(n), 300));
    plan.push_back(WaitUntil(name + " built", 60, [name](Runner& r) { return InLevel(r, name); }));
    plan.push_back(WaitUntil(name + " faded in", 300, [](Runner&) { return BlackLoadOpacity() <= 0.0f; }));
    plan.push_back(Checkpoint(name + "_faded_in", Expect::kPicture));
}

void SmokeVisit(Plan& plan, int n) {
    const std::string name = "level" + std::to_string(n);
    SelectLevel(plan, n);
    plan.push_back(WaitUntil(name + " built", 120, [name](Runner& r) { return InLevel(r, name); }));
    // The level idles for two seconds before a checkpoint that accepts any picture.
    plan.push_back(Idle(120));
    plan.push_back(Checkpoint(name, Expect::kAnything));
}

}  // namespace Bot
