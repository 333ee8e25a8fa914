/*
 * Runs a turret sprite on a state machine, "sentrySM", built from the "SentryClass" machine table.
 * Its entry callbacks show frame 0 on standby, or fire a shot, show frame 1 and play "canonSound".
 * The pose taken in OnStart is put back on every restart frame. A shot clones the level's
 * "bulletA" sprite, places it at the muzzle and gives it a velocity of length 15 along the
 * sentry's angle and a life time of 10.
 */
#include "Game_SentryClass.h"

#include "Collision_DynamicObject.h"
#include "Game_BulletAClass.h"
#include "Game_MyGame.h"
#include "Game_StateMachineTables.h"
#include "Kivo_FindObject.h"
#include "Kivo_Layer.h"
#include "Kivo_Sound.h"

#include <cmath>

CORE_IMPLEMENT_CLASS(SentryClass, "SentryClass")

namespace {

const Kivo::StateCallbackName<SentryClass> kCallbacks[] = {
    {"EnterStandby", &SentryClass::EnterStandby},
    {"EnterFire", &SentryClass::EnterFire},
};
const Kivo::StateConditionName<SentryClass> kConditions[] = {
    {"AlwaysTrue", &SentryClass::AlwaysTrue},
};
const Kivo::StateMachineNames<SentryClass> kNames{kCallbacks, kConditions};

const MachineSlot<SentryClass> kMachines[] = {{"sentrySM", &SentryClass::sentrySM}};
const MachineHolder<SentryClass> kMachineHolder(kMachines);

// The line of fire turns with the sentry, in radians taken with pi as 3.142.
constexpr double kDegreesToRadians = 3.142 / 180.0;
constexpr float kBulletSpeed = 15.0f;
constexpr float kBulletLifeTime = 10.0f;

}  // namespace

SentryClass::SentryClass() { kMachineHolder.Build(*this, GameMachineTable("SentryClass"), kNames); }

SentryClass::SentryClass(const AnimationList& animations) : Kivo::Sprite(animations) {
    kMachineHolder.Build(*this, GameMachineTable("SentryClass"), kNames);
}

SentryClass::SentryClass(const SentryClass& other) : Kivo::Sprite(other) {
    kMachineHolder.CloneFrom(*this, other);
}

void SentryClass::Save(Core::File& file) {
    Kivo::Sprite::Save(file);
    kMachineHolder.Save(*this, file);
}

void SentryClass::Load(Core::File& file) {
    Kivo::Sprite::Load(file);
    kMachineHolder.Load(*this, file);
}

void SentryClass::OnStart() {
    RememberStartPose(*this, startX, startY, startAngle);
}

void SentryClass::OnUpdate(float dt) {
    if (sentrySM) sentrySM->UpdateWithOwner(dt);
    // Restoring after the machine step means a restart frame ends in the start pose, whatever that
    // step did.
    if (IsRestartFrame()) RestoreStartPose(*this, startX, startY, startAngle);
}

void SentryClass::Fire() {
    BulletAClass* master = Kivo::FindObject<BulletAClass>("bulletA");
    if (!master) return;
    Core::SmartPointer<Core::Object> cloned(master->Clone());
    // The shot is dropped when the clone is not a BulletAClass or the sentry has no layer.
    auto* bullet = dynamic_cast<BulletAClass*>(cloned.Get());
    Kivo::Layer* layer = GetLayer();
    if (!bullet || !layer) return;
    // The muzzle is hot spot 0 of the current collision frame; a sentry
    // without one fires from its centre.
    const Collision2D::DynamicObject* collision = GetCollisionObject();
    const bool muzzle = collision && collision->GetFrameHotSpotCount() > 0;
    bullet->SetPosition(muzzle ? collision->GetCurrentHotSpot(0) : GetPosition());
    bullet->SetRotationAngle(GetRotationAngle());
    // A flipped sentry fires straight along -x whatever its angle, though the bullet still takes
    // the angle.
    if (GetFlipHorizontal()) {
        bullet->SetFlipHorizontal(true);
        bullet->SetVelocity(Math::Vector2D(-kBulletSpeed, 0.0f));
    } else {
        // At 90 degrees a is 1.5710, so cos is about -0.0002 and sin about 1, giving a velocity
        // near (-0.003, 15).
        const double a = GetRotationAngle() * kDegreesToRadians;
        bullet->SetVelocity(Math::Vector2D(kBulletSpeed * static_cast<float>(std::cos(a)),
                                           kBulletSpeed * static_cast<float>(std::sin(a))));
    }
    bullet->SetLifeTime(kBulletLifeTime);
    layer->AddGameObject(bullet);
}

void SentryClass::EnterStandby(float) { SetCurrentFrameIndex(0, false); }

void SentryClass::EnterFire(float) {
    Fire();
    SetCurrentFrameIndex(1, false);
    if (auto* sound = Kivo::FindObject<Kivo::Sound>("canonSound")) sound->Play(false);
}

bool SentryClass::AlwaysTrue(float) { return true; }
