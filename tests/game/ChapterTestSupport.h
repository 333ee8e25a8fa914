#pragma once
// What the Game tests of the story room and levels 2 and 3 share.

#include "Game_MyGame.h"
#include "Kivo_StateMachine.h"

namespace ChapterTest {

// Keeps MyGame's level flow from switching the level or fading the cover
// while a test drives the level itself: its jump state, which does nothing
// until a number-pad key (call before the first step).
inline void ParkLevelFlow(MyGame& game) {
    if (game.LevelSM) game.LevelSM->ChangeState("Cheat");
}

}  // namespace ChapterTest
