#pragma once
// Kivo::Camera: the game object a viewport looks through. Its scene node
// carries an Engine::Camera (field of view 45, near 0.1, far 10000), so the
// camera sees from the object's pose. A camera that detaches clears every
// viewport of the current level that points to it, so that no viewport
// renders through a camera that has left its level.

#include "Core_SmartPointer.h"
#include "Engine_Camera.h"
#include "Kivo_GameObject.h"

namespace Kivo {

class Camera : public GameObject {
    CORE_DECLARE_CLASS(Camera)
public:
    Camera();
    Camera(const Camera& other);
    ~Camera() override;

    // Clears the viewports that point to this camera, then detaches as every
    // game object does.
    void Detach() override;

    const Core::SmartPointer<Engine::Camera>& GetEngineCamera() const { return camera_; }

    // The process-wide active camera: the first camera made wins; once the
    // active camera detaches there is none (until a camera made after it
    // joins the current level).
    static Camera* GetActiveCamera();

private:
    void ForgetViewports();

    Core::SmartPointer<Engine::Camera> camera_;
};

}  // namespace Kivo
