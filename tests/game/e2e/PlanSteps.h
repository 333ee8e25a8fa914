#pragma once
// The steps and checks the plans share (PlanSteps.cpp): the title, the
// black cover, the intro skipped, the level select, the entry into a level
// from the title, and the story room's arrival and door.

#include "Bot.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Bot {

// The title's menu machine, "" outside level 1.
std::string TitleState(Runner& r);

// The option menu's and the restart's machine states.
std::string MenuState(Runner& r);
std::string RestartState(Runner& r);

// Presses `key` once and waits until the option menu is in `state`.
void MenuKey(Plan& plan, int key, const std::string& state);

// ESC opens the option menu; S down its lines to "EXITTOMENU" (the return
// to the title).
void MenuToTitleLine(Plan& plan);

// The black cover's opacity, -1 without one.
float BlackLoadOpacity();

// Frames in `seconds` at the run's frame rate.
std::uint64_t Seconds(double seconds);

// The option menu open past its fade-in: it is then meant to be seen.
bool MenuShowing(MyGame& game);
// Why the open menu is not seen: its panel hidden or faded, the black cover
// drawn over it, or something else of its layer drawn on the panel above it
// ("" when it is seen, or not open).
std::string MenuUnseen(MyGame& game);
// The room `level` in view: current, its cover below half opacity, no
// restart under way.
bool InView(MyGame& game, const std::string& level);

// Waits until `done` holds, failing in any frame in which the open menu is
// not seen.
Step WatchUntil(std::string what, std::uint64_t budget, std::function<bool(Runner&)> done);

// What must hold after a row's keys (the last of them in frame *keyFrame):
// ten seconds on (or once the room `next` comes into view, where its fades
// take longer) the menu closed with `next` in view, or open and seen there;
// a checkpoint `row`; the menu closed; `next` in view with its cover gone;
// then the player walks on a movement key and ESC opens the menu in view.
// On the title ("level1"), where ESC opens nothing, the title's own menu
// takes S and W instead.
void AfterTheKeys(Plan& plan, const std::string& row, const std::string& next,
                  std::shared_ptr<const std::uint64_t> keyFrame);

// True in the level called `name` with its player.
bool InLevel(Runner& r, const std::string& name);

// Presses `key` every `every` frames until `done` holds.
Step PressUntil(std::string what, int key, std::uint64_t every, std::uint64_t budget,
                std::function<bool(Runner&)> done);

// The real start to level 1: RETURN skips the intro.
void SkipIntro(Plan& plan);

// The real start to the title menu; `checkpoint` adds the title's picture.
void ToTitle(Plan& plan, bool checkpoint = true);

// F11 and the keypad: the level flow in level n's state.
void SelectLevel(Plan& plan, int n);

// The level select into level n, then waits for it to be faded in.
void SelectLevelFadedIn(Plan& plan, int n);

// From the real start through the title, F11 and the keypad into level n,
// faded in (`titleCheckpoint` as for ToTitle).
void EnterByCheat(Plan& plan, int n, bool titleCheckpoint = true);

// After leaving level n: the fade-out and then the story room, faded in.
void ToStoryRoom(Plan& plan, int n);

// From the story room (idle) through the door into level n, faded in.
void ThroughTheDoor(Plan& plan, int n);

// The smoke runs' visit: the level select into level n, then a checkpoint.
void SmokeVisit(Plan& plan, int n);

}  // namespace Bot
