// The script tables of collision actors: "CollisionFrame" (shapes and the
// bounding rectangle), "CollisionAnimation" and "CollisionActor" (their
// lists).
//
// Nothing a script passes reaches a frame unchecked: points and radii must be
// finite, circles have a radius above zero, segments two distinct end points,
// rectangles are finite with left <= right and bottom <= top, and no frame
// list grows beyond what a saved dynamic object can name. A frame or an
// animation joins a list only while no list holds it, since the actor tree
// that lists it deletes it.

#include "Collision_Actor.h"
#include "Collision_DynamicObject.h"
#include "Collision_ScriptTableSupport.h"
#include "Script_Binding.h"

#include <lua.hpp>

namespace Collision2D {

namespace {

using namespace Script::Binding;
using Script::Binding::ReadInt;  // not the file reader of Collision_Common.h

template <typename List>
bool HasRoom(const List& list) {
    return list.size() < static_cast<std::size_t>(DynamicObject::kMaxLocalEntries);
}

// (point, flip): a hot spot; (point, point, userId, flip): a line segment;
// (point, radius, userId, flip): a circle. The flip is the truth of the last
// argument; any other argument count does nothing.
int AddCollisionData(lua_State* L) {
    CollisionFrame* self = Self<CollisionFrame>(L);
    if (!self) return 0;
    const int count = lua_gettop(L) - 1;
    const bool flip = lua_toboolean(L, count + 1) != 0;
    Math::Point2D a;
    if ((count != 2 && count != 4) || !ReadPoint(L, 2, a, false)) return 0;
    if (count == 2) {
        if (HasRoom(self->hotSpots)) self->AddHotSpot(a, flip);
        return 0;
    }
    std::int32_t userId = 0;
    if (!ScriptSupport::ReadUserId(L, 4, userId)) return 0;
    if (lua_istable(L, 3)) {
        Math::Point2D b;
        if (ReadPoint(L, 3, b, false) && IsUsableLineSegment(Math::LineSegment2D(a, b)) && HasRoom(self->lineSegments))
            self->AddLineSegment(a, b, userId, flip);
        return 0;
    }
    float radius = 0.0f;
    if (ReadNumber(L, 3, radius) && IsUsableCircle(Math::Circle2D(a, radius)) && HasRoom(self->circles))
        self->AddCircle(a, radius, userId, flip);
    return 0;
}

// (rectangle [, flip]): flip is true when only the rectangle is given.
int SetBoundingRectangle(lua_State* L) {
    CollisionFrame* self = Self<CollisionFrame>(L);
    const KivRect* rectangle = Script::GetObject<KivRect>(L, 2);
    const int count = lua_gettop(L) - 1;
    if (!self || !rectangle || count > 2 || !IsWellFormed(*rectangle)) return 0;
    self->SetBoundingRectangle(KivRect(*rectangle), count == 1 || lua_toboolean(L, 3) != 0);
    return 0;
}

int AddCollisionFrame(lua_State* L) {
    CollisionAnimation* self = Self<CollisionAnimation>(L);
    CollisionFrame* frame = Script::GetObject<CollisionFrame>(L, 2);
    if (self && frame && !frame->listed) self->AddCollisionFrame(frame);
    return 0;
}

int AddCollisionAnimation(lua_State* L) {
    CollisionActor* self = Self<CollisionActor>(L);
    CollisionAnimation* animation = Script::GetObject<CollisionAnimation>(L, 2);
    if (self && animation && !animation->listed) self->AddCollisionAnimation(animation);
    return 0;
}

const Script::Method kFrameMethods[] = {
    {"AddCollisionData", &AddCollisionData},
    {"SetBoundingRectangle", &SetBoundingRectangle},
    {nullptr, nullptr},
};

const Script::Method kAnimationMethods[] = {
    {"AddCollisionFrame", &AddCollisionFrame},
    {nullptr, nullptr},
};

const Script::Method kActorMethods[] = {
    {"AddCollisionAnimation", &AddCollisionAnimation},
    {nullptr, nullptr},
};

const Script::ScriptClassRecord kFrameRecord("CollisionFrame", kFrameMethods);
const Script::ScriptClassRecord kAnimationRecord("CollisionAnimation", kAnimationMethods);
const Script::ScriptClassRecord kActorRecord("CollisionActor", kActorMethods);

}  // namespace

}  // namespace Collision2D
