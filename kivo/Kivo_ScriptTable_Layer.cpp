// The "Layer" script table.

#include "Kivo_GameObject.h"
#include "Kivo_KivPlayer.h"
#include "Kivo_Layer.h"
#include "Kivo_ScriptBinding.h"

#include <lua.hpp>

namespace Kivo::ScriptBinding {

namespace {

int SetName(lua_State* L) {
    Layer* self = Self<Layer>(L);
    if (self && lua_type(L, 2) == LUA_TSTRING) self->SetName(lua_tostring(L, 2));
    return 0;
}

int GetName(lua_State* L) {
    Layer* self = Self<Layer>(L);
    if (!self) return 0;
    lua_pushlstring(L, self->GetName().data(), self->GetName().size());
    return 1;
}

template <void (Layer::*Set)(float)>
int SetFloat(lua_State* L) {
    Layer* self = Self<Layer>(L);
    float value = 0.0f;
    if (self && ReadNumber(L, 2, value)) (self->*Set)(value);
    return 0;
}

template <auto Get>
int GetNumber(lua_State* L) {
    Layer* self = Self<Layer>(L);
    return self ? PushNumber(L, static_cast<double>((self->*Get)())) : 0;
}

template <auto Get>
int GetBool(lua_State* L) {
    Layer* self = Self<Layer>(L);
    return self ? PushFlag(L, (self->*Get)()) : 0;
}

int SetScale(lua_State* L) {
    Layer* self = Self<Layer>(L);
    float x = 0.0f, y = 0.0f;
    if (self && ReadNumber(L, 2, x) && ReadNumber(L, 3, y)) self->SetScale(x, y);
    return 0;
}

int GetScale(lua_State* L) {
    Layer* self = Self<Layer>(L);
    return self ? PushVector(L, Math::Vector2D(self->GetScaleX(), self->GetScaleY())) : 0;
}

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
    if (!self || lua_type(L, 2) != LUA_TSTRING) return 0;
    GameObject* object = self->AddNetworkGameObject(lua_tostring(L, 2), Script::GetObject<KivPlayer>(L, 3));
    return object ? PushObject(L, object) : 0;
}

int RemoveGameObject(lua_State* L) {
    Layer* self = Self<Layer>(L);
    GameObject* object = Script::GetObject<GameObject>(L, 2);
    if (self && object) self->RemoveGameObject(object);
    return 0;
}

int GetGameObjects(lua_State* L) {
    Layer* self = Self<Layer>(L);
    if (!self) return 0;
    Layer::ObjectList objects;
    self->GetGameObjects(objects);
    return PushObjectList(L, objects);
}

template <void (Layer::*Set)(bool)>
int SetBool(lua_State* L) {
    Layer* self = Self<Layer>(L);
    bool value = false;
    if (self && ReadFlag(L, 2, value)) (self->*Set)(value);
    return 0;
}

template <void (Layer::*Set)(const Math::Color&)>
int SetColorOf(lua_State* L) {
    Layer* self = Self<Layer>(L);
    Math::Color color;
    if (self && ReadColor(L, 2, color)) (self->*Set)(color);
    return 0;
}

template <const Math::Color& (Layer::*Get)() const>
int GetColorOf(lua_State* L) {
    Layer* self = Self<Layer>(L);
    return self ? PushColor(L, (self->*Get)()) : 0;
}

const Script::Method kMethods[] = {
    {"SetName", &SetName},
    {"GetName", &GetName},
    {"SetZOrder", &SetFloat<&Layer::SetZOrder>},
    {"GetZOrder", &GetNumber<&Layer::GetZOrder>},
    {"SetScale", &SetScale},
    {"GetScale", &GetScale},
    {"SetRotation", &SetFloat<&Layer::SetRotation>},
    {"GetRotation", &GetNumber<&Layer::GetRotation>},
    {"GetIndex", &GetNumber<&Layer::GetIndex>},
    {"GetLayerCollision", &GetNumber<&Layer::GetLayerCollision>},
    {"AddGameObject", &AddGameObject},
    {"AddNetworkGameObject", &AddNetworkGameObject},
    {"RemoveGameObject", &RemoveGameObject},
    {"GetGameObjects", &GetGameObjects},
    {"GetGameObjectsCount", &GetNumber<&Layer::GetGameObjectsCount>},
    {"SetVisibleCollisionData", &SetBool<&Layer::SetVisibleCollisionData>},
    {"GetVisibleCollisionData", &GetBool<&Layer::GetVisibleCollisionData>},
    {"SetCollisionDataColor", &SetColorOf<&Layer::SetCollisionDataColor>},
    {"GetCollisionDataColor", &GetColorOf<&Layer::GetCollisionDataColor>},
    {"SetVisibleLayerPartition", &SetBool<&Layer::SetVisibleLayerPartition>},
    {"GetVisibleLayerPartition", &GetBool<&Layer::GetVisibleLayerPartition>},
    {"SetLayerPartitionColor", &SetColorOf<&Layer::SetLayerPartitionColor>},
    {"GetLayerPartitionColor", &GetColorOf<&Layer::GetLayerPartitionColor>},
    {nullptr, nullptr},
};

const Script::ScriptClassRecord kRecord("Layer", kMethods);

}  // namespace

}  // namespace Kivo::ScriptBinding
