/*
 * Implements the five collision shape classes that the script tables expose. Static circles and
 * line segments hold one optional geometry value, a running id taken from a class-wide counter, a
 * user id, a Z value and a tested flag. Dynamic circles and segments hold four flip variants and a
 * user id. Hot spots hold four points and nothing else. Each class pushes itself to Lua under its
 * script class name and calls Core::ForgetScriptHandles on itself when destroyed; Save and Load
 * write and read the same fields in the same order.
 */
#include "Collision_Shapes.h"

#include "Core_File.h"

namespace Collision2D {

// ---- static circle

StaticCollisionCircle::StaticCollisionCircle() : id_(TakeRunningId(StaticCircleIdCounter)) { type = kTypeStaticCircle; }

// Takes no running id, so building shapes to load them leaves the counter alone; Load then reads
// the id and the counter from the file.
StaticCollisionCircle::StaticCollisionCircle(ForLoading) { type = kTypeStaticCircle; }

// The copy gets a fresh running id instead of the source's, owns its own copy of the circle, and
// builds Core::Base and Core::Scriptable anew instead of copying them from the source.
StaticCollisionCircle::StaticCollisionCircle(const StaticCollisionCircle& source)
    : MainCollisionObject(source),
      Core::Base(),
      Core::Scriptable(),
      circle_(source.circle_ ? std::make_unique<Math::Circle2D>(*source.circle_) : nullptr),
      id_(TakeRunningId(StaticCircleIdCounter)),
      userId_(source.userId_),
      zCollision_(source.zCollision_),
      tested_(source.tested_) {}

StaticCollisionCircle::~StaticCollisionCircle() { Core::ForgetScriptHandles(this); }

int StaticCollisionCircle::PushToLua(lua_State* state) {
    return Core::PushScriptObject(state, this, "StaticCollisionCircle");
}

// A refused circle leaves the held one unchanged. The first accepted circle allocates it, and
// later ones overwrite it in place.
bool StaticCollisionCircle::SetCircle(const Math::Circle2D& circle) {
    if (!IsUsableCircle(circle)) return Refuse("a static circle of no area or a value that is not finite");
    if (circle_)
        *circle_ = circle;
    else
        circle_ = std::make_unique<Math::Circle2D>(circle);
    return true;
}

void StaticCollisionCircle::Save(Core::File& file) const {
    SaveBase(file);
    (circle_ ? *circle_ : Math::Circle2D()).Save(file);
    // The class-wide counter goes into every saved shape, so when several load, the last one
    // loaded sets the counter.
    file << StaticCircleIdCounter << id_ << userId_ << zCollision_ << tested_;
}

bool StaticCollisionCircle::Load(Core::File& file) {
    if (!LoadBase(file, kTypeStaticCircle)) return false;
    // The circle is read into a temporary so that a refused load keeps circle_ and the counter.
    // The id, user id, Z value and flag are read straight into the members, even when the check
    // fails.
    auto circle = std::make_unique<Math::Circle2D>();
    circle->Load(file);
    std::int32_t counter = 0;
    file >> counter >> id_ >> userId_ >> zCollision_ >> tested_;
    // Refused when the circle has no area, a value is not finite, or the counter is not a valid
    // running-id counter; RequireFinite also receives the file.
    if (!RequireFinite(file, IsUsableCircle(*circle) && ValidRunningIdCounter(counter))) return false;
    circle_ = std::move(circle);
    StaticCircleIdCounter = counter;
    return true;
}

// ---- static line segment

StaticCollisionLineSegment::StaticCollisionLineSegment() : id_(TakeRunningId(StaticLineSegmentIdCounter)) {
    type = kTypeStaticLineSegment;
}

StaticCollisionLineSegment::StaticCollisionLineSegment(ForLoading) { type = kTypeStaticLineSegment; }

StaticCollisionLineSegment::StaticCollisionLineSegment(const StaticCollisionLineSegment& source)
    : MainCollisionObject(source),
      Core::Base(),
      Core::Scriptable(),
      lineSegment_(source.lineSegment_ ? std::make_unique<Math::LineSegment2D>(*source.lineSegment_) : nullptr),
      id_(TakeRunningId(StaticLineSegmentIdCounter)),
      userId_(source.userId_),
      zCollision_(source.zCollision_),
      tested_(source.tested_) {}

StaticCollisionLineSegment::~StaticCollisionLineSegment() { Core::ForgetScriptHandles(this); }

int StaticCollisionLineSegment::PushToLua(lua_State* state) {
    return Core::PushScriptObject(state, this, "StaticCollisionLineSegment");
}

bool StaticCollisionLineSegment::SetLineSegment(const Math::LineSegment2D& segment) {
    if (!IsUsableLineSegment(segment)) return Refuse("a static segment of no length or a value that is not finite");
    if (lineSegment_)
        *lineSegment_ = segment;
    else
        lineSegment_ = std::make_unique<Math::LineSegment2D>(segment);
    return true;
}

void StaticCollisionLineSegment::Save(Core::File& file) const {
    SaveBase(file);
    (lineSegment_ ? *lineSegment_ : Math::LineSegment2D()).Save(file);
    file << StaticLineSegmentIdCounter << id_ << userId_ << zCollision_ << tested_;
}

bool StaticCollisionLineSegment::Load(Core::File& file) {
    if (!LoadBase(file, kTypeStaticLineSegment)) return false;
    // As for circles: the segment and the counter are kept only when the segment has length and is
    // finite and the counter is valid.
    auto segment = std::make_unique<Math::LineSegment2D>();
    segment->Load(file);
    std::int32_t counter = 0;
    file >> counter >> id_ >> userId_ >> zCollision_ >> tested_;
    if (!RequireFinite(file, IsUsableLineSegment(*segment) && ValidRunningIdCounter(counter))) return false;
    lineSegment_ = std::move(segment);
    StaticLineSegmentIdCounter = counter;
    return true;
}

// ---- dynamic shapes

DynamicCollisionCircle::~DynamicCollisionCircle() { Core::ForgetScriptHandles(this); }

int DynamicCollisionCircle::PushToLua(lua_State* state) {
    return Core::PushScriptObject(state, this, "DynamicCollisionCircle");
}

void DynamicCollisionCircle::Save(Core::File& file) const {
    // The four flip variants go out in array order, followed by the user id.
    for (const Math::Circle2D& c : circles) c.Save(file);
    file << userId;
}

bool DynamicCollisionCircle::Load(Core::File& file) {
    bool finite = true;
    for (Math::Circle2D& c : circles) {
        c.Load(file);
        // Only finiteness is checked here, not area. The variants are loaded in place, so a
        // refused load still leaves the read values in them.
        finite = finite && IsFinite(c.GetCenter()) && IsFinite(c.GetRadius());
    }
    file >> userId;
    return RequireFinite(file, finite);
}

DynamicCollisionLineSegment::~DynamicCollisionLineSegment() { Core::ForgetScriptHandles(this); }

int DynamicCollisionLineSegment::PushToLua(lua_State* state) {
    return Core::PushScriptObject(state, this, "DynamicCollisionLineSegment");
}

void DynamicCollisionLineSegment::Save(Core::File& file) const {
    for (const Math::LineSegment2D& s : lineSegments) s.Save(file);
    file << userId;
}

bool DynamicCollisionLineSegment::Load(Core::File& file) {
    bool finite = true;
    for (Math::LineSegment2D& s : lineSegments) {
        s.Load(file);
        // Both end points must be finite; a segment of zero length is still accepted here.
        finite = finite && IsFinite(s.GetPointA()) && IsFinite(s.GetPointB());
    }
    file >> userId;
    return RequireFinite(file, finite);
}

DynamicCollisionHotSpot::~DynamicCollisionHotSpot() { Core::ForgetScriptHandles(this); }

int DynamicCollisionHotSpot::PushToLua(lua_State* state) {
    return Core::PushScriptObject(state, this, "DynamicCollisionHotSpot");
}

void DynamicCollisionHotSpot::Save(Core::File& file) const {
    // Hot spots save only their four points, with no user id.
    for (const Math::Point2D& p : hotSpots) p.Save(file);
}

bool DynamicCollisionHotSpot::Load(Core::File& file) {
    bool finite = true;
    for (Math::Point2D& p : hotSpots) {
        p.Load(file);
        finite = finite && IsFinite(p);
    }
    return RequireFinite(file, finite);
}

}  // namespace Collision2D
