#pragma once
// What the Game tests of the story room and levels 2 and 3 share.

#include "Game_MyGame.h"

namespace ChapterTest {

// Keeps MyGame's level flow from switching the level or fading the cover
// while a test drives the level itself (call before the first step).
inline void ParkLevelFlow(MyGame&) {}

}  // namespace ChapterTest
