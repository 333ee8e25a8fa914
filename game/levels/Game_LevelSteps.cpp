/*
 * Each shared step looks up what it needs by name through FindLevelObject on every call and
 * returns or skips as soon as something is missing. No step keeps state between frames, so a step
 * can run in any frame with no setup first. Opacities are only moved and never clamped.
 */
#include "Game_LevelSteps.h"

#include "Game_MyGame.h"
#include "Game_PlayerClass.h"
#include "Kivo_CollisionQuery.h"
#include "Kivo_Sprite.h"

namespace LevelSteps {

PlayerClass* Player() { return FindLevelObject<PlayerClass>("player"); }

bool PlayerTouches(const char* name) {
    const PlayerClass* player = Player();
    return player && player->GetCollisionQuery().IsCollidedWithSprite(Core::String(name), false);
}

bool GameKeyTriggered(int key) {
    const MyGame* game = MyGame::GetMyGame();
    return game && game->IsGameKeyTriggered(key);
}

void RestartWhenPlayerBelow(float limit) {
    const PlayerClass* player = Player();
    // A y equal to the limit returns. With limit -500, a y of -500 asks for nothing and -500.1
    // asks for a restart. The restart is asked again on each call while the player stays below.
    if (!player || !(player->GetPositionY() < limit)) return;
    if (MyGame* game = MyGame::GetMyGame()) game->RequestRestart();
}

void PlaceHintsAtPlayer(float hintX, float hintY, float bubbleX, float bubbleY) {
    const PlayerClass* player = Player();
    if (!player) return;
    const float x = player->GetPositionX();
    const float y = player->GetPositionY();
    // The player's position is read once, and the hint and the bubble are each placed on their
    // own, so a missing one does not stop the other.
    if (Kivo::GameObject* hint = FindLevelObject<Kivo::Sprite>("movementTutorial")) {
        hint->SetPositionX(x + hintX);
        hint->SetPositionY(y + hintY);
    }
    if (Kivo::GameObject* bubble = FindLevelObject<Kivo::Sprite>("thoughtBubble")) {
        bubble->SetPositionX(x + bubbleX);
        bubble->SetPositionY(y + bubbleY);
    }
}

void EndFadeIn(Kivo::GameObject* object) {
    // Example: 0.96 becomes 1, while 1.2 stays 1.2.
    if (object && object->GetOpacity() < 1.0f) object->SetOpacity(1.0f);
}

void EndFadeOut(Kivo::GameObject* object) {
    if (object && object->GetOpacity() > 0.0f) object->SetOpacity(0.0f);
}

void FadeOutHint(const char* name) {
    Kivo::Sprite* hint = FindLevelObject<Kivo::Sprite>(name);
    if (!hint) return;
    // The test comes before the step. A hint at 0.03 goes to -0.02 on one call and is hidden on
    // the next.
    if (hint->GetOpacity() <= 0.0f)
        hint->SetVisible(false);
    else
        hint->SetOpacity(hint->GetOpacity() - 0.05f);
}

}  // namespace LevelSteps
