/*
 * Implements the game camera: an engine camera hung under the object's scene node, one active
 * camera held in a file-level pointer, a save record of the detached flag and field of view, and a
 * debug keyboard flight. The active pointer is filled by the constructor when empty,
 * MakeActiveListener and LoadActiveCamera, and emptied through LeaveActiveSlot by Detach, a
 * detached Load and the destructor. Flight state lives in one function-local static that every
 * camera reads and writes. UpdateFromKeyboard turns held keys into changes of that shared state,
 * then writes the result to this camera's scene node.
 */
#include "Kivo_Camera.h"

#include "Audio_SoundEngine.h"
#include "Core_File.h"
#include "Input_Keyboard.h"
#include "Kivo_Game.h"
#include "Kivo_Level.h"
#include "Kivo_Records.h"
#include "Kivo_Viewport.h"
#include "Math_Matrix4.h"

#include <cassert>
#include <cmath>

namespace Kivo {

CORE_IMPLEMENT_CLASS(Kivo::Camera, "Kivo::Camera")

namespace {

constexpr float kNear = 0.1f;
constexpr float kFar = 10000.0f;

Camera* g_activeCamera = nullptr;

// The keyboard flight state every camera shares.
struct Flight {
    Math::Vector3D position{0.0f, 0.0f, 0.0f};
    Math::Quaternion orientation;
};

// Created on first use and never reset except by the R key, so every camera flies from the same
// position for the whole run.
Flight& GetFlight() {
    static Flight flight;
    return flight;
}

// Engine key codes of the flight keys.
enum FlightKey : int {
    kKeyLeft = 32,
    kKeyUp = 33,
    kKeyRight = 34,
    kKeyDown = 35,
    kKeyA = 53,
    kKeyC = 55,
    kKeyR = 70,
    kKeyS = 71,
    kKeyV = 74,
    kKeyW = 75,
    kKeyX = 76,
    kKeyZ = 78,
    kKeyQ = 69,
};

// Subtracting the image of the origin removes any translation held in r. For example, with a
// translation of (5,0,0), r*(1,0,0) gives (6,0,0), minus (5,0,0) leaves (1,0,0). Normalising then
// gives a unit axis.
Math::Vector3D Direction(const Math::Matrix4& r, const Math::Vector3D& axis) {
    Math::Vector3D v = r * axis - r * Math::Vector3D(0.0f, 0.0f, 0.0f);
    v.Normalize();
    return v;
}

// Normalising after each multiply keeps repeated 4-degree steps from drifting away from unit
// length.
void Turn(Math::Quaternion& orientation, const Math::Vector3D& axis, float degrees) {
    Math::Vector3D a = axis;  // FromAxisAngle normalises its argument in place
    Math::Quaternion rotation;
    rotation.FromAxisAngle(a, degrees);
    orientation *= rotation;
    orientation.Normalize();
}

// A zero-degree rotation is the identity, whatever the axis.
Math::Quaternion StartOrientation() {
    Math::Quaternion q;
    Math::Vector3D axis(0.0f, 0.0f, -1.0f);
    q.FromAxisAngle(axis, 0.0f);
    return q;
}

}  // namespace

// The stored field of view is read back from the engine camera, so both agree even after the
// fallback to 45.
Camera::Camera(float fieldOfView)
    : camera_(ENGINE_NEW Engine::Camera(IsFieldOfView(fieldOfView) ? fieldOfView : 45.0f, kNear, kFar)),
      fieldOfView_(camera_->GetFOV()) {
    assert(IsFieldOfView(fieldOfView));
    GetSceneNode()->AddChild(camera_);
    // Takes the active slot only while it is empty, so later cameras leave the first one active.
    if (!g_activeCamera) g_activeCamera = this;
}

Camera::Camera(const Camera& other)
    : GameObject(other),
      camera_(static_cast<Engine::Camera*>(other.camera_->Clone())),
      fieldOfView_(other.fieldOfView_),
      cameraDetached_(other.cameraDetached_) {
    // A copy attaches its cloned engine camera to its own node and never claims the active slot.
    GetSceneNode()->AddChild(camera_);
}

Camera::~Camera() {
    // Always, not only while the detached flag is clear: no active-camera
    // reader may meet a freed camera.
    LeaveActiveSlot();
    ForgetViewports();
}

void Camera::LeaveActiveSlot() {
    if (g_activeCamera == this) g_activeCamera = nullptr;
}

// The flag makes leaving the slot happen once, but viewports are cleared and the base Detach runs
// on every call.
void Camera::Detach() {
    if (!cameraDetached_) {
        LeaveActiveSlot();
        cameraDetached_ = true;
    }
    ForgetViewports();
    GameObject::Detach();
}

void Camera::ForgetViewports() {
    Game* game = Game::GetGame();
    Level* level = game ? game->GetCurrentLevel() : nullptr;
    // Without a game or current level there are no viewports to clear.
    if (!level) return;
    for (std::uint32_t i = 0; i < level->GetViewportsCount(); ++i) {
        Viewport* viewport = level->GetViewport(i);
        if (viewport && viewport->GetCamera() == this) viewport->SetCamera(nullptr);
    }
}

bool Camera::IsFieldOfView(float degrees) { return std::isfinite(degrees) && degrees > 0.0f && degrees < 180.0f; }

void Camera::SetFOV(float degrees) {
    assert(IsFieldOfView(degrees));
    // Release builds skip the assert, so the value is ignored here instead.
    if (!IsFieldOfView(degrees)) return;
    fieldOfView_ = degrees;
    camera_->SetFOV(degrees);
}

void Camera::Save(Core::File& file) {
    GameObject::Save(file);
    file << cameraDetached_ << fieldOfView_;
}

void Camera::Load(Core::File& file) {
    GameObject::Load(file);
    // Read into locals so that a failure leaves the camera's fields untouched. For example, a
    // field of view of 180 fails the file.
    bool detached = false;
    float fieldOfView = 45.0f;
    Records::ReadFlag(file, detached);
    Records::ReadFinite(file, fieldOfView);
    if (!file.HasFailed() && !IsFieldOfView(fieldOfView)) file.SetFailed();
    if (file.HasFailed()) return;
    cameraDetached_ = detached;
    if (detached) LeaveActiveSlot();
    fieldOfView_ = fieldOfView;
    camera_->SetFOV(fieldOfView);
}

// ---- the active camera

Camera* Camera::GetActiveCamera() { return g_activeCamera; }

bool Camera::MakeActiveListener() {
    if (cameraDetached_) return false;
    g_activeCamera = this;
    return true;
}

void Camera::SaveActiveCamera(Core::File* file) {
    if (file) *file << g_activeCamera;
}

void Camera::LoadActiveCamera(Core::File* file) {
    if (!file) return;
    Camera* camera = nullptr;
    *file >> camera;
    if (file->HasFailed()) return;
    // A camera saved before it detached is not made active again.
    g_activeCamera = camera && !camera->cameraDetached_ ? camera : nullptr;
}

void Camera::PlaceAudioListener() {
    const Game* game = Game::GetGame();
    Audio::SoundEngine* sound = game ? game->GetSoundEngine() : nullptr;
    if (!sound || !g_activeCamera) return;
    sound->SetListenerPosition(g_activeCamera->camera_->GetPosition());
}

// ---- keyboard flight

const Math::Vector3D& Camera::GetFlightPosition() { return GetFlight().position; }
const Math::Quaternion& Camera::GetFlightOrientation() { return GetFlight().orientation; }

void Camera::UpdateFromKeyboard() {
    const Game* game = Game::GetGame();
    UpdateFromKeyboard(game ? game->GetKeyboard().Get() : nullptr);
}

// The axes and r come from the orientation before this call's turns. So a move held together with
// a turn uses the old axes, and the node only shows the turn on the next call.
void Camera::UpdateFromKeyboard(const Input::Keyboard* keyboard) {
    Flight& flight = GetFlight();
    flight.orientation.Normalize();
    Math::Matrix4 r;
    Math::QuaternionToMatrix(flight.orientation, r);
    const Math::Vector3D forward = Direction(r, {0.0f, 0.0f, -1.0f});
    const Math::Vector3D right = Direction(r, {1.0f, 0.0f, 0.0f});
    const Math::Vector3D up = Direction(r, {0.0f, 1.0f, 0.0f});
    auto held = [keyboard](int code) { return keyboard && keyboard->IsPressed(code); };

    if (held(kKeyUp)) flight.position += forward * 4.0f;
    if (held(kKeyDown)) flight.position += forward * -4.0f;
    if (held(kKeyQ)) flight.position += up * 4.0f;
    if (held(kKeyA)) flight.position += up * -4.0f;
    if (held(kKeyZ)) flight.position += right * -4.0f;
    if (held(kKeyX)) flight.position += right * 4.0f;
    if (held(kKeyW)) Turn(flight.orientation, right, -4.0f);
    if (held(kKeyS)) Turn(flight.orientation, right, 4.0f);
    if (held(kKeyRight)) Turn(flight.orientation, up, 4.0f);
    if (held(kKeyLeft)) Turn(flight.orientation, up, -4.0f);
    if (held(kKeyV)) Turn(flight.orientation, forward, 4.0f);
    if (held(kKeyC)) Turn(flight.orientation, forward, -4.0f);
    // R is checked last, so it replaces this call's moves and turns. The matrix written below
    // still uses r from before the reset.
    if (held(kKeyR)) {
        flight.position = Math::Vector3D(0.0f, 0.0f, 0.0f);
        flight.orientation = StartOrientation();
        flight.orientation.Normalize();
    }
    const Math::Vector3D& p = flight.position;
    GetSceneNode()->SetLocalMatrix(Math::Matrix4::Translation(p.x, p.y, p.z) * r);
}

}  // namespace Kivo
