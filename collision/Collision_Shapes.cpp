#include "Collision_Shapes.h"

#include "Core_File.h"

namespace Collision2D {

// ---- static circle

StaticCollisionCircle::StaticCollisionCircle() : id_(StaticCircleIdCounter++) { type = kTypeStaticCircle; }

StaticCollisionCircle::StaticCollisionCircle(ForLoading) { type = kTypeStaticCircle; }

StaticCollisionCircle::StaticCollisionCircle(const StaticCollisionCircle& source)
    : MainCollisionObject(source),
      Core::Base(),
      Core::Scriptable(),
      circle_(source.circle_ ? std::make_unique<Math::Circle2D>(*source.circle_) : nullptr),
      id_(StaticCircleIdCounter++),
      userId_(source.userId_),
      zCollision_(source.zCollision_),
      tested_(source.tested_) {}

int StaticCollisionCircle::PushToLua(lua_State* state) {
    return Core::PushScriptObject(state, this, "StaticCollisionCircle");
}

void StaticCollisionCircle::SetCircle(const Math::Circle2D& circle) {
    if (circle_)
        *circle_ = circle;
    else
        circle_ = std::make_unique<Math::Circle2D>(circle);
}

void StaticCollisionCircle::Save(Core::File& file) const {
    SaveBase(file);
    (circle_ ? *circle_ : Math::Circle2D()).Save(file);
    file << StaticCircleIdCounter << id_ << userId_ << zCollision_ << tested_;
}

bool StaticCollisionCircle::Load(Core::File& file) {
    if (!LoadBase(file, kTypeStaticCircle)) return false;
    auto circle = std::make_unique<Math::Circle2D>();
    circle->Load(file);
    std::int32_t counter = 0;
    file >> counter >> id_ >> userId_ >> zCollision_ >> tested_;
    if (file.HasFailed()) return false;
    circle_ = std::move(circle);
    StaticCircleIdCounter = counter;
    return true;
}

// ---- static line segment

StaticCollisionLineSegment::StaticCollisionLineSegment() : id_(StaticLineSegmentIdCounter++) {
    type = kTypeStaticLineSegment;
}

StaticCollisionLineSegment::StaticCollisionLineSegment(ForLoading) { type = kTypeStaticLineSegment; }

StaticCollisionLineSegment::StaticCollisionLineSegment(const StaticCollisionLineSegment& source)
    : MainCollisionObject(source),
      Core::Base(),
      Core::Scriptable(),
      lineSegment_(source.lineSegment_ ? std::make_unique<Math::LineSegment2D>(*source.lineSegment_) : nullptr),
      id_(StaticLineSegmentIdCounter++),
      userId_(source.userId_),
      zCollision_(source.zCollision_),
      tested_(source.tested_) {}

int StaticCollisionLineSegment::PushToLua(lua_State* state) {
    return Core::PushScriptObject(state, this, "StaticCollisionLineSegment");
}

void StaticCollisionLineSegment::SetLineSegment(const Math::LineSegment2D& segment) {
    if (lineSegment_)
        *lineSegment_ = segment;
    else
        lineSegment_ = std::make_unique<Math::LineSegment2D>(segment);
}

void StaticCollisionLineSegment::Save(Core::File& file) const {
    SaveBase(file);
    (lineSegment_ ? *lineSegment_ : Math::LineSegment2D()).Save(file);
    file << StaticLineSegmentIdCounter << id_ << userId_ << zCollision_ << tested_;
}

bool StaticCollisionLineSegment::Load(Core::File& file) {
    if (!LoadBase(file, kTypeStaticLineSegment)) return false;
    auto segment = std::make_unique<Math::LineSegment2D>();
    segment->Load(file);
    std::int32_t counter = 0;
    file >> counter >> id_ >> userId_ >> zCollision_ >> tested_;
    if (file.HasFailed()) return false;
    lineSegment_ = std::move(segment);
    StaticLineSegmentIdCounter = counter;
    return true;
}

// ---- dynamic shapes

int DynamicCollisionCircle::PushToLua(lua_State* state) {
    return Core::PushScriptObject(state, this, "DynamicCollisionCircle");
}

void DynamicCollisionCircle::Save(Core::File& file) const {
    for (const Math::Circle2D& c : circles) c.Save(file);
    file << userId;
}

bool DynamicCollisionCircle::Load(Core::File& file) {
    for (Math::Circle2D& c : circles) c.Load(file);
    file >> userId;
    return !file.HasFailed();
}

int DynamicCollisionLineSegment::PushToLua(lua_State* state) {
    return Core::PushScriptObject(state, this, "DynamicCollisionLineSegment");
}

void DynamicCollisionLineSegment::Save(Core::File& file) const {
    for (const Math::LineSegment2D& s : lineSegments) s.Save(file);
    file << userId;
}

bool DynamicCollisionLineSegment::Load(Core::File& file) {
    for (Math::LineSegment2D& s : lineSegments) s.Load(file);
    file >> userId;
    return !file.HasFailed();
}

int DynamicCollisionHotSpot::PushToLua(lua_State* state) {
    return Core::PushScriptObject(state, this, "DynamicCollisionHotSpot");
}

void DynamicCollisionHotSpot::Save(Core::File& file) const {
    for (const Math::Point2D& p : hotSpots) p.Save(file);
}

bool DynamicCollisionHotSpot::Load(Core::File& file) {
    for (Math::Point2D& p : hotSpots) p.Load(file);
    return !file.HasFailed();
}

}  // namespace Collision2D
