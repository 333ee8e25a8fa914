/*
 * Turns script arguments into engine values and builds list tables of a layer's static shapes and
 * a dynamic object's current-frame shapes. ReadWhole backs the id, Z, user id and index readers.
 * PushList builds a table keyed 1..n from a per-entry callback. PushStatics, PushFrameShapes and
 * PushWorldEntries feed it, and each pusher returns 1 with the table pushed or 0 with nothing
 * pushed.
 */
#include "Collision_ScriptTableSupport.h"

#include "Collision_DynamicObject.h"
#include "Collision_Engine.h"
#include "Collision_Layer.h"
#include "Collision_Shapes.h"
#include "Script_Binding.h"

#include <lua.hpp>

#include <algorithm>

namespace Collision2D::ScriptSupport {

using namespace Script::Binding;

namespace {

// Room for a list under construction plus what one element's push needs.
constexpr int kListRoom = 12;

// A number in [lo, hi] truncated toward zero, as T.
template <typename T>
bool ReadWhole(lua_State* L, int index, double lo, double hi, T& value) {
    // The type check rejects numeric strings, which lua_tonumber would otherwise convert.
    if (lua_type(L, index) != LUA_TNUMBER) return false;
    const lua_Number n = lua_tonumber(L, index);
    // Fractions below hi + 1 pass and are truncated: for ReadZ, 255.7 gives 255, while 256 fails.
    if (!(n >= lo && n < hi + 1.0)) return false;  // NaN fails too
    // Going through int64 keeps negative inputs defined for unsigned T: -1.0 becomes int64 -1,
    // then uint32 4294967295.
    value = static_cast<T>(static_cast<std::int64_t>(n));
    return true;
}

// A table of what `push` pushes for each of `count` entries (`push` returns
// false for an entry it skips), keyed 1..n.
template <typename Push>
int PushList(lua_State* L, std::size_t count, Push push) {
    // Room is checked before the table is made, so a failure leaves the stack untouched.
    if (!lua_checkstack(L, kListRoom)) return 0;
    // The preallocation is capped at 65536 slots; longer lists still grow the table as entries are
    // stored.
    lua_createtable(L, static_cast<int>(std::min<std::size_t>(count, 1u << 16)), 0);
    int key = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // The key advances only for pushed entries, so keys stay contiguous. If entry 1 of 0..2 is
        // skipped, entries 0 and 2 get keys 1 and 2.
        if (!push(i)) continue;
        // A push that returns true must leave exactly one value, which rawseti pops into the table
        // at -2.
        lua_rawseti(L, -2, ++key);
    }
    return 1;
}

template <typename Shape>
int PushStatics(lua_State* L, std::int32_t number, Shape* (CollisionLayer::*get)(std::int32_t) const,
                const CollisionLayer& layer) {
    // The getters are called with indices 1..number-1: number 4 asks for 1, 2 and 3, and number 0
    // or 1 gives an empty table.
    const std::size_t count = number > 1 ? static_cast<std::size_t>(number - 1) : 0;
    return PushList(L, count, [&](std::size_t i) {
        Shape* shape = (layer.*get)(static_cast<std::int32_t>(i + 1));
        if (!shape) return false;
        shape->PushToLua(L);
        return true;
    });
}

template <typename Shape>
int PushFrameShapes(lua_State* L, const PoolVector<Shape*>& shapes) {
    return PushList(L, shapes.size(), [&](std::size_t i) {
        if (!shapes[i]) return false;
        shapes[i]->PushToLua(L);
        return true;
    });
}

// The first `count` entries of a world list, each pushed by `push`.
template <typename Shape, typename Push>
int PushWorldEntries(lua_State* L, const PoolVector<Shape>& list, std::int32_t count, Push push) {
    // The count is clamped to the list: -3 gives 0, and 10 with six entries gives 6.
    const std::size_t n = std::min(list.size(), static_cast<std::size_t>(std::max(count, 0)));
    return PushList(L, n, [&](std::size_t i) {
        push(L, list[i]);
        return true;
    });
}

// World shapes as copies the script owns.
template <typename Shape>
int PushWorldCopies(lua_State* L, const PoolVector<Shape>& list, std::int32_t count) {
    return PushWorldEntries(L, list, count, [](lua_State* state, const Shape& shape) { PushOwnedCopy(state, shape); });
}

}  // namespace

bool ReadId(lua_State* L, int index, CollisionObjectId& id) { return ReadWhole(L, index, 0.0, 4294967295.0, id); }

bool ReadZ(lua_State* L, int index, std::uint8_t& z) { return ReadWhole(L, index, 0.0, 255.0, z); }

// Kept as the 32 bits of the value: -1 and 4294967295 are the same id.
bool ReadUserId(lua_State* L, int index, std::int32_t& userId) {
    std::uint32_t bits = 0;
    // The user id is read as its unsigned bits and then reinterpreted, so -1.0 becomes 4294967295
    // and then int32 -1.
    if (!ReadWhole(L, index, -2147483648.0, 4294967295.0, bits)) return false;
    userId = static_cast<std::int32_t>(bits);
    return true;
}

bool ReadIndex(lua_State* L, int index, std::int32_t& value) { return ReadWhole(L, index, 0.0, 2147483647.0, value); }

bool ReadRectangle(lua_State* L, int index, KivRect& rectangle) {
    if (const KivRect* given = Script::GetObject<KivRect>(L, index)) {
        if (!IsFinite(*given)) return false;
        rectangle = *given;
        return true;
    }
    // The two slots cover the field value that lua_getfield pushes.
    if (!lua_istable(L, index) || !lua_checkstack(L, 2)) return false;
    static const char* const kSides[4] = {"top", "left", "right", "bottom"};
    float sides[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        lua_getfield(L, index, kSides[i]);
        const bool ok = ReadNumber(L, -1, sides[i]);
        // The value is popped before the check, so an early return leaves the stack balanced.
        lua_pop(L, 1);
        if (!ok) return false;
    }
    // The argument order top, left, right, bottom matches kSides.
    rectangle = KivRect(sides[0], sides[1], sides[2], sides[3]);
    return true;
}

DynamicObject* FindDynamicObject(const CollisionEngine& engine, CollisionObjectId id) {
    MainCollisionObject* object = engine.GetObject(id);
    // The static_cast relies on the kTypeDynamic tag checked first.
    return object && object->GetType() == kTypeDynamic ? static_cast<DynamicObject*>(object) : nullptr;
}

int PushStaticCircles(lua_State* L, const CollisionLayer& layer) {
    return PushStatics(L, layer.GetCirclesNumber(), &CollisionLayer::GetStaticCircle, layer);
}

int PushStaticLineSegments(lua_State* L, const CollisionLayer& layer) {
    return PushStatics(L, layer.GetLineSegmentsNumber(), &CollisionLayer::GetStaticLineSegment, layer);
}

int PushFrameLineSegments(lua_State* L, const DynamicObject& object) {
    const CollisionFrame* frame = object.GetCurrentFrame();
    return frame ? PushFrameShapes(L, frame->lineSegments) : 0;
}

int PushFrameCircles(lua_State* L, const DynamicObject& object) {
    const CollisionFrame* frame = object.GetCurrentFrame();
    return frame ? PushFrameShapes(L, frame->circles) : 0;
}

int PushFrameHotSpots(lua_State* L, const DynamicObject& object) {
    const CollisionFrame* frame = object.GetCurrentFrame();
    return frame ? PushFrameShapes(L, frame->hotSpots) : 0;
}

int PushCurrentLineSegments(lua_State* L, const DynamicObject& object) {
    // The frame is checked first, so an object without a current frame pushes nothing rather than
    // an empty table.
    if (!object.GetCurrentFrame()) return 0;
    return PushWorldCopies(L, object.GetCurrentLineSegments(), object.GetFrameLineSegmentCount());
}

int PushCurrentCircles(lua_State* L, const DynamicObject& object) {
    if (!object.GetCurrentFrame()) return 0;
    return PushWorldCopies(L, object.GetCurrentCircles(), object.GetFrameCircleCount());
}

int PushCurrentHotSpots(lua_State* L, const DynamicObject& object) {
    if (!object.GetCurrentFrame()) return 0;
    // Hot spots are plain points pushed with PushPoint, not owned shape copies.
    return PushWorldEntries(L, object.GetCurrentHotSpots(), object.GetFrameHotSpotCount(),
                            [](lua_State* state, const Math::Point2D& point) { PushPoint(state, point); });
}

}  // namespace Collision2D::ScriptSupport
