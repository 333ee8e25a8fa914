/*
 * Runs the story room between chapters. OnStart sets the room up for MyGame's levelNumber: the
 * shadows, the page's frame and scale, and the clink. Update then handles the story machine,
 * unrolls the page, watches the door and turns the gears in every frame. The state that carries
 * across frames is storyShown and the page's scale. The exit is handed to the level flow through
 * MyGame's storyExitReached and leavingLevel.
 */
#include "Game_StoryLevel.h"

#include "Game_ExitClass.h"
#include "Game_LevelSteps.h"
#include "Game_MyGame.h"
#include "Kivo_Sound.h"
#include "Kivo_Sprite.h"

#include <algorithm>
#include <array>
#include <cstddef>

CORE_IMPLEMENT_CLASS_NO_CLONE(StoryLevel, "StoryLevel")

namespace {

constexpr std::array<const char*, 6> kShadows = {"shadow1", "shadow2", "shadow3", "shadow4", "shadow5", "shadow6"};
constexpr std::array<const char*, 6> kGears = {"gears1", "gears2", "gears3", "gears4", "gears5", "gears6"};
// The visit before the last level.
constexpr int kLastStoryChapter = 9;

Kivo::Sprite* Sprite(const char* name) { return FindLevelObject<Kivo::Sprite>(name); }

void PlaySound(const char* name) {
    if (Kivo::Sound* sound = FindLevelObject<Kivo::Sound>(name)) sound->Play(false);
}

}  // namespace

StoryLevel::StoryLevel() = default;

void StoryLevel::OnStart() {
    MyGame* game = MyGame::GetMyGame();
    if (game) game->storyExitReached = false;
    ShowShadows();
    storyShown = false;
    if (Kivo::Sprite* page = Sprite("storySprite")) {
        // A frame the strip lacks leaves the page on the one it shows (so
        // does any chapter below 2, which is not subtracted from: a loaded
        // chapter may be any number).
        if (game && game->levelNumber >= 2) page->SetCurrentFrameIndex(game->levelNumber - 2, false);
        // Both axes are reset on every visit, so the unroll starts again from 0.005. Chapter 5
        // shows frame 3.
        page->SetScale(kPageStartScale, kPageStartScale);
    }
    if (game) game->leavingLevel = false;
    if (game && game->levelNumber == kLastStoryChapter) PlaySound("clinkClank");
}

void StoryLevel::ShowShadows() {
    std::array<Kivo::Sprite*, kShadows.size()> shadows{};
    for (std::size_t i = 0; i < kShadows.size(); ++i)
        if (!(shadows[i] = Sprite(kShadows[i]))) return;
    for (Kivo::Sprite* shadow : shadows) shadow->SetVisible(false);
    const MyGame* game = MyGame::GetMyGame();
    const int chapter = game ? game->levelNumber : 0;
    if (chapter < 3 || chapter > 10) return;
    // Chapter 5 shows shadow1 to shadow3. Chapter 10 gives min(8, 6), so all six show.
    const int shown = std::min(chapter - 2, static_cast<int>(shadows.size()));
    for (int i = 0; i < shown; ++i) shadows[static_cast<std::size_t>(i)]->SetVisible(true);
}

void StoryLevel::Update(float) {
    MyGame* game = MyGame::GetMyGame();
    // The key is read once, so the story machine and the door test the same frame's press.
    const bool actionKey = LevelSteps::GameKeyTriggered(LevelSteps::kKeyI);

    // The story machine.
    if (LevelSteps::PlayerTouches("storyTrigger")) {
        // This stays true after the player leaves the trigger, so the page keeps unrolling.
        storyShown = true;
        if (Kivo::Sprite* page = Sprite("storySprite")) {
            page->SetVisible(true);
            page->SetOpacity(1.0f);
        }
        // This repeats on every press at the machine. It only sets the animation and the window's
        // opacity.
        if (actionKey && game && game->levelNumber == kLastStoryChapter) {
            if (Kivo::Sprite* room = Sprite("room")) room->SetCurrentAnimationName(Core::String("MYST_ROOM_LITE"));
            if (Kivo::Sprite* window = Sprite("window")) window->SetOpacity(0.0f);
        }
    }

    // The page unrolls: height first, then width.
    if (Kivo::Sprite* page = storyShown ? Sprite("storySprite") : nullptr) {
        // Y grows first: 0.005 + 40 x 0.025 = 1.005 passes 1 after 40 frames. X then grows the
        // same way, and both stop once above 1.
        if (page->GetScaleY() <= 1.0f)
            page->SetScaleY(page->GetScaleY() + kPageGrowth);
        else if (page->GetScaleX() <= 1.0f)
            page->SetScaleX(page->GetScaleX() + kPageGrowth);
    }

    // The door.
    if (FindLevelObject<ExitClass>("exitStory") && LevelSteps::PlayerTouches("exitStory") && actionKey) {
        // The sound plays even without a MyGame.
        if (game) {
            game->storyExitReached = true;
            game->leavingLevel = true;
        }
        PlaySound("exitSound");
    }

    SpinGears();
}

void StoryLevel::SpinGears() {
    for (std::size_t i = 0; i < kGears.size(); ++i) {
        Kivo::Sprite* gear = Sprite(kGears[i]);
        if (!gear) continue;
        // "gears2" and "gears5" turn the other way.
        const bool forward = i == 1 || i == 4;
        // The angle is never wrapped and keeps growing, 0.25 degrees a frame either way.
        gear->SetRotationAngle(gear->GetRotationAngle() + (forward ? kGearTurn : -kGearTurn));
    }
}
