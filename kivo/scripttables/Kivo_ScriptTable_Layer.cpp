// The "Layer" script table.

#include "Collision_Engine.h"
#include "Collision_Layer.h"
#include "Kivo_Game.h"
#include "Kivo_GameObject.h"
#include "Kivo_KivPlayer.h"
#include "Kivo_Layer.h"
#include "Kivo_Records.h"
#include "Kivo_ScriptBinding.h"

#include <lua.hpp>

namespace Kivo::ScriptBinding {

namespace {

// Takes x and y as two separate numbers and changes nothing unless both read.
int SetScale(lua_State* L) {
    Layer* self = Self<Layer>(L);
    float x = 0.0f, y = 0.0f;
    if (self && ReadNumber(L, 2, x) && ReadNumber(L, 3, y)) self->SetScale(x, y);
    return 0;
}

int GetScale(lua_State* L) {
    Layer* self = Self<Layer>(L);
    // Answers both scale factors packed into one vector.
    return self ? PushVector(L, Math::Vector2D(self->GetScaleX(), self->GetScaleY())) : 0;
}

int AddGameObject(lua_State* L) {
    Layer* self = Self<Layer>(L);
    GameObject* object = Script::GetObject<GameObject>(L, 2);
    if (!self || !object) return 0;
    bool network = false;
    // The read's result is not checked; `network` starts false, so a missing third argument leaves
    // the object added as not networked.
    ReadFlag(L, 3, network);
    // The owner is optional: it is null when argument 4 is not a player.
    KivPlayer* owner = Script::GetObject<KivPlayer>(L, 4);
    return PushFlag(L, self->AddGameObject(object, network, owner));
}

int AddNetworkGameObject(lua_State* L) {
    Layer* self = Self<Layer>(L);
    // Needs a string at argument 2 and passes it to the layer with an optional owner at argument
    // 3. The created object is pushed, or no value when the layer returns none.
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

// (point, radius or second point, z, optional user id): a static circle or
// line segment. z must fit a byte.
int AddCollisionData(lua_State* L) {
    Layer* self = Self<Layer>(L);
    Math::Point2D a, b;
    float radius = 0.0f;
    std::int32_t z = 0, userId = 0;
    // z is checked to be between 0 and 255 before the narrowing cast, so the byte keeps its value.
    // For example, 255 is kept and 300 adds nothing.
    if (!self || !ReadPoint(L, 2, a, false) || !ReadInt(L, 4, z) || z < 0 || z > 255) return 0;
    // The user id is optional and stays 0 when absent; a present value that is not an integer adds
    // nothing.
    if (!lua_isnoneornil(L, 5) && !ReadInt(L, 5, userId)) return 0;
    // A number at argument 3 selects a circle, and otherwise a point selects a segment. Anything
    // else adds no shape and still returns no value.
    if (ReadNumber(L, 3, radius)) {
        self->AddStaticCircle(a, radius, static_cast<std::uint8_t>(z), userId);
    } else if (ReadPoint(L, 3, b, false)) {
        self->AddStaticLineSegment(a, b, static_cast<std::uint8_t>(z), userId);
    }
    return 0;
}

// Only files of the game's layer-collision folder, named by the full path
// the level builders use or by the file name alone: a script never makes
// the reader open anything else (a device would never end).
int ReadInformation_StaticCollision(lua_State* L) {
    Layer* self = Self<Layer>(L);
    Core::String path;
    // A path containing a NUL byte is rejected outright.
    if (!self || !ReadText(L, 2, path) || path.find('\0') != Core::String::npos) return 0;
    Core::String name = path;
    // The game's folder prefix is stripped for either separator. For example, with directory D,
    // "D/Resources/Layers Collisions/a.col" leaves "a.col", while a bare "a.col" stays as it is.
    // The strict size comparison means the folder alone is not reduced to an empty name.
    for (const char* separator : {"\\", "/"}) {
        const Core::String folder =
            Game::GetDirectory() + separator + "Resources" + separator + "Layers Collisions" + separator;
        if (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0)
            name = Core::String(path.substr(folder.size()));
    }
    // Only a non-empty name that passes IsPlainName goes on, and the path is rebuilt with
    // backslashes under the game directory, so the layer is only given a file inside that folder.
    if (name.empty() || !Records::IsPlainName(name)) return 0;
    return PushFlag(L, self->ReadInformation_StaticCollision(Game::GetDirectory() +
                                                             "\\Resources\\Layers Collisions\\" + name));
}

// (origin, width, height): the collision grid, cells of 100.
int SetCollisionProperties(lua_State* L) {
    Layer* self = Self<Layer>(L);
    Math::Point2D origin;
    std::int32_t width = 0, height = 0;
    // Negative grid sizes are rejected, and the cell size passed is always 100.
    if (self && ReadPoint(L, 2, origin, false) && ReadInt(L, 3, width) && ReadInt(L, 4, height) && width >= 0 &&
        height >= 0)
        self->SetCollisionProperties(origin, width, height, 100);
    return 0;
}

// The collision engine's layer that holds this layer's static shapes.
int GetLayerCollision(lua_State* L) {
    Layer* self = Self<Layer>(L);
    // The layer's collision number is looked up in the current collision engine; no value is
    // returned when the layer, the engine or the lookup result is missing.
    Collision2D::CollisionEngine* engine = Game::CurrentCollisionEngine();
    Collision2D::CollisionLayer* layer = self && engine ? engine->GetLayer(self->GetLayerCollision()) : nullptr;
    return layer ? PushObject(L, layer) : 0;
}

int GetGameObjects(lua_State* L) {
    Layer* self = Self<Layer>(L);
    if (!self) return 0;
    // The layer fills a local list, which is then pushed as one list value.
    Layer::ObjectList objects;
    self->GetGameObjects(objects);
    return PushObjectList(L, objects);
}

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
    {"GetLayerCollision", &GetLayerCollision},
    {"AddGameObject", &AddGameObject},
    {"AddNetworkGameObject", &AddNetworkGameObject},
    {"RemoveGameObject", &RemoveGameObject},
    {"AddCollisionData", &AddCollisionData},
    {"ReadInformation_StaticCollision", &ReadInformation_StaticCollision},
    {"SetCollisionProperties", &SetCollisionProperties},
    // The number of the collision layer: what "AddCollision" takes.
    {"GetCollisionId", &GetNumberOf<Layer, &Layer::GetLayerCollision>},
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

// Registers the table under the name "Layer".
const Script::ScriptClassRecord kRecord("Layer", kMethods);

}  // namespace

}  // namespace Kivo::ScriptBinding
