#pragma once
// StoryLevel: the level class of the story room between the chapters. The
// chapter is MyGame::levelNumber (the level the room leads to). At the start
// the room shows one more shadow per chapter and sets the story page to the
// chapter's frame, rolled up; before the last level ("levelNumber" 9) the
// machine clinks. Touching the story machine shows the page, which unrolls
// in height and then in width (40 frames each), also after the player walks
// away; with I at the machine before the last level the room lights up. The
// door "exitStory" with I in the same frame leaves the room: MyGame's level
// flow fades out and enters the next level. The six gears turn. No machine;
// saved and loaded as a plain level. Registered by its bare name; the level
// factory places it.

#include "Game_LevelFrame.h"

class StoryLevel : public GameLevel {
    CORE_DECLARE_CLASS_NO_CLONE(StoryLevel)
public:
    // The page's scale at the start, and its growth a frame.
    static constexpr float kPageStartScale = 0.005f;
    static constexpr float kPageGrowth = 0.025f;
    // The gears' turn a frame, in degrees.
    static constexpr float kGearTurn = 0.25f;

    StoryLevel();

    // The exit flag cleared, the shadows and the page set for the chapter,
    // the story flag and `leavingLevel` cleared, the clink before the last
    // level.
    void OnStart() override;
    // The story machine, the page, the door, the gears.
    void Update(float dt) override;

    // All six shadows hidden, then shadow1 .. shadowN shown, N the chapter
    // minus 2 (at most 6), none below chapter 3 or above 10; nothing at all
    // unless all six exist.
    void ShowShadows();
    void SpinGears();

    // The player has touched the story machine during this visit.
    bool storyShown = false;
};
