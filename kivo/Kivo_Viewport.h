#pragma once
// Kivo::Viewport: a named rectangle of the window through which one camera
// shows the scene. It wraps an Engine::Viewport (rectangle, clear colour,
// background). A level renders its viewports in order each frame; one
// without a camera draws nothing and leaves its rectangle untouched.
//
// The viewport holds its camera by a counted reference (a loaded viewport's
// camera may live nowhere else); a camera that detaches clears every
// viewport of the current level that points to it.

#include "Core_ClassRegistry.h"
#include "Core_Object.h"
#include "Core_SmartPointer.h"
#include "Core_String.h"
#include "Engine_Viewport.h"
#include "Kivo_Camera.h"
#include "Math_BoundingBox.h"
#include "Math_Color.h"

#include <cstdint>

namespace Kivo {

class Viewport : public Core::Object {
    CORE_DECLARE_CLASS_NO_CLONE(Viewport)
public:
    // (0, 0, 800, 600).
    Viewport();
    // A negative width or height becomes 0.
    Viewport(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    Viewport(const Viewport&) = delete;
    Viewport& operator=(const Viewport&) = delete;

    // The rectangle again (negative sizes become 0); colour and background
    // are kept.
    void Set(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    void SetWidth(std::int32_t width);
    void SetHeight(std::int32_t height);
    void SetPosition(std::int32_t x, std::int32_t y);
    std::int32_t GetX() const { return viewport_->GetX(); }
    std::int32_t GetY() const { return viewport_->GetY(); }
    std::int32_t GetWidth() const { return viewport_->GetWidth(); }
    std::int32_t GetHeight() const { return viewport_->GetHeight(); }

    void SetClearColor(const Math::Color& color) { viewport_->SetClearColor(color); }
    const Math::Color& GetClearColor() const { return viewport_->GetClearColor(); }
    // Keeps the text and loads the texture of that name as the background.
    void SetBackground(const Core::String& path);
    const Core::String& GetBackground() const { return background_; }
    // The background `fileName` of the level `levelName`: the game's
    // directory + "\Resources\Viewports Backgrounds\" + level name + "\" +
    // file name. An empty file name clears the background. False, changing
    // nothing, when either name would leave that folder (a separator, a
    // drive, "." or ".."; an empty level name is allowed).
    bool SetBackgroundFile(const Core::String& levelName, const Core::String& fileName);

    void SetCamera(Camera* camera) { camera_ = camera; }
    Camera* GetCamera() const { return camera_.Get(); }
    // Whether its camera sees any of `box` (world space): false without a
    // camera; otherwise the camera's frustum for this viewport's size
    // classifies the box, and only a box wholly outside is not seen.
    bool Sees(const Math::BoundingBox& box) const;
    void SetName(const Core::String& name) { name_ = name; }
    const Core::String& GetName() const { return name_; }

    // Name, camera (an object reference), rectangle, clear colour, the game's
    // current level name and the background's file name. Load reads the
    // whole record before it changes anything; the background comes back as
    // the game's directory + "\Resources\Viewports Backgrounds\" + level
    // name + "\" + file name. A level or file name that would leave that
    // folder (a separator, "." or "..") fails the record.
    void Save(Core::File& file) override;
    void Load(Core::File& file) override;

    // The whole scene graph through the camera into this rectangle; nothing
    // without a camera or a game.
    void Render(float dt);

    const Core::SmartPointer<Engine::Viewport>& GetEngineViewport() const { return viewport_; }

private:
    Core::SmartPointer<Engine::Viewport> viewport_;
    Core::String name_;
    Core::String background_;
    Core::SmartPointer<Camera> camera_;
};

}  // namespace Kivo
