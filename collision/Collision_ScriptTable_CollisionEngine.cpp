// The "CollisionEngine" script table: the engine-wide interpolation bound,
// per-object settings by identifier, the static shapes of a layer, a dynamic
// object's shapes and the bounding rectangles of objects.
//
// Identifiers are numbers (0 to 4294967295), layers indices from 0. A call
// missing an argument, or given one of the wrong kind or out of range, does
// nothing and answers nothing; a well-formed identifier that names no object
// of the kind a method asks for answers that method's default (false, 0) or
// nothing where the method answers an object's data.

#include "Collision_DynamicObject.h"
#include "Collision_Engine.h"
#include "Collision_ScriptTableSupport.h"
#include "Script_Binding.h"

#include <lua.hpp>

namespace Collision2D {

namespace {

using namespace Script::Binding;
using namespace ScriptSupport;

int SetMaximumInterpolationValue(lua_State* L) {
    std::int32_t n = 0;
    // Beyond the cap a saved world could not be read back.
    if (Self<CollisionEngine>(L) && Script::Binding::ReadInt(L, 2, n) && n >= 2 && n <= kMaxInterpolationCap)
        MaximumInterpolationValue = n;
    return 0;
}

int GetMaximumInterpolationValue(lua_State* L) {
    return Self<CollisionEngine>(L) ? PushNumber(L, MaximumInterpolationValue) : 0;
}

int ObjectInCollision(lua_State* L) {
    CollisionEngine* self = Self<CollisionEngine>(L);
    CollisionObjectId id = 0;
    return self && ReadId(L, 2, id) ? PushFlag(L, self->ObjectInCollision(id)) : 0;
}

int SetObjectZCollision(lua_State* L) {
    CollisionEngine* self = Self<CollisionEngine>(L);
    CollisionObjectId id = 0;
    std::uint8_t z = 0;
    if (!self || !ReadId(L, 2, id) || !ReadZ(L, 3, z)) return 0;
    return PushNumber(L, self->SetObjectZCollision(id, z));
}

// Bits 16-23 of the identifier: the Z the object had when the id was made.
int GetObjectZCollision(lua_State* L) {
    CollisionObjectId id = 0;
    if (!Self<CollisionEngine>(L) || !ReadId(L, 2, id)) return 0;
    return PushNumber(L, UnpackCollisionObjectId(id).z);
}

// The dynamic object an identifier argument at index 2 names. `named` tells
// whether the arguments were well formed (then a null result means "no such
// object").
DynamicObject* DynamicArgument(lua_State* L, bool& named) {
    CollisionEngine* self = Self<CollisionEngine>(L);
    CollisionObjectId id = 0;
    named = self && ReadId(L, 2, id);
    return named ? FindDynamicObject(*self, id) : nullptr;
}

int SetDynamicObjectCanCollid(lua_State* L) {
    bool named = false;
    DynamicObject* object = DynamicArgument(L, named);
    std::uint8_t z = 0;
    bool flag = false;
    if (object && ReadZ(L, 3, z) && ReadFlag(L, 4, flag)) object->SetCanCollid(z, flag);
    return 0;
}

int GetDynamicObjectCanCollid(lua_State* L) {
    bool named = false;
    DynamicObject* object = DynamicArgument(L, named);
    std::uint8_t z = 0;
    if (!named || !ReadZ(L, 3, z)) return 0;
    return PushFlag(L, object && object->GetCanCollid(z));
}

int SetDynamicObjectCollisionType(lua_State* L) {
    bool named = false;
    DynamicObject* object = DynamicArgument(L, named);
    bool flag = false;
    if (object && ReadFlag(L, 3, flag)) object->SetCollisionType(flag ? 1 : 0);
    return 0;
}

int GetDynamicObjectCollisionType(lua_State* L) {
    bool named = false;
    DynamicObject* object = DynamicArgument(L, named);
    return named ? PushFlag(L, object && object->GetCollisionType() != 0) : 0;
}

// A missing flag means false.
int SetDynamicObjectUpdateOnIdle(lua_State* L) {
    bool named = false;
    DynamicObject* object = DynamicArgument(L, named);
    bool flag = false;
    if (object && (lua_isnoneornil(L, 3) || ReadFlag(L, 3, flag))) object->SetUpdateOnIdle(flag);
    return 0;
}

int GetDynamicObjectUpdateOnIdle(lua_State* L) {
    bool named = false;
    DynamicObject* object = DynamicArgument(L, named);
    return named ? PushFlag(L, object && object->GetUpdateOnIdle()) : 0;
}

int SetDynamicObjectCollisionThickness(lua_State* L) {
    bool named = false;
    DynamicObject* object = DynamicArgument(L, named);
    float thickness = 0.0f;
    if (object && ReadNumber(L, 3, thickness)) object->SetCollisionThickness(thickness);
    return 0;
}

int GetDynamicObjectCollisionThickness(lua_State* L) {
    bool named = false;
    DynamicObject* object = DynamicArgument(L, named);
    return named ? PushNumber(L, object ? object->GetCollisionThickness() : 0.0f) : 0;
}

int SetDynamicObjectBoundingRectangleCheckingTileMap(lua_State* L) {
    bool named = false;
    DynamicObject* object = DynamicArgument(L, named);
    bool flag = false;
    if (object && ReadFlag(L, 3, flag)) object->SetBoundingRectangleCheckingTileMap(flag);
    return 0;
}

int GetDynamicObjectBoundingRectangleCheckingTileMap(lua_State* L) {
    bool named = false;
    DynamicObject* object = DynamicArgument(L, named);
    return named ? PushFlag(L, object && object->GetBoundingRectangleCheckingTileMap()) : 0;
}

// The layer a layer-index argument names, or null.
CollisionLayer* LayerArgument(lua_State* L) {
    CollisionEngine* self = Self<CollisionEngine>(L);
    std::int32_t index = 0;
    return self && ReadIndex(L, 2, index) ? self->GetLayer(index) : nullptr;
}

template <int (*Push)(lua_State*, const CollisionLayer&)>
int LayerStatics(lua_State* L) {
    CollisionLayer* layer = LayerArgument(L);
    return layer ? Push(L, *layer) : 0;
}

template <std::int32_t (CollisionLayer::*Get)() const>
int LayerNumber(lua_State* L) {
    CollisionLayer* layer = LayerArgument(L);
    return layer ? PushNumber(L, (layer->*Get)()) : 0;
}

template <int (*Push)(lua_State*, const DynamicObject&)>
int DynamicObjectList(lua_State* L) {
    bool named = false;
    DynamicObject* object = DynamicArgument(L, named);
    return object ? Push(L, *object) : 0;
}

int SetObjectBoundingRectangle(lua_State* L) {
    CollisionEngine* self = Self<CollisionEngine>(L);
    CollisionObjectId id = 0;
    KivRect rectangle;
    if (self && ReadId(L, 2, id) && ReadRectangle(L, 3, rectangle)) self->SetObjectBoundingRectangle(id, rectangle);
    return 0;
}

// A copy the script owns, for identifiers of dynamic objects and tile maps.
template <KivRect (CollisionEngine::*Get)(CollisionObjectId) const>
int ObjectRectangle(lua_State* L) {
    CollisionEngine* self = Self<CollisionEngine>(L);
    CollisionObjectId id = 0;
    if (!self || !ReadId(L, 2, id)) return 0;
    const MainCollisionObject* object = self->GetObject(id);
    if (!object || (object->GetType() != kTypeDynamic && object->GetType() != kTypeTileMap)) return 0;
    return PushOwnedCopy(L, (self->*Get)(id));
}

const Script::Method kEngineMethods[] = {
    {"SetMaximumInterpolationValue", &SetMaximumInterpolationValue},
    {"GetMaximumInterpolationValue", &GetMaximumInterpolationValue},
    {"ObjectInCollision", &ObjectInCollision},
    {"SetObjectZCollision", &SetObjectZCollision},
    {"GetObjectZCollision", &GetObjectZCollision},
    {"SetDynamicObjectCanCollid", &SetDynamicObjectCanCollid},
    {"GetDynamicObjectCanCollid", &GetDynamicObjectCanCollid},
    {"SetDynamicObjectCollisionType", &SetDynamicObjectCollisionType},
    {"GetDynamicObjectCollisionType", &GetDynamicObjectCollisionType},
    {"SetDynamicObjectUpdateOnIdle", &SetDynamicObjectUpdateOnIdle},
    {"GetDynamicObjectUpdateOnIdle", &GetDynamicObjectUpdateOnIdle},
    {"SetDynamicObjectCollisionThickness", &SetDynamicObjectCollisionThickness},
    {"GetDynamicObjectCollisionThickness", &GetDynamicObjectCollisionThickness},
    {"SetDynamicObjectBoundingRectangleCheckingTileMap", &SetDynamicObjectBoundingRectangleCheckingTileMap},
    {"GetDynamicObjectBoundingRectangleCheckingTileMap", &GetDynamicObjectBoundingRectangleCheckingTileMap},
    {"GetStaticLineSegments", &LayerStatics<&PushStaticLineSegments>},
    {"GetStaticCircles", &LayerStatics<&PushStaticCircles>},
    {"GetStaticLineSegmentsNumber", &LayerNumber<&CollisionLayer::GetLineSegmentsNumber>},
    {"GetStaticCirclesNumber", &LayerNumber<&CollisionLayer::GetCirclesNumber>},
    {"GetDynamicObjectLineSegments", &DynamicObjectList<&PushFrameLineSegments>},
    {"GetDynamicObjectCircles", &DynamicObjectList<&PushFrameCircles>},
    {"GetDynamicObjectHotSpots", &DynamicObjectList<&PushFrameHotSpots>},
    {"GetCurrentDynamicObjectLineSegments", &DynamicObjectList<&PushCurrentLineSegments>},
    {"GetCurrentDynamicObjectCircles", &DynamicObjectList<&PushCurrentCircles>},
    {"GetCurrentDynamicObjectHotSpots", &DynamicObjectList<&PushCurrentHotSpots>},
    {"SetObjectBoundingRectangle", &SetObjectBoundingRectangle},
    {"GetObjectBoundingRectangle", &ObjectRectangle<&CollisionEngine::GetObjectBoundingRectangle>},
    {"GetCurrentObjectBoundingRectangle", &ObjectRectangle<&CollisionEngine::GetCurrentObjectBoundingRectangle>},
    {nullptr, nullptr},
};

const Script::ScriptClassRecord kRecord("CollisionEngine", kEngineMethods);

}  // namespace

}  // namespace Collision2D
