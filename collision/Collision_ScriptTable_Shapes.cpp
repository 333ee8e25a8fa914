// The script tables of the five shape classes: "StaticCollisionCircle",
// "StaticCollisionLineSegment", "DynamicCollisionCircle",
// "DynamicCollisionLineSegment" and "DynamicCollisionHotSpot".
//
// Ids and user ids come back as unsigned 32-bit numbers; a user id given may
// be any number a signed or unsigned 32-bit integer holds. Z values are 0 to
// 255. Geometry goes in as Circle2D or LineSegment2D objects whose value is
// copied into the held shape (a circle of no area, a segment of no length or
// a value that is not finite is refused) and comes out as copies the script
// owns: a script never holds the engine's own geometry. Properties: "circle"
// and "lineSegment" of the static shapes, "circleNoFlip" .. "circleVFlip"
// and "lineSegmentNoFlip" .. "lineSegmentVFlip" of the dynamic ones (read a
// copy, assign a value). Hot spots are point tables.

#include "Collision_ScriptTableSupport.h"
#include "Collision_Shapes.h"
#include "Script_Binding.h"
#include "Script_Values.h"

#include <lua.hpp>

namespace Collision2D {

namespace {

using namespace Script::Binding;
using namespace ScriptSupport;

template <typename S>
constexpr auto SetZ = &SetChecked<S, std::uint8_t, &ReadZ, &S::SetZCollision>;
template <typename S>
constexpr auto SetUserId = &SetChecked<S, std::int32_t, &ReadUserId, &S::SetUserId>;

template <typename S, std::int32_t (S::*Get)() const>
int GetUnsigned(lua_State* L) {
    S* self = Self<S>(L);
    return self ? PushNumber(L, static_cast<std::uint32_t>((self->*Get)())) : 0;
}

// ---- static shapes

template <typename G>
int PushGeometryCopy(lua_State* L, const G* geometry) {
    return geometry ? PushOwnedCopy(L, *geometry) : 0;
}

template <typename S, typename G, bool (S::*Set)(const G&)>
void SetGeometryFrom(lua_State* L, S& shape, int index) {
    const G* value = Script::GetObject<G>(L, index);
    if (value && IsUsableShape(*value)) (shape.*Set)(*value);
}

template <typename S, typename G, G* (S::*Get)() const>
int GetGeometry(lua_State* L) {
    S* self = Self<S>(L);
    return self ? PushGeometryCopy(L, (self->*Get)()) : 0;
}

template <typename S, typename G, bool (S::*Set)(const G&)>
int SetGeometry(lua_State* L) {
    if (S* self = Self<S>(L)) SetGeometryFrom<S, G, Set>(L, *self, 2);
    return 0;
}

// The "circle" and "lineSegment" properties: the field is the shape itself.
template <typename S>
void* LocateShape(Core::Scriptable* object) {
    return dynamic_cast<S*>(object);
}

template <typename S, typename G, G* (S::*Get)() const>
int GetGeometryProperty(lua_State* L, void* field) {
    return PushGeometryCopy(L, (static_cast<S*>(field)->*Get)());
}

template <typename S, typename G, bool (S::*Set)(const G&)>
int SetGeometryProperty(lua_State* L, void* field) {
    SetGeometryFrom<S, G, Set>(L, *static_cast<S*>(field), 3);
    return 0;
}

using Math::Circle2D;
using Math::LineSegment2D;

// One static shape class's methods and property.
template <typename S, typename G, G* (S::*Get)() const, bool (S::*Set)(const G&)>
struct StaticShapeTable {
    StaticShapeTable(const char* setName, const char* getName, const char* property)
        : methods{{"SetZCollision", SetZ<S>},
                  {setName, &SetGeometry<S, G, Set>},
                  {getName, &GetGeometry<S, G, Get>},
                  {"GetId", &GetUnsigned<S, &S::GetId>},
                  {"SetUserId", SetUserId<S>},
                  {"GetUserId", &GetUnsigned<S, &S::GetUserId>},
                  {"GetZ_Collision", &GetNumberOf<S, &S::GetZ_Collision>},
                  {nullptr, nullptr}},
          properties{{property, &SetGeometryProperty<S, G, Set>, &GetGeometryProperty<S, G, Get>, &LocateShape<S>},
                     {nullptr, nullptr, nullptr, nullptr}} {}

    Script::Method methods[8];
    Script::Property properties[2];
};

const StaticShapeTable<StaticCollisionCircle, Circle2D, &StaticCollisionCircle::GetCircle,
                       &StaticCollisionCircle::SetCircle>
    kStaticCircle("SetCircle", "GetCircle", "circle");
const StaticShapeTable<StaticCollisionLineSegment, LineSegment2D, &StaticCollisionLineSegment::GetLineSegment,
                       &StaticCollisionLineSegment::SetLineSegment>
    kStaticLineSegment("SetLineSegment", "GetLineSegment", "lineSegment");

// ---- dynamic shapes: one property per flip variant

template <typename D, typename G, G (D::*Variants)[4], int Flip>
void* LocateVariant(Core::Scriptable* object) {
    D* shape = dynamic_cast<D*>(object);
    return shape ? &(shape->*Variants)[Flip] : nullptr;
}

template <typename G>
int GetVariant(lua_State* L, void* field) {
    return PushOwnedCopy(L, *static_cast<G*>(field));
}

template <typename G>
int SetVariant(lua_State* L, void* field) {
    const G* value = Script::GetObject<G>(L, 3);
    if (value && IsUsableShape(*value)) *static_cast<G*>(field) = *value;
    return 0;
}

template <typename D, typename G, G (D::*Variants)[4], int Flip>
constexpr Script::Property VariantProperty(const char* name) {
    return {name, &SetVariant<G>, &GetVariant<G>, &LocateVariant<D, G, Variants, Flip>};
}

// One dynamic shape class's methods and variant properties (named in the
// order NoFlip, HVFlip, HFlip, VFlip).
template <typename D, typename G, G (D::*Variants)[4]>
struct DynamicShapeTable {
    DynamicShapeTable(const char* noFlip, const char* hvFlip, const char* hFlip, const char* vFlip)
        : methods{{"SetUserId", SetUserId<D>}, {"GetUserId", &GetUnsigned<D, &D::GetUserId>}, {nullptr, nullptr}},
          properties{VariantProperty<D, G, Variants, kNoFlip>(noFlip), VariantProperty<D, G, Variants, kHVFlip>(hvFlip),
                     VariantProperty<D, G, Variants, kHFlip>(hFlip), VariantProperty<D, G, Variants, kVFlip>(vFlip),
                     {nullptr, nullptr, nullptr, nullptr}} {}

    Script::Method methods[3];
    Script::Property properties[5];
};

const DynamicShapeTable<DynamicCollisionCircle, Circle2D, &DynamicCollisionCircle::circles> kDynamicCircle(
    "circleNoFlip", "circleHVFlip", "circleHFlip", "circleVFlip");
const DynamicShapeTable<DynamicCollisionLineSegment, LineSegment2D, &DynamicCollisionLineSegment::lineSegments>
    kDynamicLineSegment("lineSegmentNoFlip", "lineSegmentHVFlip", "lineSegmentHFlip", "lineSegmentVFlip");

// ---- hot spots

template <int Flip>
int GetHotSpot(lua_State* L) {
    DynamicCollisionHotSpot* self = Self<DynamicCollisionHotSpot>(L);
    return self ? PushPoint(L, self->hotSpots[Flip]) : 0;
}

template <int Flip>
int SetHotSpot(lua_State* L) {
    DynamicCollisionHotSpot* self = Self<DynamicCollisionHotSpot>(L);
    Math::Point2D point;
    if (self && ReadPoint(L, 2, point)) self->hotSpots[Flip] = point;
    return 0;
}

const Script::Method kHotSpotMethods[] = {
    {"GetHotSpotNoFlip", &GetHotSpot<kNoFlip>},
    {"GetHotSpotHVFlip", &GetHotSpot<kHVFlip>},
    {"GetHotSpotHFlip", &GetHotSpot<kHFlip>},
    {"GetHotSpotVFlip", &GetHotSpot<kVFlip>},
    {"SetHotSpotNoFlip", &SetHotSpot<kNoFlip>},
    {"SetHotSpotHVFlip", &SetHotSpot<kHVFlip>},
    {"SetHotSpotHFlip", &SetHotSpot<kHFlip>},
    {"SetHotSpotVFlip", &SetHotSpot<kVFlip>},
    {nullptr, nullptr},
};

const Script::ScriptClassRecord kStaticCircleRecord("StaticCollisionCircle", kStaticCircle.methods,
                                                    kStaticCircle.properties);
const Script::ScriptClassRecord kStaticLineSegmentRecord("StaticCollisionLineSegment", kStaticLineSegment.methods,
                                                         kStaticLineSegment.properties);
const Script::ScriptClassRecord kDynamicCircleRecord("DynamicCollisionCircle", kDynamicCircle.methods,
                                                     kDynamicCircle.properties);
const Script::ScriptClassRecord kDynamicLineSegmentRecord("DynamicCollisionLineSegment", kDynamicLineSegment.methods,
                                                          kDynamicLineSegment.properties);
const Script::ScriptClassRecord kHotSpotRecord("DynamicCollisionHotSpot", kHotSpotMethods);

}  // namespace

}  // namespace Collision2D
