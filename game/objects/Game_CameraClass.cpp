/*
 * Runs the playable-level camera each frame. Glide first moves it a fixed share of a stored
 * distance. FollowPlayer then either sits on the player or steps zoomStep toward the grid overview
 * or back, starting glides and locking the player as it goes. The scale comes from OverviewZoom
 * through ZoomOutScale or ZoomInScale, and the outward glide's target from GridCentreX and
 * GridCentreY. The shake callbacks share shakeAmount, shakeGrowing and the base position, and are
 * reached through shakeSM's name table.
 */
#include "Game_CameraClass.h"

#include "Game_MyGame.h"
#include "Game_PlayerClass.h"
#include "Game_StateMachineTables.h"
#include "Kivo_FindObject.h"
#include "Kivo_Random.h"
#include "Math_Random.h"

#include <cmath>

CORE_IMPLEMENT_CLASS(CameraClass, "CameraClass")

namespace {

// The level the follow view keeps its zoom in (the credits).
constexpr int kCreditsLevelNumber = 9;
// Degrees to radians, as the shake has always turned them.
constexpr float kDegreesToRadians = 0.017453292f;

const Kivo::StateCallbackName<CameraClass> kCallbacks[] = {
    {"BeginShake", &CameraClass::BeginShake},
    {"Shake", &CameraClass::Shake},
    {"EndShake", &CameraClass::EndShake},
};
const Kivo::StateConditionName<CameraClass> kConditions[] = {
    {"AlwaysTrue", &CameraClass::AlwaysTrue},
};
const Kivo::StateMachineNames<CameraClass> kNames{kCallbacks, kConditions};

// "CameraShakeSM" must match the machine name in the owner's rows.
const MachineSlot<CameraClass> kMachines[] = {{"CameraShakeSM", &CameraClass::shakeSM}};
const MachineHolder<CameraClass> kMachineHolder(kMachines);

}  // namespace

CameraClass::CameraClass() : CameraClass(kDefaultFieldOfView) {}

CameraClass::CameraClass(float fieldOfView) : Kivo::Camera(fieldOfView) {
    kMachineHolder.Build(*this, GameMachineTable("CameraClass"), kNames);
}

CameraClass::CameraClass(const CameraClass& other) : Kivo::Camera(other) { kMachineHolder.CloneFrom(*this, other); }

CameraClass::~CameraClass() { shakeSM = nullptr; }

// The camera record comes first, then the shake machine; Load must read in the same order.
void CameraClass::Save(Core::File& file) {
    Kivo::Camera::Save(file);
    kMachineHolder.Save(*this, file);
}

void CameraClass::Load(Core::File& file) {
    Kivo::Camera::Load(file);
    kMachineHolder.Load(*this, file);
}

const Kivo::StateMachineNames<CameraClass>& CameraClass::MachineNames() { return kNames; }

const MachineHolder<CameraClass>& CameraClass::Machines() { return kMachineHolder; }

// shakeLimit is not reset here, so a limit set before the start stays. Each glide takes 14 moving
// frames.
void CameraClass::OnStart() {
    glideTargetY = 0.0f;
    glideTargetX = 0.0f;
    glideDeltaX = 0.0f;
    glideDeltaY = 0.0f;
    zoomStep = 0;
    following = true;
    glideStep = 0;
    gliding = false;
    glideSteps = 14;
    followDisabled = false;
    overviewForced = false;
    shakeGrowing = true;
    shakeAmount = 0;
    Math::SeedRandomFromClock();
}

// Glide runs before FollowPlayer, so a glide that FollowPlayer starts moves the camera from the
// next frame on.
void CameraClass::OnUpdate(float) {
    Glide();
    FollowPlayer();
}

// ---- zoom and glide

float CameraClass::OverviewZoom(int gridColumns, int gridRows) {
    // 500 / 768 per cell of the larger side. For example, 4 columns by 3 rows gives n = 4 and a
    // zoom of 4 x 0.651 - 1 ≈ 1.604.
    const int n = gridColumns >= gridRows ? gridColumns : gridRows;
    if (n <= 1) return 0.0f;
    return static_cast<float>(n * 0.6510416666666666 - 1.0);
}

// Adds a fixed zoom / 10 on top of the step term. With zoom 1.604, step 2 gives about 1.289 and
// step 30 gives 1.925 + 0.160 + 1 ≈ 3.085.
float CameraClass::ZoomOutScale(float zoom, int step) {
    return zoom / 25.0f * static_cast<float>(step) + (zoom / 10.0f + 1.0f);
}

// Has no zoom / 10 term. With zoom 1.604, step 28 gives about 2.797 and step 0 gives exactly 1.
float CameraClass::ZoomInScale(float zoom, int step) { return zoom / 25.0f * static_cast<float>(step) + 1.0f; }

// (In 64 bits, so that no grid size overflows.)
long long CameraClass::GridCentreX(int gridColumns) {
    // 4 columns give 4 x 500 / 2 - 250 = 750; 2 or fewer give 250. Since 500 is even, the division
    // is exact.
    return gridColumns > 2 ? static_cast<long long>(gridColumns) * 500 / 2 - 250 : 250;
}

// 3 rows give 250 - 750 = -500; fewer than 2 rows give 0.
long long CameraClass::GridCentreY(int gridRows) {
    return gridRows >= 2 ? 250 - static_cast<long long>(gridRows) * 500 / 2 : 0;
}

void CameraClass::LockPlayer(PlayerClass& player, bool locked) { player.cameraLocked = locked; }

void CameraClass::FollowPlayer() {
    PlayerClass* player = Kivo::FindObject<PlayerClass>(Core::String("player"));
    MyGame* game = MyGame::GetMyGame();
    // The zoom is computed before the early returns, from the grid of the current game (0 without
    // one).
    const float zoom = game ? OverviewZoom(game->gridColumns, game->gridRows) : 0.0f;
    if (followDisabled || !player) return;

    if (player->usingDevice || overviewForced) {
        following = false;
        // zoomStep only takes even values from 0 to 30, so it reaches kOverviewStep exactly. After
        // 15 outward frames the player is freed while the overview holds.
        if (zoomStep >= kOverviewStep) {
            LockPlayer(*player, false);
            return;
        }
        LockPlayer(*player, true);
        // Only the first outward frame aims and starts the glide to the grid centre.
        if (zoomStep == 0) {
            AimAtGridCentre();
            gliding = true;
        }
        zoomStep += kZoomStepPerFrame;
        const float scale = ZoomOutScale(zoom, zoomStep);
        SetScale(scale, scale);
        return;
    }

    // At the follow view the camera snaps to the player each frame. The scale reset is skipped on
    // the credits level.
    if (following) {
        zoomStep = 0;
        SetPosition(player->GetPosition());
        if (!game || game->levelNumber != kCreditsLevelNumber) SetScale(1.0f, 1.0f);
        return;
    }

    // Coming back from the overview; the glide back starts only from the
    // overview itself.
    if (zoomStep > 0) {
        // If the overview is left part-way, for example at step 16, the camera zooms back over 8
        // frames without gliding back to the player.
        if (zoomStep == kOverviewStep) {
            glideTargetX = player->GetPositionX();
            glideTargetY = player->GetPositionY();
            glideDeltaX = glideTargetX - GetPositionX();
            glideDeltaY = glideTargetY - GetPositionY();
            gliding = true;
            LockPlayer(*player, true);
        }
        zoomStep -= kZoomStepPerFrame;
        const float scale = ZoomInScale(zoom, zoomStep);
        SetScale(scale, scale);
    } else {
        following = true;
        LockPlayer(*player, false);
    }
}

// With no game, both centres fall back to the small-grid values (250, 0).
void CameraClass::AimAtGridCentre() {
    MyGame* game = MyGame::GetMyGame();
    glideTargetX = static_cast<float>(GridCentreX(game ? game->gridColumns : 0));
    glideTargetY = static_cast<float>(GridCentreY(game ? game->gridRows : 0));
    glideDeltaX = glideTargetX - GetPositionX();
    glideDeltaY = glideTargetY - GetPositionY();
}

// Moves delta / glideSteps each frame for glideSteps frames; one more frame then ends the glide.
// With 14 steps that is 15 frames, matching the zoom's 15.
void CameraClass::Glide() {
    if (!gliding) return;
    if (glideStep < glideSteps) {
        ++glideStep;
        const float steps = static_cast<float>(glideSteps);
        // The exact float compare skips an axis already on its target, such as a zero-distance
        // axis.
        if (GetPositionX() != glideTargetX) SetPositionX(GetPositionX() + glideDeltaX / steps);
        if (GetPositionY() != glideTargetY) SetPositionY(GetPositionY() + glideDeltaY / steps);
    } else {
        gliding = false;
        glideStep = 0;
    }
}

// ---- CameraShakeSM

void CameraClass::BeginShake(float) {
    // The shake is centred on where the camera stood when the state was entered; each frame places
    // it afresh rather than adding to the last offset.
    shakeBaseX = GetPositionX();
    shakeBaseY = GetPositionY();
}

void CameraClass::Shake(float) {
    // A whole-degree angle from 0 to 359.
    const float angle = static_cast<float>(Kivo::DrawRandom() % 360) * kDegreesToRadians;
    // Integer division: amounts 0 to 9 give radius 0 and 10 to 19 give radius 1, so the radius
    // grows by one unit every ten frames.
    const float radius = static_cast<float>(shakeAmount / 10);
    SetPositionX(std::cos(angle) * radius + shakeBaseX);
    SetPositionY(std::sin(angle) * radius + shakeBaseY);
    if (shakeGrowing)
        ++shakeAmount;
    else
        --shakeAmount;
    // The shake turns only when the amount equals shakeLimit exactly. With 200 it grows for 200
    // frames, then keeps shrinking until EndShake resets it.
    if (shakeAmount == shakeLimit) shakeGrowing = false;
}

void CameraClass::EndShake(float) {
    shakeGrowing = true;
    shakeAmount = 0;
}

bool CameraClass::AlwaysTrue(float) { return true; }
