/*
 * Runs each puzzle tile. OnStart resets its turn settings and marks it disabled when its name is
 * in the game's disabledTileNames. OnUpdate then holds it still, sets its collision groups and
 * opacity from the disabled and turning flags, and advances a running turn by one TurnStep each
 * frame. TurnStep turns the tile, and the objects listed for its tile number in MyGame's table,
 * about the tile's position. Restart frames put back the start angle and the disabled flag.
 */
#include "Game_TileClass.h"

#include "Collision_DynamicObject.h"
#include "Game_MyGame.h"
#include "Kivo_FindObject.h"
#include "Kivo_Sound.h"
#include "Physics_MassProperties.h"

#include <cmath>
#include <cstdio>
#include <string>

CORE_IMPLEMENT_CLASS(TileClass, "TileClass")

namespace {

// Carried objects turn by the step angle in radians taken with pi as 3.142.
constexpr double kDegreesToRadians = 3.142 / 180.0;

void PlaySound(const char* name) {
    if (auto* sound = Kivo::FindObject<Kivo::Sound>(name)) sound->Play(false);
}

// Any sum at or above 360 becomes 0, so 355 + 5 gives 0.
float AddDegrees(float angle, int degrees) {
    const float turned = angle + static_cast<float>(degrees);
    return turned >= 360.0f ? 0.0f : turned;
}

// The tile number of "tile01".."tile17", or 0 for any other name.
int TileNumber(const Core::String& name) {
    // Only the zero-padded form matches, so "tile7" gives 0.
    for (int n = 1; n <= MyGame::kTileCount; ++n) {
        char expected[16];
        std::snprintf(expected, sizeof expected, "tile%02d", n);
        if (name.ToStdString() == expected) return n;
    }
    return 0;
}

}  // namespace

void TileClass::OnStart() {
    turnStep = 0;
    turning = false;
    turnSteps = 18;
    stepDegrees = 5;
    disabled = false;
    startAngle = GetRotationAngle();
    disabledSoundPending = true;
    SetZOrder(1.0f);
    AddPhysicalProperties(Physics2D::MassProperties(1.0f, 0.0f, Math::Point2D(0.0f, 0.0f)));
    if (MyGame* game = MyGame::GetMyGame()) {
        const std::string own = GetName().ToStdString();
        for (const std::string& name : game->disabledTileNames)
            if (name == own) disabled = true;
    }
    // This is taken after the name check, so restarts bring back the disabled state the level
    // began with.
    disabledAtStart = disabled;
}

void TileClass::OnUpdate(float) {
    // Forces and velocity are cleared every frame, so physics never moves the tile.
    RemoveAllForces();
    SetVelocity(Math::Vector2D(0.0f, 0.0f));
    Collision2D::DynamicObject* collision = GetCollisionObject();
    if (disabled) {
        if (collision) {
            collision->SetCanCollid(1, false);
            collision->SetCanCollid(99, false);
        }
        SetOpacity(0.1f);
        // The sound is armed only in OnStart, so it plays once per start and not again after each
        // restart.
        if (disabledSoundPending) {
            PlaySound("tileDisabledSound");
            disabledSoundPending = false;
        }
    } else {
        if (!turning) {
            if (collision) {
                collision->SetCanCollid(1, true);
                collision->SetCanCollid(99, true);
            }
        } else {
            if (collision) collision->SetCanCollid(1, false);
            // A restart drops the turn (below): no step in its frames.
            if (!IsRestartFrame()) TurnStep();
        }
        SetOpacity(1.0f);
    }
    if (IsRestartFrame()) {
        SetRotationAngle(startAngle);
        disabled = disabledAtStart;
        turning = false;
        turnStep = 0;
    }
}

void TileClass::TurnStep() {
    if (turnStep >= turnSteps) {
        turning = false;
        turnStep = 0;
        return;
    }
    SetRotationAngle(AddDegrees(GetRotationAngle(), stepDegrees));
    PlaySound("rotateSound");
    MyGame* game = MyGame::GetMyGame();
    const MyGame::NameRow* row = game ? game->TileObjectNames(TileNumber(GetName())) : nullptr;
    if (row) {
        // Each carried offset is rotated about the tile by one step. At 5 degrees c is 0.99619 and
        // s is 0.08716, so an object 500 to the right moves to (tx + 498.1, ty + 43.6).
        const double a = stepDegrees * kDegreesToRadians;
        const float c = static_cast<float>(std::cos(a));
        const float s = static_cast<float>(std::sin(a));
        const float tx = GetPositionX();
        const float ty = GetPositionY();
        for (const std::string& name : *row) {
            Kivo::Sprite* carried = Kivo::FindObject<Kivo::Sprite>(name.c_str());
            if (!carried) continue;
            const float dx = carried->GetPositionX() - tx;
            const float dy = carried->GetPositionY() - ty;
            carried->SetPositionX(tx + dx * c - dy * s);
            carried->SetPositionY(ty + dx * s + dy * c);
            carried->SetRotationAngle(AddDegrees(carried->GetRotationAngle(), stepDegrees));
        }
    }
    ++turnStep;
}
