#pragma once
// Steps the chapter levels' scripts share. Each finds what it needs by name
// in the current level every time and does nothing when it is missing.

#include "Game_LevelFrame.h"

class PlayerClass;

namespace LevelSteps {

// The action key (engine key code of I).
constexpr int kKeyI = 61;

// The level's "player", or null.
PlayerClass* Player();
// The player's bounding rectangle touches the sprite `name` in this frame's
// contacts; false without a player.
bool PlayerTouches(const char* name);
// The key triggered in this frame through MyGame's gameplay-key check (false
// while the option menu is open, and without a MyGame).
bool GameKeyTriggered(int key);
// A restart asked of MyGame when the player's y is strictly below `limit`.
void RestartWhenPlayerBelow(float limit);
// "movementTutorial" and "thoughtBubble" placed at the player's position
// plus the offsets (x first, then y).
void PlaceHintsAtPlayer(float hintX, float hintY, float bubbleX, float bubbleY);
// One step of a hint's fade-out: hidden once its opacity is 0 or less, else
// 0.05 more transparent.
void FadeOutHint(const char* name);

// The end of a fade whose state's time (or the next state) cut it short, as
// fewer, longer frames on a slow machine do: the object at the fade's target.
// An object already past it keeps its opacity, so a fade that ran its course
// looks the same. Null does nothing.
// A fade-in: opacity at least 1.
void EndFadeIn(Kivo::GameObject* object);
// A fade-out: opacity at most 0 (the object stays visible).
void EndFadeOut(Kivo::GameObject* object);

}  // namespace LevelSteps
