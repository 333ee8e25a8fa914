// The "DynamicObject" script table: set-up (actor, frame, collision kinds,
// whom the object collides with), the pose, and reads of its rectangles and
// shapes.
//
// Points are tables with X and Y (or two numbers), angles degrees, Z values
// 0 to 255, animation and frame indices from 0; rectangles are KivRect
// objects or tables with top, left, right and bottom. A call missing an
// argument, or given one of the wrong kind, out of range or not finite, does
// nothing and answers nothing. Rectangles and world shapes come back as
// copies the script owns; the frame's shape objects as themselves (they
// belong to the collision actor).

#include "Collision_Actor.h"
#include "Collision_DynamicObject.h"
#include "Collision_ScriptTableSupport.h"
#include "Script_Binding.h"

#include <lua.hpp>

namespace Collision2D {

namespace {

using namespace Script::Binding;
using namespace ScriptSupport;

// Positions are stored less the offset: both the given point and the stored
// one must be finite.
template <bool (DynamicObject::*Set)(const Math::Point2D&)>
int SetPose(lua_State* L) {
    DynamicObject* self = Self<DynamicObject>(L);
    Math::Point2D point;
    if (!self || !ReadPoint(L, 2, point)) return 0;
    const Math::Point2D& offset = self->GetOffset();
    if (IsFinite(point - Math::Vector2D(offset.x, offset.y))) (self->*Set)(point);
    return 0;
}

template <bool (DynamicObject::*Set)(float)>
int SetAngle(lua_State* L) {
    DynamicObject* self = Self<DynamicObject>(L);
    float degrees = 0.0f;
    if (self && ReadNumber(L, 2, degrees)) (self->*Set)(degrees);
    return 0;
}

// An index that may be missing (then 0) when `optional` allows it.
bool ReadActorIndex(lua_State* L, int index, bool optional, std::int32_t& value) {
    value = 0;
    return (optional && lua_isnoneornil(L, index)) || ReadIndex(L, index, value);
}

// "AddCollisionData" (missing indices are 0) and "SetCollisionActor".
template <bool OptionalIndices>
int UseActor(lua_State* L) {
    DynamicObject* self = Self<DynamicObject>(L);
    auto* actor = Script::GetObject<CollisionActor>(L, 2);
    std::int32_t animation = 0, frame = 0;
    if (self && actor && ReadActorIndex(L, 3, OptionalIndices, animation) &&
        ReadActorIndex(L, 4, OptionalIndices, frame))
        self->SetCollisionActor(actor, animation, frame);
    return 0;
}

// Sets the current frame's rectangle, which every object using the actor
// shares; a missing flip flag counts as true.
int SetBoundingRectangle(lua_State* L) {
    DynamicObject* self = Self<DynamicObject>(L);
    KivRect rectangle;
    bool flip = true;
    if (!self || !self->GetCurrentFrame() || !ReadRectangle(L, 2, rectangle)) return 0;
    if (!lua_isnoneornil(L, 3) && !ReadFlag(L, 3, flip)) return 0;
    self->GetCurrentFrame()->SetBoundingRectangle(rectangle, flip);
    return 0;
}

int SetCollisionType(lua_State* L) {
    DynamicObject* self = Self<DynamicObject>(L);
    bool flag = false;
    if (self && ReadFlag(L, 2, flag)) self->SetCollisionType(flag ? 1 : 0);
    return 0;
}

int SetCanCollid(lua_State* L) {
    DynamicObject* self = Self<DynamicObject>(L);
    std::uint8_t z = 0;
    bool flag = false;
    if (self && ReadZ(L, 2, z) && ReadFlag(L, 3, flag)) self->SetCanCollid(z, flag);
    return 0;
}

int GetCanCollid(lua_State* L) {
    DynamicObject* self = Self<DynamicObject>(L);
    std::uint8_t z = 0;
    return self && ReadZ(L, 2, z) ? PushFlag(L, self->GetCanCollid(z)) : 0;
}

int SetCurrentCollisionFrame(lua_State* L) {
    DynamicObject* self = Self<DynamicObject>(L);
    std::int32_t animation = 0, frame = 0;
    bool horizontal = false, vertical = false;
    if (self && ReadIndex(L, 2, animation) && ReadIndex(L, 3, frame) && ReadFlag(L, 4, horizontal) &&
        ReadFlag(L, 5, vertical))
        self->SetCurrentCollisionFrame(animation, frame, horizontal, vertical);
    return 0;
}

int SetCollisionThickness(lua_State* L) {
    DynamicObject* self = Self<DynamicObject>(L);
    float thickness = 0.0f;
    if (self && ReadNumber(L, 2, thickness)) self->SetCollisionThickness(thickness);
    return 0;
}

int GetCurrentHotSpot(lua_State* L) {
    DynamicObject* self = Self<DynamicObject>(L);
    std::int32_t index = 0;
    return self && Script::Binding::ReadInt(L, 2, index) ? PushPoint(L, self->GetCurrentHotSpot(index)) : 0;
}

template <typename R, R (DynamicObject::*Get)() const>
int Rectangle(lua_State* L) {
    DynamicObject* self = Self<DynamicObject>(L);
    return self ? PushOwnedCopy(L, KivRect((self->*Get)())) : 0;
}

template <int (*Push)(lua_State*, const DynamicObject&)>
int List(lua_State* L) {
    DynamicObject* self = Self<DynamicObject>(L);
    return self ? Push(L, *self) : 0;
}

const Script::Method kDynamicObjectMethods[] = {
    {"SetZCollision", &SetChecked<DynamicObject, std::uint8_t, &ReadZ, &DynamicObject::SetZCollision>},
    {"SetPosition", &SetPose<&DynamicObject::SetPosition>},
    {"SetOldPosition", &SetPose<&DynamicObject::SetOldPosition>},
    {"SetOrientation", &SetAngle<&DynamicObject::SetOrientation>},
    {"SetOldOrientation", &SetAngle<&DynamicObject::SetOldOrientation>},
    {"SetUpdateOnIdle", &SetFlagOf<DynamicObject, &DynamicObject::SetUpdateOnIdle>},
    {"AddCollisionData", &UseActor<true>},
    {"SetBoundingRectangle", &SetBoundingRectangle},
    {"SetCollisionType", &SetCollisionType},
    {"SetCanCollid", &SetCanCollid},
    {"SetCollisionActor", &UseActor<false>},
    {"SetCurrentCollisionFrame", &SetCurrentCollisionFrame},
    {"SetCollisionThickness", &SetCollisionThickness},
    {"SetBoundingRectangleCheckingTileMap", &SetFlagOf<DynamicObject, &DynamicObject::SetBoundingRectangleCheckingTileMap>},
    {"GetCurrentHotSpot", &GetCurrentHotSpot},
    {"GetBoundingRectangle", &Rectangle<const KivRect&, &DynamicObject::GetBoundingRectangle>},
    {"GetBoundingRectangleCheckingTileMap", &GetFlagOf<DynamicObject, &DynamicObject::GetBoundingRectangleCheckingTileMap>},
    {"GetCanCollid", &GetCanCollid},
    {"GetCircles", &List<&PushFrameCircles>},
    {"GetCurrentBoundingRectangle", &Rectangle<KivRect, &DynamicObject::GetCurrentBoundingRectangle>},
    {"GetCurrentCircles", &List<&PushCurrentCircles>},
    {"GetCurrentHotSpots", &List<&PushCurrentHotSpots>},
    {"GetCurrentLineSegments", &List<&PushCurrentLineSegments>},
    {"GetHotSpots", &List<&PushFrameHotSpots>},
    {"GetLineSegments", &List<&PushFrameLineSegments>},
    {nullptr, nullptr},
};

const Script::ScriptClassRecord kRecord("DynamicObject", kDynamicObjectMethods);

}  // namespace

}  // namespace Collision2D
