// The "Level" script table.

#include "Kivo_Layer.h"
#include "Kivo_Level.h"
#include "Kivo_ScriptBinding.h"
#include "Kivo_Viewport.h"
#include "Script_LuaScript.h"

#include <lua.hpp>

namespace Kivo::ScriptBinding {

namespace {

// Forwards the call to the level's own script through CallOwnScript.
int ObjectFunctionOfLevel(lua_State* L) {
    Level* self = Self<Level>(L);
    return self ? CallOwnScript(L, self->GetScript()) : 0;
}

int AddLayer(lua_State* L) {
    Level* self = Self<Level>(L);
    Layer* layer = Script::GetObject<Layer>(L, 2);
    // The layer is handed to the level wrapped in a Core::SmartPointer.
    if (self && layer) self->AddLayer(Core::SmartPointer<Layer>(layer));
    return 0;
}

// By index or by name; no value when there is none.
template <typename T, T* (Level::*ByIndex)(std::uint32_t) const, T* (Level::*ByName)(const Core::String&) const>
int GetByIndexOrName(lua_State* L) {
    Level* self = Self<Level>(L);
    if (!self) return 0;
    T* found = nullptr;
    std::int32_t index = 0;
    // A string selects the name lookup and otherwise an integer selects the index lookup. Negative
    // numbers are rejected before the cast, so -1 cannot wrap to 4294967295 and reach the index
    // getter.
    if (lua_type(L, 2) == LUA_TSTRING) {
        found = (self->*ByName)(lua_tostring(L, 2));
    } else if (ReadInt(L, 2, index) && index >= 0) {
        found = (self->*ByIndex)(static_cast<std::uint32_t>(index));
    }
    return found ? PushObject(L, found) : 0;
}

int AddViewport(lua_State* L) {
    Level* self = Self<Level>(L);
    Viewport* viewport = Script::GetObject<Viewport>(L, 2);
    // The viewport is handed over wrapped in a Core::SmartPointer, in the same way as AddLayer.
    if (self && viewport) self->AddViewport(Core::SmartPointer<Viewport>(viewport));
    return 0;
}

int RemoveViewport(lua_State* L) {
    Level* self = Self<Level>(L);
    Viewport* viewport = Script::GetObject<Viewport>(L, 2);
    if (self && viewport) self->RemoveViewport(viewport);
    return 0;
}

// Only a jukebox the engine holds by counted references: a value a script
// owns (a copy living in its own userdata) is never the level's to keep.
int CreateJukeBox(lua_State* L) {
    Level* self = Self<Level>(L);
    JukeBox* jukeBox = Script::GetObject<JukeBox>(L, 2);
    if (self && jukeBox && jukeBox->GetRefCount() > 0) self->SetJukeBox(Core::SmartPointer<JukeBox>(jukeBox));
    return 0;
}

int GetJukeBox(lua_State* L) {
    Level* self = Self<Level>(L);
    // The held jukebox is pushed as a raw pointer through Get(), or no value when the level has
    // none.
    return self && self->GetJukeBox() ? PushObject(L, self->GetJukeBox().Get()) : 0;
}

int GetGameObjects(lua_State* L) {
    Level* self = Self<Level>(L);
    if (!self) return 0;
    Level::ObjectList objects;
    self->GetGameObjects(objects);
    return PushObjectList(L, objects);
}

int GetGameObjectsByName(lua_State* L) {
    Level* self = Self<Level>(L);
    if (!self || lua_type(L, 2) != LUA_TSTRING) return 0;
    Level::ObjectList objects;
    // Uses the overload of GetGameObjects that filters by the given name.
    self->GetGameObjects(Core::String(lua_tostring(L, 2)), objects);
    return PushObjectList(L, objects);
}

int SetScriptOfLevel(lua_State* L) {
    Level* self = Self<Level>(L);
    // Only a string argument replaces the script; any other kind of value is ignored.
    if (self && lua_type(L, 2) == LUA_TSTRING) self->SetScript(lua_tostring(L, 2));
    return 0;
}

// RunScript is called when the level has no script or its script reports not loaded; a loaded
// script is left running as it is.
int RunScriptOfLevel(lua_State* L) {
    Level* self = Self<Level>(L);
    // Only a script that is not loaded: running again would restart a
    // thread that may be the one calling.
    if (self && !(self->GetScript() && !self->GetScript()->IsNotLoaded())) self->RunScript();
    return 0;
}

// GetLayer and GetViewport are named twice, and the template's parameter types pick the index
// overload and then the name overload.
const Script::Method kMethods[] = {
    {"ObjectFunction", &ObjectFunctionOfLevel},
    {"AddManagedObject", &AddManagedObjectTo<Level>},
    {"SetName", &SetTextOf<Level, &Level::SetName>},
    {"GetName", &GetTextOf<Level, &Level::GetName>},
    {"AddLayer", &AddLayer},
    {"GetLayersCount", &GetNumberOf<Level, &Level::GetLayersCount>},
    {"GetLayer", &GetByIndexOrName<Layer, &Level::GetLayer, &Level::GetLayer>},
    {"AddViewport", &AddViewport},
    {"RemoveViewport", &RemoveViewport},
    {"GetViewportsCount", &GetNumberOf<Level, &Level::GetViewportsCount>},
    {"GetViewport", &GetByIndexOrName<Viewport, &Level::GetViewport, &Level::GetViewport>},
    {"CreateJukeBox", &CreateJukeBox},
    {"GetJukeBox", &GetJukeBox},
    {"SetClearBackBuffer", &SetFlagOf<Level, &Level::SetClearBackBuffer>},
    {"GetClearBackBuffer", &GetFlagOf<Level, &Level::GetClearBackBuffer>},
    {"SetClearColor", &SetColorOf<Level, &Level::SetClearColor>},
    {"GetClearColor", &GetColorOf<Level, &Level::GetClearColor>},
    {"GetGameObjects", &GetGameObjects},
    {"GetGameObjectsByName", &GetGameObjectsByName},
    {"SetScript", &SetScriptOfLevel},
    {"RunScript", &RunScriptOfLevel},
    {nullptr, nullptr},
};

// Registers the table under the name "Level".
const Script::ScriptClassRecord kRecord("Level", kMethods);

}  // namespace

}  // namespace Kivo::ScriptBinding
