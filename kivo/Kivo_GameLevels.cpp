// Kivo::Game: level requests, the level switch and the collision assets.

#include "Kivo_Game.h"

#include "Audio_SoundEngine.h"
#include "Collision_Actor.h"
#include "Collision_Engine.h"
#include "Core_Clock.h"
#include "Gui_HUD.h"
#include "Kivo_GameObject.h"
#include "Kivo_KivNet.h"
#include "Physics_PhysicsEngine.h"

#include <cstdio>

namespace Kivo {

std::uint32_t Game::GetLevelsCount() const { return factory_ ? factory_->GetLevelsCount() : 0; }

// ---- requests: each records the target and sets the switch flag when its
// condition holds (unsigned comparisons, the count read now); the last
// request of a frame wins.

void Game::GoToLevel(const Core::String& name) {
    std::uint32_t index = 0;
    if (factory_ && factory_->GetLevelIndex(name, &index)) GoToLevel(index);
}

void Game::GoToLevel(std::uint32_t index) {
    if (index >= GetLevelsCount()) return;
    nextLevelIndex_ = index;
    switchPending_ = true;
}

void Game::GoToNextLevel() {
    if (currentLevelIndex_ + 1 > currentLevelIndex_) GoToLevel(currentLevelIndex_ + 1);
}

void Game::GoToPreviousLevel() {
    if (currentLevelIndex_ > 0) GoToLevel(currentLevelIndex_ - 1);
}

void Game::GoToLastLevel() {
    const std::uint32_t count = GetLevelsCount();
    if (count > 0) GoToLevel(count - 1);
}

void Game::GoToFirstLevel() { GoToLevel(0u); }

void Game::GoToStartingLevel() { GoToLevel(startingLevelIndex_); }

void Game::RestartLevel() { GoToLevel(currentLevelIndex_); }

// ---- the switch

void Game::ChangeLevel() {
    if (!switchPending_) return;
    const std::uint32_t previous = currentLevelIndex_;
    TearDownLevel();
    level_ = BuildLevelOrFallBack(nextLevelIndex_, previous, true);
    // Cleared before the new level starts, so that a request made in its
    // OnStart is served by the next frame.
    switchPending_ = false;
    if (level_) level_->OnStart();
    // A client asks the host for the new level's network objects.
    if (level_ && network_->IsNetworkGame() && !network_->IsServer()) network_->RequestObjectList();
    // The time spent on the switch is not part of the next frame.
    lastTime_ = Core::GetTime();
}

void Game::TearDownLevel() {
    if (GUI::HUD* hud = GUI::HUD::GetInstance()) hud->Reset();
    if (level_) {
        level_->EndGameObjects();
        level_->OnEnd();
        level_->Clear();
        level_ = nullptr;
    }
    ResetEnginesForSwitch();
    if (GetKeyboard()) GetKeyboard()->Reset();
    if (GetMouse()) GetMouse()->Reset();
}

void Game::ResetEnginesForSwitch() {
    collisionEngine_->Clear();
    physicsEngine_->Reset();
    soundEngine_->Reset();
}

Core::SmartPointer<Level> Game::BuildLevel(std::uint32_t index, bool fresh) {
    currentLevelIndex_ = index;
    if (fresh) {
        ClearCollisionAssets();
        factory_->Reset();
        if (network_->IsNetworkGame()) network_->ClearNamedObjects();
        GameObject::ResetIdCounter();
    }
    Core::SmartPointer<Level> level = factory_->CreateLevel(index);
    if (!level) {
        std::fprintf(stderr, "Kivo::Game: the level factory built no level %u\n", static_cast<unsigned>(index));
        // Whatever the attempt registered goes with it.
        ResetEnginesForSwitch();
        ClearCollisionAssets();
    }
    return level;
}

Core::SmartPointer<Level> Game::BuildLevelOrFallBack(std::uint32_t index, std::uint32_t fallback, bool fresh) {
    if (!factory_) return nullptr;
    Core::SmartPointer<Level> level = BuildLevel(index, fresh);
    // A second attempt starts from a reset factory whatever the first was.
    if (!level && fallback != index) level = BuildLevel(fallback, true);
    if (!level && fallback != 0 && index != 0) level = BuildLevel(0, true);
    return level;
}

// ---- collision assets

void Game::AddCollisionAsset(Collision2D::CollisionActor* actor) {
    if (actor) collisionAssets_.push_back(actor);
}

void Game::ClearCollisionAssets() {
    std::vector<Collision2D::CollisionActor*> assets;
    assets.swap(collisionAssets_);
    for (Collision2D::CollisionActor* actor : assets) Collision2D::DestroyCollisionActor(actor);
}

}  // namespace Kivo
