// Kivo::Level: the save record.

#include "Kivo_Level.h"

#include "Core_File.h"
#include "Engine_SceneGraph.h"
#include "Kivo_Game.h"
#include "Kivo_Records.h"
#include "Script_LuaScript.h"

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
    // The script name when the level has a script, else an empty name.
    // After a name come the managed objects' block (empty unless the script
    // is loaded) and the script's own "Save".
    const bool loaded = script_ && !script_->IsNotLoaded();
    file << (script_ ? scriptName_ : Core::String());
    if (!script_ || scriptName_.empty()) return;
    managed_.Save(file, loaded);
    if (loaded) CallScriptFunction("Save");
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
    // The recorded flag is read past, not taken: a level that has just
    // taken layers, viewports and a script is live, and its Clear (on a
    // switch or in its destructor) must release them.
    (void)cleared;
    cleared_ = false;
    clearBackBuffer_ = clearBackBuffer;
    scriptName_ = scriptName;
    if (scriptName_.empty()) return;
    // A named script runs again (with its "Constructor", which makes the
    // managed objects afresh), then the managed objects read their records
    // and the script hears "Load". The name comes from the file: only a
    // plain name runs, and a script that does not compile leaves the level
    // without one; the managed records are then read past.
    RemoveScript();
    managed_.Clear();
    const bool loaded = RunScript(true);
    managed_.Load(file, loaded);
    if (file.HasFailed()) {
        // The level took its layers and ran its script before the block
        // failed: what it holds goes, so nothing half-loaded outlives it.
        Clear();
        return;
    }
    if (loaded) CallScriptFunction("Load");
}

}  // namespace Kivo
