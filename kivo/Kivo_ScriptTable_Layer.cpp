// The "Layer" script table.

#include "Kivo_GameObject.h"
#include "Kivo_KivPlayer.h"
#include "Kivo_Layer.h"
#include "Kivo_ScriptBinding.h"

#include <lua.hpp>

namespace Kivo::ScriptBinding {

namespace {

// The scale changes only when both arguments read as numbers; otherwise the call does nothing and
// returns no values.
int SetScale(lua_State* L) {
    Layer* self = Self<Layer>(L);
    float x = 0.0f, y = 0.0f;
    if (self && ReadNumber(L, 2, x) && ReadNumber(L, 3, y)) self->SetScale(x, y);
    return 0;
}

// Returns the two scale components as one vector value, or nothing when there is no valid self.
int GetScale(lua_State* L) {
    Layer* self = Self<Layer>(L);
    return self ? PushVector(L, Math::Vector2D(self->GetScaleX(), self->GetScaleY())) : 0;
}

// The network flag at 3 starts false and the owner at 4 may be null; the pushed flag is the
// Layer's own result.
int AddGameObject(lua_State* L) {
    Layer* self = Self<Layer>(L);
    GameObject* object = Script::GetObject<GameObject>(L, 2);
    if (!self || !object) return 0;
    bool network = false;
    ReadFlag(L, 3, network);
    KivPlayer* owner = Script::GetObject<KivPlayer>(L, 4);
    return PushFlag(L, self->AddGameObject(object, network, owner));
}

int AddNetworkGameObject(lua_State* L) {
    Layer* self = Self<Layer>(L);
    // The lua_type check refuses numbers, which lua_tostring would otherwise convert to strings
    // and accept as class names.
    if (!self || lua_type(L, 2) != LUA_TSTRING) return 0;
    GameObject* object = self->AddNetworkGameObject(lua_tostring(L, 2), Script::GetObject<KivPlayer>(L, 3));
    // Pushes the created object, or nothing when the Layer creates none.
    return object ? PushObject(L, object) : 0;
}

int RemoveGameObject(lua_State* L) {
    Layer* self = Self<Layer>(L);
    GameObject* object = Script::GetObject<GameObject>(L, 2);
    if (self && object) self->RemoveGameObject(object);
    return 0;
}

// Collects the objects into a local list, then pushes them to the script as one list value.
int GetGameObjects(lua_State* L) {
    Layer* self = Self<Layer>(L);
    if (!self) return 0;
    Layer::ObjectList objects;
    self->GetGameObjects(objects);
    return PushObjectList(L, objects);
}

// The table is terminated by the null entry; several entries use the Binding templates bound to
// Layer members instead of hand-written functions.
const Script::Method kMethods[] = {
    {"SetName", &SetTextOf<Layer, &Layer::SetName>},
    {"GetName", &GetTextOf<Layer, &Layer::GetName>},
    {"SetZOrder", &SetNumberOf<Layer, &Layer::SetZOrder>},
    {"GetZOrder", &GetNumberOf<Layer, &Layer::GetZOrder>},
    {"SetScale", &SetScale},
    {"GetScale", &GetScale},
    {"SetRotation", &SetNumberOf<Layer, &Layer::SetRotation>},
    {"GetRotation", &GetNumberOf<Layer, &Layer::GetRotation>},
    {"GetIndex", &GetNumberOf<Layer, &Layer::GetIndex>},
    {"GetLayerCollision", &GetNumberOf<Layer, &Layer::GetLayerCollision>},
    {"AddGameObject", &AddGameObject},
    {"AddNetworkGameObject", &AddNetworkGameObject},
    {"RemoveGameObject", &RemoveGameObject},
    {"GetGameObjects", &GetGameObjects},
    {"GetGameObjectsCount", &GetNumberOf<Layer, &Layer::GetGameObjectsCount>},
    {"SetVisibleCollisionData", &SetFlagOf<Layer, &Layer::SetVisibleCollisionData>},
    {"GetVisibleCollisionData", &GetFlagOf<Layer, &Layer::GetVisibleCollisionData>},
    {"SetCollisionDataColor", &SetColorOf<Layer, &Layer::SetCollisionDataColor>},
    {"GetCollisionDataColor", &GetColorOf<Layer, &Layer::GetCollisionDataColor>},
    {"SetVisibleLayerPartition", &SetFlagOf<Layer, &Layer::SetVisibleLayerPartition>},
    {"GetVisibleLayerPartition", &GetFlagOf<Layer, &Layer::GetVisibleLayerPartition>},
    {"SetLayerPartitionColor", &SetColorOf<Layer, &Layer::SetLayerPartitionColor>},
    {"GetLayerPartitionColor", &GetColorOf<Layer, &Layer::GetLayerPartitionColor>},
    {nullptr, nullptr},
};

// A namespace-scope record that pairs the script class name "Layer" with kMethods; it is
// constructed during static initialization.
const Script::ScriptClassRecord kRecord("Layer", kMethods);

}  // namespace

}  // namespace Kivo::ScriptBinding
