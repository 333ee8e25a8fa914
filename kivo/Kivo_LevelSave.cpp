// Kivo::Level: the save record.

#include "Kivo_Level.h"

#include "Core_File.h"
#include "Engine_SceneGraph.h"
#include "Kivo_Game.h"
#include "Kivo_Records.h"

#include <algorithm>

namespace Kivo {

namespace {

// A count of references, each one a T that is neither null nor a repeat.
template <typename T>
void ReadUniqueList(Core::File& file, std::vector<Core::SmartPointer<T>>& list) {
    std::uint32_t count = 0;
    Core::ReadCount(file, count, 1);
    for (std::uint32_t i = 0; i < count && !file.HasFailed(); ++i) {
        T* object = nullptr;
        file >> object;
        if (file.HasFailed()) return;
        if (!object || std::find(list.begin(), list.end(), object) != list.end()) {
            file.SetFailed();
            return;
        }
        list.emplace_back(object);
    }
}

}  // namespace

void Level::Save(Core::File& file) {
    file << static_cast<std::uint32_t>(layers_.size());
    for (const auto& layer : layers_) file << layer;
    file << static_cast<std::uint32_t>(viewports_.size());
    for (const auto& viewport : viewports_) file << viewport;
    Records::WriteColor(file, clearColor_);
    file << name_;
    file << jukeBox_;
    file << cleared_ << clearBackBuffer_;
    // Without a running script the name goes out empty, as a level whose
    // script never ran has nothing of it to restore.
    file << Core::String();
}

void Level::Load(Core::File& file) {
    std::vector<Core::SmartPointer<Layer>> layers;
    ReadUniqueList(file, layers);
    std::vector<Core::SmartPointer<Viewport>> viewports;
    ReadUniqueList(file, viewports);
    Math::Color clearColor;
    Records::ReadColor(file, clearColor);
    Core::String name;
    file >> name;
    Core::SmartPointer<Core::Object> jukeBox;
    file >> jukeBox;
    bool cleared = false, clearBackBuffer = false;
    Records::ReadFlag(file, cleared);
    Records::ReadFlag(file, clearBackBuffer);
    Core::String scriptName;
    file >> scriptName;
    if (file.HasFailed()) return;

    if (Engine::SceneGraph* scene = Game::CurrentSceneGraph())
        for (const auto& layer : layers_) scene->RemoveChild(layer->GetSceneNode());
    layers_.clear();
    for (const auto& layer : layers) AddLayer(layer);
    viewports_.swap(viewports);
    clearColor_ = clearColor;
    name_ = name;
    jukeBox_ = jukeBox;
    cleared_ = cleared;
    clearBackBuffer_ = clearBackBuffer;
    scriptName_ = scriptName;
    // A named script runs again here, before its own data is read; that
    // comes with the script glue of the level.
}

}  // namespace Kivo
