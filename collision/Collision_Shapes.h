#pragma once
// The five small shape classes: static circles and line segments that a layer
// holds directly, and the per-frame shapes of a collision actor, each held in
// its four flip variants (NoFlip, HVFlip, HFlip, VFlip).

#include <cstdint>
#include <memory>

#include "Collision_Common.h"
#include "Core_Base.h"
#include "Core_Scriptable.h"
#include "Math_Circle2D.h"
#include "Math_LineSegment2D.h"
#include "Math_Point2D.h"

namespace Core {
class File;
}

namespace Collision2D {

// A static circle: one Math::Circle2D in layer coordinates with a running id
// (StaticCircleIdCounter), the level's user id and a Z value.
class StaticCollisionCircle final : public MainCollisionObject, public Core::Base, public Core::Scriptable {
public:
    StaticCollisionCircle();
    // The copy takes a new running id and its own circle.
    StaticCollisionCircle(const StaticCollisionCircle& source);
    StaticCollisionCircle& operator=(const StaticCollisionCircle&) = delete;
    ~StaticCollisionCircle();

    int PushToLua(lua_State* state) override;

    // Copies the circle's value into the held circle (which the object owns).
    // Refuses (false, circle unchanged) a radius that is not above zero or a
    // value that is not finite.
    bool SetCircle(const Math::Circle2D& circle);
    Math::Circle2D* GetCircle() const { return circle_.get(); }
    void SetZCollision(std::uint8_t z) { zCollision_ = z; }
    std::uint8_t GetZ_Collision() const { return zCollision_; }
    void SetUserId(std::int32_t n) { userId_ = n; }
    std::int32_t GetUserId() const { return userId_; }
    std::int32_t GetId() const { return id_; }
    bool IsTested() const { return tested_ != 0; }
    void SetTested(bool tested) { tested_ = tested ? 1 : 0; }

    // The index of the shape in its layer's array (set by the layer); contact
    // records name the shape by it.
    std::int32_t GetSlot() const { return slot_; }
    void SetSlot(std::int32_t slot) { slot_ = slot; }

    // 30 bytes: type, circle, StaticCircleIdCounter, id, userId, Z, tested.
    void Save(Core::File& file) const;
    // Restores the id counter from the stream; false on a short or foreign
    // stream (object unchanged but for what was read).
    bool Load(Core::File& file);

    struct ForLoading {};
    explicit StaticCollisionCircle(ForLoading);

private:
    std::unique_ptr<Math::Circle2D> circle_;
    std::int32_t id_ = 0;
    std::int32_t userId_ = 0;
    std::uint8_t zCollision_ = 0;
    std::uint8_t tested_ = 0;
    std::int32_t slot_ = 0;
};

class StaticCollisionLineSegment final : public MainCollisionObject, public Core::Base, public Core::Scriptable {
public:
    StaticCollisionLineSegment();
    StaticCollisionLineSegment(const StaticCollisionLineSegment& source);
    StaticCollisionLineSegment& operator=(const StaticCollisionLineSegment&) = delete;
    ~StaticCollisionLineSegment();

    int PushToLua(lua_State* state) override;

    // Refuses (false, segment unchanged) a segment of no length or with a
    // point that is not finite.
    bool SetLineSegment(const Math::LineSegment2D& segment);
    Math::LineSegment2D* GetLineSegment() const { return lineSegment_.get(); }
    void SetZCollision(std::uint8_t z) { zCollision_ = z; }
    std::uint8_t GetZ_Collision() const { return zCollision_; }
    void SetUserId(std::int32_t n) { userId_ = n; }
    std::int32_t GetUserId() const { return userId_; }
    std::int32_t GetId() const { return id_; }
    bool IsTested() const { return tested_ != 0; }
    void SetTested(bool tested) { tested_ = tested ? 1 : 0; }
    std::int32_t GetSlot() const { return slot_; }
    void SetSlot(std::int32_t slot) { slot_ = slot; }

    // 34 bytes: type, segment, StaticLineSegmentIdCounter, id, userId, Z, tested.
    void Save(Core::File& file) const;
    bool Load(Core::File& file);

    struct ForLoading {};
    explicit StaticCollisionLineSegment(ForLoading);

private:
    std::unique_ptr<Math::LineSegment2D> lineSegment_;
    std::int32_t id_ = 0;
    std::int32_t userId_ = 0;
    std::uint8_t zCollision_ = 0;
    std::uint8_t tested_ = 0;
    std::int32_t slot_ = 0;
};

// Flip variants, in the order every form stores them.
enum FlipVariant : int { kNoFlip = 0, kHVFlip = 1, kHFlip = 2, kVFlip = 3 };

class DynamicCollisionCircle final : public Core::Base, public Core::Scriptable {
public:
    DynamicCollisionCircle() = default;
    DynamicCollisionCircle(const DynamicCollisionCircle&) = default;
    DynamicCollisionCircle& operator=(const DynamicCollisionCircle&) = default;
    ~DynamicCollisionCircle();

    int PushToLua(lua_State* state) override;
    void SetUserId(std::int32_t n) { userId = n; }
    std::int32_t GetUserId() const { return userId; }
    const Math::Circle2D& Variant(int flip) const { return circles[flip & 3]; }

    // 52 bytes: the four circles, then the user id.
    void Save(Core::File& file) const;
    bool Load(Core::File& file);

    Math::Circle2D circles[4];  // NoFlip, HVFlip, HFlip, VFlip
    std::int32_t userId = 0;
};

class DynamicCollisionLineSegment final : public Core::Base, public Core::Scriptable {
public:
    DynamicCollisionLineSegment() = default;
    DynamicCollisionLineSegment(const DynamicCollisionLineSegment&) = default;
    DynamicCollisionLineSegment& operator=(const DynamicCollisionLineSegment&) = default;
    ~DynamicCollisionLineSegment();

    int PushToLua(lua_State* state) override;
    void SetUserId(std::int32_t n) { userId = n; }
    std::int32_t GetUserId() const { return userId; }
    const Math::LineSegment2D& Variant(int flip) const { return lineSegments[flip & 3]; }

    // 68 bytes: the four segments, then the user id.
    void Save(Core::File& file) const;
    bool Load(Core::File& file);

    Math::LineSegment2D lineSegments[4];
    std::int32_t userId = 0;
};

class DynamicCollisionHotSpot final : public Core::Base, public Core::Scriptable {
public:
    DynamicCollisionHotSpot() = default;
    DynamicCollisionHotSpot(const DynamicCollisionHotSpot&) = default;
    DynamicCollisionHotSpot& operator=(const DynamicCollisionHotSpot&) = default;
    ~DynamicCollisionHotSpot();

    int PushToLua(lua_State* state) override;
    const Math::Point2D& Variant(int flip) const { return hotSpots[flip & 3]; }

    // 32 bytes: the four points.
    void Save(Core::File& file) const;
    bool Load(Core::File& file);

    Math::Point2D hotSpots[4];
};

}  // namespace Collision2D
