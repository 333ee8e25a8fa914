/*
 * Runs one level: layers and viewports are held in vectors, each frame pass goes to the layers in
 * index order, and viewports render with the scene graph told which one is current. A layer's
 * index is its position when added, and its scene node hangs under the game's scene graph. The
 * frame passes hold their own reference to each layer, and to the jukebox, while calling it. Clear
 * tears everything down once and sets its flag before anything else.
 */
#include "Kivo_Level.h"

#include "Engine_SceneGraph.h"
#include "Kivo_Game.h"

#include <algorithm>

namespace Kivo {

CORE_IMPLEMENT_CLASS_NO_CLONE(Kivo::Level, "Kivo::Level")

Level::Level() = default;

// Clear returns at once if the level was already cleared.
Level::~Level() { Clear(); }

void Level::AddLayer(const Core::SmartPointer<Layer>& layer) {
    if (!layer) return;
    // Index equals position: the first layer gets 0 and the third gets 2, which is what
    // GetLayer(index) relies on.
    layer->SetIndex(static_cast<std::int32_t>(layers_.size()));
    layers_.push_back(layer);
    // Without a scene graph the layer is still appended; only its node is not attached.
    if (Engine::SceneGraph* scene = Game::CurrentSceneGraph()) scene->AddChild(layer->GetSceneNode());
}

Layer* Level::GetLayer(std::uint32_t index) const { return index < layers_.size() ? layers_[index].Get() : nullptr; }

Layer* Level::GetLayer(const Core::String& name) const {
    for (const auto& layer : layers_)
        if (layer->GetName() == name) return layer.Get();
    return nullptr;
}

void Level::AddViewport(const Core::SmartPointer<Viewport>& viewport) {
    // Duplicates are found by pointer, so one viewport is never listed twice.
    if (!viewport || std::find(viewports_.begin(), viewports_.end(), viewport) != viewports_.end()) return;
    viewports_.push_back(viewport);
}

void Level::RemoveViewport(const Viewport* viewport) {
    const auto it = std::find(viewports_.begin(), viewports_.end(), viewport);
    if (it != viewports_.end()) viewports_.erase(it);
}

Viewport* Level::GetViewport(std::uint32_t index) const {
    return index < viewports_.size() ? viewports_[index].Get() : nullptr;
}

Viewport* Level::GetViewport(const Core::String& name) const {
    for (const auto& viewport : viewports_)
        if (viewport->GetName() == name) return viewport.Get();
    return nullptr;
}

void Level::AddManagedObject(Core::Object* object, const Core::String& name) {
    // The level never adds itself to its own managed objects.
    if (object != this) managed_.Add(object, name);
}

void Level::GetGameObjects(ObjectList& out) const {
    for (const auto& layer : layers_) layer->GetGameObjects(out);
}

void Level::GetGameObjects(const Core::String& name, ObjectList& out) const {
    for (const auto& layer : layers_) layer->GetGameObjectsByName(name, out);
}

void Level::UpdateLayers(float dt, bool paused) {
    // The hook runs only when not paused; the layers are called either way and receive the flag.
    if (!paused) Update(dt);
    // By index: a layer added during an update is updated in the same pass.
    for (std::size_t i = 0; i < layers_.size(); ++i) {
        // A local reference keeps the layer alive through its update even if layers_ changes
        // meanwhile.
        const Core::SmartPointer<Layer> layer = layers_[i];
        layer->Update(dt, paused);
    }
    // The listener and jukebox are updated even while paused.
    Camera::PlaceAudioListener();
    if (jukeBox_) {
        const Core::SmartPointer<JukeBox> jukeBox = jukeBox_;
        jukeBox->Update(dt);
    }
}

void Level::SetJukeBox(const Core::SmartPointer<JukeBox>& jukeBox) {
    // Setting the same jukebox again does not unload it; a different one unloads the old first.
    if (jukeBox_ && jukeBox_ != jukeBox) jukeBox_->Unload();
    jukeBox_ = jukeBox;
}

void Level::AfterUpdatePass(float dt) {
    for (std::size_t i = 0; i < layers_.size(); ++i) {
        const Core::SmartPointer<Layer> layer = layers_[i];
        layer->AfterUpdatePass(dt);
    }
}

void Level::BeforePhysicsPass(float dt) {
    for (std::size_t i = 0; i < layers_.size(); ++i) {
        const Core::SmartPointer<Layer> layer = layers_[i];
        layer->BeforePhysicsPass(dt);
    }
}

void Level::UpdateTransforms() {
    for (const auto& layer : layers_) layer->UpdateTransforms();
}

void Level::Render(float dt) {
    Engine::SceneGraph* scene = Game::CurrentSceneGraph();
    if (!scene) return;
    // The count is set before the loop, so every viewport sees the full count while it renders.
    scene->viewportCount = static_cast<std::int32_t>(viewports_.size());
    for (std::size_t i = 0; i < viewports_.size(); ++i) {
        scene->currentViewport = static_cast<std::int32_t>(i);
        const Core::SmartPointer<Viewport> viewport = viewports_[i];
        viewport->Render(dt);
    }
}

void Level::EndGameObjects() {
    for (const auto& layer : layers_) layer->EndGameObjects();
}

void Level::Clear() {
    if (cleared_) return;
    // Set first: a detaching object that reaches back into the level finds
    // it cleared, not half-way.
    cleared_ = true;
    for (const auto& layer : layers_) layer->Clear();
    layers_.clear();
    viewports_.clear();
    // The music stops and hands its voices back before the sound engine
    // is reset.
    if (jukeBox_) jukeBox_->Unload();
    // Cleared after Unload, so the jukebox is released only once its voices are handed back.
    jukeBox_ = nullptr;
    // Every child of the scene graph is removed, not only the layers' nodes.
    if (Engine::SceneGraph* scene = Game::CurrentSceneGraph()) scene->RemoveAllChildren();
    managed_.Clear();
    // The script goes last, after the layers and managed objects have been released.
    RemoveScript();
}

}  // namespace Kivo
