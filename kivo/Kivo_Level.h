#pragma once
// Kivo::Level: one playable level: layers in index order (a layer's index is
// its position), viewports in drawing order, a clear colour with the flag
// that asks the game to clear the window with it each frame, and a slot for
// the level's jukebox. The game holds one level at a time; the level factory
// builds it. Game levels derive from it and override OnStart, OnEnd and
// Update.
//
// Clear runs once (at a level switch, at shut-down, and from the
// destructor): layers cleared and released, viewports released, the scene
// graph emptied, managed objects released.

#include "Core_ClassRegistry.h"
#include "Core_Object.h"
#include "Core_SmartPointer.h"
#include "Core_String.h"
#include "Kivo_JukeBox.h"
#include "Kivo_Layer.h"
#include "Kivo_ManagedObjects.h"
#include "Kivo_Viewport.h"
#include "Math_Color.h"

#include <cstdint>
#include <vector>

namespace Kivo {

class Level : public Core::Object {
    CORE_DECLARE_CLASS_NO_CLONE(Level)
public:
    using ObjectList = Layer::ObjectList;

    Level();
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;
    ~Level() override;

    // Layers and viewports as object references (their records follow their
    // first reference), the clear colour, the name, the jukebox, the flags
    // and the script name (empty without a script); after a name, the
    // managed objects' block (Kivo_ManagedObjects.h) and the script's "Save".
    // Load reads the fields up to the script name before it changes
    // anything: a short or corrupt stream (HasFailed) leaves the level as it
    // was. The layers read are added in order (re-indexed, their nodes under
    // the game's scene graph) in place of the level's own. A script name
    // read runs that script again (a plain name only, a compile failure
    // reported), then the managed objects load and the script hears "Load".
    void Save(Core::File& file) override;
    void Load(Core::File& file) override;

    // The hooks game levels override.
    // The framework's hooks call the level script's functions of the same
    // names (Update with dt) when the script is loaded.
    virtual void OnStart();
    virtual void OnEnd();
    virtual void Update(float dt);

    // ---- layers and viewports

    // Gives the layer its index (the layer count so far), appends it and
    // hangs its scene node under the game's scene graph. None is ignored.
    void AddLayer(const Core::SmartPointer<Layer>& layer);
    std::uint32_t GetLayersCount() const { return static_cast<std::uint32_t>(layers_.size()); }
    // Null when the index is not below the count.
    Layer* GetLayer(std::uint32_t index) const;
    // The first layer of that name, or null.
    Layer* GetLayer(const Core::String& name) const;

    // Appended unless none or already listed.
    void AddViewport(const Core::SmartPointer<Viewport>& viewport);
    void RemoveViewport(const Viewport* viewport);
    std::uint32_t GetViewportsCount() const { return static_cast<std::uint32_t>(viewports_.size()); }
    Viewport* GetViewport(std::uint32_t index) const;
    Viewport* GetViewport(const Core::String& name) const;

    // ---- settings

    void SetName(const Core::String& name) { name_ = name; }
    const Core::String& GetName() const { return name_; }
    void SetClearColor(const Math::Color& color) { clearColor_ = color; }
    const Math::Color& GetClearColor() const { return clearColor_; }
    void SetClearBackBuffer(bool clear) { clearBackBuffer_ = clear; }
    bool GetClearBackBuffer() const { return clearBackBuffer_; }
    // The level's jukebox (none by default), updated after the layers each
    // frame. One that is replaced is unloaded as at Clear.
    void SetJukeBox(const Core::SmartPointer<JukeBox>& jukeBox);
    const Core::SmartPointer<JukeBox>& GetJukeBox() const { return jukeBox_; }

    // The level script's file name in "\Resources\Scripts\".
    void SetScript(const Core::String& name) { scriptName_ = name; }
    const Core::String& GetScriptName() const { return scriptName_; }
    // The level script (Kivo_LevelScript.cpp): made when there is none, the
    // level stored as its "self", the file run and "Constructor" called.
    // False when nothing was loaded; `fromOutside` (a name read from a save)
    // takes only plain names and reports a compile failure without ending
    // the program.
    bool RunScript(bool fromOutside = false);
    LuaScript* GetScript() override { return script_; }
    // Calls the level script's global `name` (protected, no results) with
    // the `argumentCount` values on top of its stack; skipped without a
    // loaded script. The arguments are always taken off.
    void CallScriptFunction(const char* name, int argumentCount = 0);
    // Drops the level script (Clear does).
    void RemoveScript();

    // Objects the level holds by a counted reference each until it clears,
    // with their names; nothing for null or
    // the level itself.
    void AddManagedObject(Core::Object* object, const Core::String& name);
    std::size_t GetManagedObjectsCount() const { return managed_.Size(); }

    // ---- objects

    // Every live object of every layer, layers in index order and each
    // layer's in id order.
    void GetGameObjects(ObjectList& out) const;
    // The objects of that name, each layer's in the order added (objects
    // queued this frame included), layers in index order.
    void GetGameObjects(const Core::String& name, ObjectList& out) const;

    // ---- frame passes (called by the game's step)

    // Update (the hook), every layer's update in index order, the audio
    // listener placed at the active camera (Camera::PlaceAudioListener),
    // then the jukebox's update. `paused` (the game's pause switch) skips
    // the hook and hands the flag to the layers (queues only, no object
    // updated); the listener and the jukebox go on.
    void UpdateLayers(float dt, bool paused = false);
    void AfterUpdatePass(float dt);
    void BeforePhysicsPass(float dt);
    void UpdateTransforms();
    // Sets the scene graph's viewport count, then renders each viewport with
    // its index as the current one.
    void Render(float dt);
    // OnEnd of every live object, layer by layer.
    void EndGameObjects();
    // Runs once; see above.
    void Clear();
    bool IsCleared() const { return cleared_; }

private:
    ManagedObjects managed_;
    Core::String scriptName_;
    LuaScript* script_ = nullptr;
    std::vector<Core::SmartPointer<Layer>> layers_;
    std::vector<Core::SmartPointer<Viewport>> viewports_;
    Math::Color clearColor_{0.0f, 0.0f, 0.0f, 1.0f};
    Core::String name_;
    Core::SmartPointer<JukeBox> jukeBox_;
    bool cleared_ = false;
    bool clearBackBuffer_ = false;
};

}  // namespace Kivo
