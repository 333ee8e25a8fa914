// Kivo::Level: the save record.

#include "Kivo_Level.h"

#include "Core_File.h"
#include "Engine_SceneGraph.h"
#include "Kivo_Game.h"
#include "Kivo_Records.h"

namespace Kivo {

namespace {

// The jukebox slot takes a jukebox only.
bool IsJukeBox(const Core::Object* object) { return dynamic_cast<const JukeBox*>(object) != nullptr; }

}  // namespace

void Level::Save(Core::File& file) {
    Records::WriteObjectList(file, layers_);
    Records::WriteObjectList(file, viewports_);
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
    Records::ReadObjectList(file, layers, true);
    std::vector<Core::SmartPointer<Viewport>> viewports;
    Records::ReadObjectList(file, viewports, true);
    Math::Color clearColor;
    Records::ReadColor(file, clearColor);
    Core::String name;
    file >> name;
    const Core::SmartPointer<JukeBox> jukeBox(static_cast<JukeBox*>(file.ReadObject(&IsJukeBox)));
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
    SetJukeBox(jukeBox);
    cleared_ = cleared;
    clearBackBuffer_ = clearBackBuffer;
    scriptName_ = scriptName;
    // A named script runs again here, before its own data is read; that
    // comes with the script glue of the level.
}

}  // namespace Kivo
