#pragma once
// The steps and checks the plans share (PlanSteps.cpp): the title, the
// black cover, the intro skipped, the level select, the entry into a level
// from the title, and the story room's arrival and door.

#include "Bot.h"

#include <cstdint>
#include <functional>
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
