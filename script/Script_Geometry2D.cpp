// Script tables of the 2D shapes: LineSegment2D, Circle2D, Ray2D, Line2D.
//
// Every method takes its object at stack index 1 and its arguments after it;
// a shape argument must be a userdata of the matching class, points and
// vectors are tables. A classification or predicate without its argument
// returns nothing. Codes are integers, points come back as CreatePoint tables
// ((0, 0) where the operation wrote nothing) and overlap shapes as new script
// objects.

#include "Math_Circle2D.h"
#include "Math_Line2D.h"
#include "Math_LineSegment2D.h"
#include "Math_Ray2D.h"
#include "Script_Binding.h"
#include "Script_ClassTable.h"
#include "Script_Values.h"

#include <lua.hpp>

namespace {

using Math::Circle2D;
using Math::Line2D;
using Math::LineSegment2D;
using Math::Point2D;
using Math::Ray2D;
using Math::Vector2D;
using Script::GetObject;

// Unlike Script::Binding::PushPoint this returns nothing, so callers count the value themselves; a
// failed push becomes nil to keep that count right.
void PushPoint(lua_State* L, const Point2D& p) {
    if (!PushScriptPoint2D(L, p.x, p.y)) lua_pushnil(L);
}

// A shape made by a method belongs to the script (collected with it).
template <typename T>
void PushNewShape(lua_State* L, const T& value) {
    // PushOwnedCopy only compiles for trivially destructible shapes, because the storage is
    // collected without running a destructor.
    Script::Binding::PushOwnedCopy(L, value);
}

// Null when stack index 1 holds no engine object or one that is not a T, which every method below
// turns into zero results.
template <typename T>
T* Self(lua_State* L) {
    return GetObject<T>(L, 1);
}

// --- shared method shapes ----------------------------------------------------

template <typename T, const Point2D& (T::*Get)() const>
int GetPointMethod(lua_State* L) {
    // Returns zero results rather than nil when the object is missing or of another class.
    T* self = Self<T>(L);
    if (!self) return 0;
    PushPoint(L, (self->*Get)());
    return 1;
}

template <typename T, void (T::*Set)(const Point2D&)>
int SetPointMethod(lua_State* L) {
    // Passes whatever ReadScriptPoint2D makes of argument 2 straight to the setter; no result is
    // returned either way.
    T* self = Self<T>(L);
    if (!self) return 0;
    (self->*Set)(ReadScriptPoint2D(L, 2));
    return 0;
}

template <typename T>
int GetDirectionMethod(lua_State* L) {
    // Shared by Ray2D and Line2D; the direction goes out as a vector table, or nil when building
    // it fails.
    T* self = Self<T>(L);
    if (!self) return 0;
    const Vector2D& d = self->GetDirection();
    if (!PushScriptVector2D(L, d.x, d.y)) lua_pushnil(L);
    return 1;
}

template <typename T, bool (T::*Test)(const T&) const>
int PredicateMethod(lua_State* L) {
    // The argument must be of the same shape class; a missing or mismatched one gives zero
    // results, not false.
    T* self = Self<T>(L);
    T* other = GetObject<T>(L, 2);
    if (!self || !other) return 0;
    lua_pushboolean(L, (self->*Test)(*other) ? 1 : 0);
    return 1;
}

template <typename T>
int AngleBetweenMethod(lua_State* L) {
    // Pushes the shape's own AngleBetween result unchanged as a Lua number; a missing or
    // mismatched argument gives zero results.
    T* self = Self<T>(L);
    T* other = GetObject<T>(L, 2);
    if (!self || !other) return 0;
    lua_pushnumber(L, self->AngleBetween(*other));
    return 1;
}

template <typename T, typename Arg, int (T::*Classify)(const Arg&, Point2D&) const>
int CodePointMethod(lua_State* L) {
    // Results in order: the classifier's integer code, then the point it filled in.
    T* self = Self<T>(L);
    Arg* other = GetObject<Arg>(L, 2);
    if (!self || !other) return 0;
    Point2D point;
    lua_pushinteger(L, (self->*Classify)(*other, point));
    PushPoint(L, point);
    return 2;
}

template <typename T, typename Arg, int (T::*Classify)(const Arg&, Point2D&, Point2D&) const>
int CodeTwoPointsMethod(lua_State* L) {
    T* self = Self<T>(L);
    Arg* other = GetObject<Arg>(L, 2);
    if (!self || !other) return 0;
    Point2D first;
    Point2D second;
    lua_pushinteger(L, (self->*Classify)(*other, first, second));
    PushPoint(L, first);
    PushPoint(L, second);
    return 3;
}

template <typename T, typename Arg, int (T::*Classify)(const Arg&, Point2D&, LineSegment2D&) const>
int CodePointSegmentMethod(lua_State* L) {
    // The overlap segment is pushed as a new script-owned object on every call, even when the code
    // reports no overlap.
    T* self = Self<T>(L);
    Arg* other = GetObject<Arg>(L, 2);
    if (!self || !other) return 0;
    Point2D point;
    LineSegment2D overlap;
    lua_pushinteger(L, (self->*Classify)(*other, point, overlap));
    PushPoint(L, point);
    PushNewShape(L, overlap);
    return 3;
}

template <typename T>
int TangentMethod(lua_State* L) {
    // The argument must be a Circle2D whatever T is; the flag and the point are both returned.
    T* self = Self<T>(L);
    Circle2D* circle = GetObject<Circle2D>(L, 2);
    if (!self || !circle) return 0;
    Point2D point;
    lua_pushboolean(L, self->Tangent(*circle, point) ? 1 : 0);
    PushPoint(L, point);
    return 2;
}

// --- LineSegment2D -----------------------------------------------------------

// A segment, or its two end points as tables.
int SegmentClassifyToLineSegment(lua_State* L) {
    // Copies an engine LineSegment2D given as argument 2; otherwise two tables at 2 and 3 build a
    // temporary segment, as in seg:ClassifyToLineSegment({X = 0, Y = 0}, {X = 1, Y = 1}); anything
    // else gives zero results.
    LineSegment2D* self = Self<LineSegment2D>(L);
    if (!self) return 0;
    LineSegment2D other;
    if (LineSegment2D* given = GetObject<LineSegment2D>(L, 2)) {
        other = *given;
    } else if (lua_istable(L, 2) && lua_istable(L, 3)) {
        other = LineSegment2D(ReadScriptPoint2D(L, 2), ReadScriptPoint2D(L, 3));
    } else {
        return 0;
    }
    Point2D point;
    LineSegment2D overlap;
    lua_pushinteger(L, self->ClassifyToLineSegment(other, point, overlap));
    PushPoint(L, point);
    PushNewShape(L, overlap);
    return 3;
}

// RegisterClass stops at the null entry; names are what scripts call, so "Alligned" must keep its
// spelling.
const Script::Method kLineSegmentMethods[] = {
    {"GetPointA", &GetPointMethod<LineSegment2D, &LineSegment2D::GetPointA>},
    {"GetPointB", &GetPointMethod<LineSegment2D, &LineSegment2D::GetPointB>},
    {"SetPointA", &SetPointMethod<LineSegment2D, &LineSegment2D::SetPointA>},
    {"SetPointB", &SetPointMethod<LineSegment2D, &LineSegment2D::SetPointB>},
    {"ClassifyToLineSegment", &SegmentClassifyToLineSegment},
    {"Perpendicular", &PredicateMethod<LineSegment2D, &LineSegment2D::Perpendicular>},
    {"Parallel", &PredicateMethod<LineSegment2D, &LineSegment2D::Parallel>},
    {"Alligned", &PredicateMethod<LineSegment2D, &LineSegment2D::Alligned>},
    {"AngleBetween", &AngleBetweenMethod<LineSegment2D>},
    {"ClassifyToCircle", &CodeTwoPointsMethod<LineSegment2D, Circle2D, &LineSegment2D::ClassifyToCircle>},
    {"Tangent", &TangentMethod<LineSegment2D>},
    {"ClassifyToRay", &CodePointSegmentMethod<LineSegment2D, Ray2D, &LineSegment2D::ClassifyToRay>},
    {"ClassifyToLine", &CodePointMethod<LineSegment2D, Line2D, &LineSegment2D::ClassifyToLine>},
    {nullptr, nullptr},
};

// --- Circle2D ----------------------------------------------------------------

int CircleGetRadius(lua_State* L) {
    // The float radius is widened to a Lua number.
    Circle2D* self = Self<Circle2D>(L);
    if (!self) return 0;
    lua_pushnumber(L, self->GetRadius());
    return 1;
}

int CircleSetRadius(lua_State* L) {
    Circle2D* self = Self<Circle2D>(L);
    // lua_isnumber also accepts numeric strings such as "2.5", which lua_tonumber then converts.
    if (!self || !lua_isnumber(L, 2)) return 0;
    self->SetRadius(static_cast<float>(lua_tonumber(L, 2)));
    return 0;
}

// A circle, or a centre point and a radius.
int CircleClassifyToCircle(lua_State* L) {
    // A Circle2D at argument 2 is copied; otherwise a centre table at 2 and a radius at 3 build a
    // temporary circle, as in c:ClassifyToCircle({X = 1, Y = 2}, 3).
    Circle2D* self = Self<Circle2D>(L);
    if (!self) return 0;
    Circle2D other;
    if (Circle2D* given = GetObject<Circle2D>(L, 2)) {
        other = *given;
    } else if (lua_istable(L, 2) && lua_isnumber(L, 3)) {
        other = Circle2D(ReadScriptPoint2D(L, 2), static_cast<float>(lua_tonumber(L, 3)));
    } else {
        return 0;
    }
    Point2D first;
    Point2D second;
    lua_pushinteger(L, self->ClassifyToCircle(other, first, second));
    PushPoint(L, first);
    PushPoint(L, second);
    return 3;
}

const Script::Method kCircleMethods[] = {
    {"GetCenter", &GetPointMethod<Circle2D, &Circle2D::GetCenter>},
    {"SetCenter", &SetPointMethod<Circle2D, &Circle2D::SetCenter>},
    {"GetRadius", &CircleGetRadius},
    {"SetRadius", &CircleSetRadius},
    {"ClassifyToCircle", &CircleClassifyToCircle},
    {"ClassifyToLineSegment", &CodeTwoPointsMethod<Circle2D, LineSegment2D, &Circle2D::ClassifyToLineSegment>},
    {nullptr, nullptr},
};

// --- Ray2D -------------------------------------------------------------------

// The zero vector when the argument is absent.
int RaySetDirection(lua_State* L) {
    // No argument check is made, so whatever ReadScriptVector2D returns becomes the direction.
    Ray2D* self = Self<Ray2D>(L);
    if (!self) return 0;
    self->SetDirection(ReadScriptVector2D(L, 2));
    return 0;
}

int RayClassifyToRay(lua_State* L) {
    // Four results: the code, the point, then an overlap segment and an overlap ray, both created
    // as new script-owned objects on every call.
    Ray2D* self = Self<Ray2D>(L);
    Ray2D* other = GetObject<Ray2D>(L, 2);
    if (!self || !other) return 0;
    Point2D point;
    LineSegment2D overlapSegment;
    Ray2D overlapRay;
    lua_pushinteger(L, self->ClassifyToRay(*other, point, overlapSegment, overlapRay));
    PushPoint(L, point);
    PushNewShape(L, overlapSegment);
    PushNewShape(L, overlapRay);
    return 4;
}

const Script::Method kRayMethods[] = {
    {"GetOrigin", &GetPointMethod<Ray2D, &Ray2D::GetOrigin>},
    {"SetOrigin", &SetPointMethod<Ray2D, &Ray2D::SetOrigin>},
    {"GetDirection", &GetDirectionMethod<Ray2D>},
    {"SetDirection", &RaySetDirection},
    {"ClassifyToRay", &RayClassifyToRay},
    {"Perpendicular", &PredicateMethod<Ray2D, &Ray2D::Perpendicular>},
    {"Parallel", &PredicateMethod<Ray2D, &Ray2D::Parallel>},
    {"AngleBetween", &AngleBetweenMethod<Ray2D>},
    {"ClassifyToCircle", &CodeTwoPointsMethod<Ray2D, Circle2D, &Ray2D::ClassifyToCircle>},
    {"Tangent", &TangentMethod<Ray2D>},
    {"ClassifyToLineSegment", &CodePointSegmentMethod<Ray2D, LineSegment2D, &Ray2D::ClassifyToLineSegment>},
    {"ClassifyToLine", &CodePointMethod<Ray2D, Line2D, &Ray2D::ClassifyToLine>},
    {nullptr, nullptr},
};

// --- Line2D ------------------------------------------------------------------

// Ignored when the argument is absent.
int LineSetDirection(lua_State* L) {
    Line2D* self = Self<Line2D>(L);
    // lua_isnoneornil treats an explicit nil like an absent argument.
    if (!self || lua_isnoneornil(L, 2)) return 0;
    self->SetDirection(ReadScriptVector2D(L, 2));
    return 0;
}

// ClassifyToRay and ClassifyToLineSegment use CodePointMethod here, so on a line they return only
// the code and the point, while the segment and ray versions also return an overlap shape.
const Script::Method kLineMethods[] = {
    {"GetPoint", &GetPointMethod<Line2D, &Line2D::GetPoint>},
    {"SetPoint", &SetPointMethod<Line2D, &Line2D::SetPoint>},
    {"GetDirection", &GetDirectionMethod<Line2D>},
    {"SetDirection", &LineSetDirection},
    {"ClassifyToLine", &CodePointMethod<Line2D, Line2D, &Line2D::ClassifyToLine>},
    {"Perpendicular", &PredicateMethod<Line2D, &Line2D::Perpendicular>},
    {"Parallel", &PredicateMethod<Line2D, &Line2D::Parallel>},
    {"AngleBetween", &AngleBetweenMethod<Line2D>},
    {"ClassifyToCircle", &CodeTwoPointsMethod<Line2D, Circle2D, &Line2D::ClassifyToCircle>},
    {"Tangent", &TangentMethod<Line2D>},
    {"ClassifyToRay", &CodePointMethod<Line2D, Ray2D, &Line2D::ClassifyToRay>},
    {"ClassifyToLineSegment", &CodePointMethod<Line2D, LineSegment2D, &Line2D::ClassifyToLineSegment>},
    {nullptr, nullptr},
};

// Each constructor adds its record to the shared list during static initialization, so
// RegisterAllClasses registers these four metatables under these names.
const Script::ScriptClassRecord kLineSegmentRecord("LineSegment2D", kLineSegmentMethods);
const Script::ScriptClassRecord kCircleRecord("Circle2D", kCircleMethods);
const Script::ScriptClassRecord kRayRecord("Ray2D", kRayMethods);
const Script::ScriptClassRecord kLineRecord("Line2D", kLineMethods);

}  // namespace
