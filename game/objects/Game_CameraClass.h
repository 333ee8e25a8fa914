#pragma once
// CameraClass: the camera of the playable levels ("camera0"). It keeps the
// player in the middle of the view. While the player is in device mode, or
// while a level script asks for it (`overviewForced`), it zooms out over the
// whole puzzle grid in 15 frames and glides to the grid's centre; afterwards
// it zooms back in over 15 frames and glides back to the player. While it
// zooms it locks the player's controls through the player's `cameraLocked`
// (a lock of its own, so that it never releases a lock another object set).
//
// Its shake machine (CameraShakeSM) is run by the level scripts, never by
// the camera: entered, it shakes the camera around where it stood, the
// radius growing by a tenth of a unit a frame up to `shakeLimit` / 10 and
// shrinking again.
//
// The x and y scale are the zoom: 1 is the normal view; larger values show
// more of the level.
//
// Save record: the camera's, then CameraShakeSM. The fields are not written.

#include "Game_ClassFrame.h"
#include "Kivo_Camera.h"
#include "Kivo_StateMachineBuilder.h"

class PlayerClass;

class CameraClass : public Kivo::Camera {
    CORE_DECLARE_CLASS(CameraClass)
public:
    static constexpr float kDefaultFieldOfView = 45.0f;
    // zoomStep of the grid overview; the zoom moves 2 steps a frame.
    static constexpr int kOverviewStep = 30;
    static constexpr int kZoomStepPerFrame = 2;
    // The strength a shake grows to unless a level script says otherwise.
    static constexpr int kDefaultShakeLimit = 200;

    CameraClass();
    // What the level content places (a field of view of 40 or 45 degrees).
    explicit CameraClass(float fieldOfView);
    // The camera copy with a copy of the shake machine owned by the copy;
    // the class's own fields start afresh (OnStart sets them).
    CameraClass(const CameraClass& other);
    ~CameraClass() override;

    void Save(Core::File& file) override;
    void Load(Core::File& file) override;

    static const Kivo::StateMachineNames<CameraClass>& MachineNames();
    static const MachineHolder<CameraClass>& Machines();

    void OnStart() override;
    // Glide, then FollowPlayer.
    void OnUpdate(float dt) override;

    // The overview zoom of a grid: n x 500 / 768 - 1 for the larger side n
    // (columns when equal) when n > 1, else 0.
    static float OverviewZoom(int gridColumns, int gridRows);
    // The scale at zoomStep `step` on the way out and on the way back in.
    static float ZoomOutScale(float zoom, int step);
    static float ZoomInScale(float zoom, int step);
    // Where the glide to the grid's centre ends, in integer units.
    static long long GridCentreX(int gridColumns);
    static long long GridCentreY(int gridRows);

    // The follow view, the zoom to the overview and back.
    void FollowPlayer();
    // One frame of the running glide.
    void Glide();
    // Sets the glide's target and distances toward the grid's centre (it
    // does not start the glide).
    void AimAtGridCentre();

    // CameraShakeSM.
    void BeginShake(float dt);
    void Shake(float dt);
    void EndShake(float dt);
    bool AlwaysTrue(float dt);

    // ---- fields, in this order (value-initialised here; OnStart gives the
    // start values)

    bool followDisabled = false;  // a level script has taken the camera over
    int zoomStep = 0;             // 0 the follow view .. 30 the grid overview
    bool following = false;       // sitting on the player at the follow view
    int glideStep = 0;            // frames of the current glide done
    float glideTargetY = 0.0f;
    float glideTargetX = 0.0f;
    float glideDeltaX = 0.0f;     // target minus position at the glide's start
    float glideDeltaY = 0.0f;
    bool gliding = false;
    int glideSteps = 0;           // frames per glide
    int shakeLimit = kDefaultShakeLimit;  // where a shake stops growing
    bool shakeGrowing = false;
    int shakeAmount = 0;          // the shake's strength: radius x 10
    float shakeBaseX = 0.0f;      // where the shake is centred
    float shakeBaseY = 0.0f;
    bool overviewForced = false;  // a level script asks for the grid overview
    MachineRef<CameraClass> shakeSM;

private:
    // Locks or frees the player's controls for the camera's own reasons.
    static void LockPlayer(PlayerClass& player, bool locked);
};
