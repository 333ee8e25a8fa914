#pragma once
// Kivo::Camera: the game object a viewport looks through. Its scene node
// carries an Engine::Camera (field of view 45 by default, near 0.1, far
// 10000), so the camera sees from the object's pose. A camera that detaches
// clears every viewport of the current level that points to it, so that no
// viewport renders through a camera that has left its level.
//
// One camera at a time is the active camera: the first constructed (a copy
// never is), or the one MakeActiveListener or LoadActiveCamera names. The
// level places the audio listener at it every frame. A camera that detaches
// or is destroyed while active leaves no active camera, so nothing reads a
// camera that has gone.
//
// Save record, after the game object's: the detached flag (byte) and the
// field of view (f32). The engine camera streams none of its own fields, so
// the camera writes the field of view itself.

#include "Core_SmartPointer.h"
#include "Engine_Camera.h"
#include "Kivo_GameObject.h"
#include "Math_Frustum.h"
#include "Math_Quaternion.h"
#include "Math_Vector3D.h"

namespace Input {
class Keyboard;
}

namespace Kivo {

class Camera : public GameObject {
    CORE_DECLARE_CLASS(Camera)
public:
    // Degrees, vertical; see SetFOV for the values taken.
    explicit Camera(float fieldOfView = 45.0f);
    Camera(const Camera& other);
    ~Camera() override;

    void Save(Core::File& file) override;
    // A short or corrupt record, or a field of view SetFOV would refuse,
    // fails the file and keeps the camera's own fields.
    void Load(Core::File& file) override;

    // Once: leaves the active camera slot when it holds this camera, clears
    // the viewports that point to it, then detaches as every game object
    // does.
    void Detach() override;
    bool IsCameraDetached() const { return cameraDetached_; }

    // Degrees above 0 and below 180 (debug builds assert it); other values
    // (and non-finite ones) are ignored.
    void SetFOV(float degrees);
    // True for the values SetFOV takes.
    static bool IsFieldOfView(float degrees);
    float GetFOV() const { return fieldOfView_; }
    // The engine camera's frustum for a view of width x height.
    void GetFrustum(Math::Frustum& out, int width, int height) const { camera_->GetFrustum(out, width, height); }

    // ---- the active camera

    static Camera* GetActiveCamera();
    // Makes this camera the active one; false (and nothing changes) for a
    // detached camera, which must not be read again.
    bool MakeActiveListener();
    bool IsActiveListener() const { return GetActiveCamera() == this; }
    // The active camera as an object reference (null included).
    static void SaveActiveCamera(Core::File* file);
    // Reads one reference and makes it the active camera (none for a null
    // one or a detached camera); a failed read changes nothing.
    static void LoadActiveCamera(Core::File* file);
    // Places the current game's audio listener at the active camera's
    // engine camera; nothing without a Game, sound engine or active camera.
    static void PlaceAudioListener();

    // ---- keyboard flight (debugging)
    //
    // One step per call, fixed amounts: Up/Down arrows move 4 units along
    // the forward direction, Q/A along up, Z/X along right; W/S, Right/Left
    // arrows and V/C turn 4 degrees about right, up and forward; R resets.
    // The position and orientation are shared by every camera for the whole
    // run. The scene node gets Translation(position) x R, R being the
    // orientation before this step's turns.

    // With the game's local keyboard; without one no key counts as held.
    void UpdateFromKeyboard();
    void UpdateFromKeyboard(const Input::Keyboard* keyboard);
    static const Math::Vector3D& GetFlightPosition();
    static const Math::Quaternion& GetFlightOrientation();

    const Core::SmartPointer<Engine::Camera>& GetEngineCamera() const { return camera_; }

private:
    void ForgetViewports();
    void LeaveActiveSlot();

    Core::SmartPointer<Engine::Camera> camera_;
    float fieldOfView_ = 45.0f;
    bool cameraDetached_ = false;
};

}  // namespace Kivo
