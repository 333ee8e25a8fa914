#pragma once
// What the collision engine's script tables share: readers of the engine's
// argument kinds (identifiers, Z values, user ids, indices, rectangles),
// checked so that no value a script passes is one the engine would refuse,
// and the pushers of the lists the tables answer (static shapes of a layer,
// the shapes of a dynamic object's current frame and their world copies).
//
// Lists are tables keyed 1..n with empty entries skipped; they are pushed
// with room checked first and leave nothing else on the stack. Shapes the
// engine keeps in its own lists (world copies, rectangles) reach scripts as
// copies the script owns, never as pointers into the engine's storage.

#include <cstdint>

#include "Collision_Common.h"
#include "Collision_KivRect.h"
#include "Math_Circle2D.h"
#include "Math_LineSegment2D.h"
#include "Script_Binding.h"

namespace Collision2D {

class CollisionEngine;
class CollisionLayer;
class DynamicObject;

namespace ScriptSupport {

// An identifier: a number from 0 to 4294967295, truncated.
bool ReadId(lua_State* L, int index, CollisionObjectId& id);
// A Z collision value: 0 to 255.
bool ReadZ(lua_State* L, int index, std::uint8_t& z);
// A user id: any number a signed or an unsigned 32-bit integer holds,
// truncated and kept as its 32 bits.
bool ReadUserId(lua_State* L, int index, std::int32_t& userId);
// An animation, frame or layer index: 0 to 2147483647.
bool ReadIndex(lua_State* L, int index, std::int32_t& value);
// A rectangle of finite sides: a KivRect object, or a table with the number
// fields top, left, right and bottom.
bool ReadRectangle(lua_State* L, int index, KivRect& rectangle);

// Shapes a collision object may hold (see IsUsableCircle and
// IsUsableLineSegment).
inline bool IsUsableShape(const Math::Circle2D& circle) { return IsUsableCircle(circle); }
inline bool IsUsableShape(const Math::LineSegment2D& segment) { return IsUsableLineSegment(segment); }

// A setter of one value read by `Read` (nothing when it fails).
template <typename S, typename V, bool (*Read)(lua_State*, int, V&), void (S::*Set)(V)>
int SetChecked(lua_State* L) {
    S* self = Script::Binding::Self<S>(L);
    V value{};
    if (self && Read(L, 2, value)) (self->*Set)(value);
    return 0;
}

// The object a dynamic-object identifier names, or null.
DynamicObject* FindDynamicObject(const CollisionEngine& engine, CollisionObjectId id);

// The layer's static shapes, in index order.
int PushStaticCircles(lua_State* L, const CollisionLayer& layer);
int PushStaticLineSegments(lua_State* L, const CollisionLayer& layer);

// The shapes of the object's current frame (the frame's own shape objects)
// and their world copies at the current pose; nothing (0) without a current
// frame. Only the entries of the current frame are listed.
int PushFrameLineSegments(lua_State* L, const DynamicObject& object);
int PushFrameCircles(lua_State* L, const DynamicObject& object);
int PushFrameHotSpots(lua_State* L, const DynamicObject& object);
int PushCurrentLineSegments(lua_State* L, const DynamicObject& object);
int PushCurrentCircles(lua_State* L, const DynamicObject& object);
int PushCurrentHotSpots(lua_State* L, const DynamicObject& object);

}  // namespace ScriptSupport

}  // namespace Collision2D
