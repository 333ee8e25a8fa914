#pragma once
// Helpers shared by the collision tests: byte images of saved objects, fresh
// engine-wide values, and a small actor.

#include <cstdint>
#include <vector>

#include "Collision_Actor.h"
#include "Collision_Common.h"
#include "Core_MemoryFile.h"

namespace CollisionTest {

using Bytes = std::vector<unsigned char>;

template <typename T>
Bytes SaveBytes(const T& object) {
    Core::MemoryFile file;
    object.Save(file);
    return file.GetBuffer().bytes;
}

template <typename T>
bool LoadBytes(T& object, const Bytes& bytes) {
    Core::MemoryFile file(bytes);
    return object.Load(file);
}

// Engine-wide values as after a fresh start.
inline void ResetGlobals() {
    Collision2D::MaximumInterpolationValue = Collision2D::kDefaultMaximumInterpolationValue;
    Collision2D::LayerCounter = 0;
    Collision2D::StaticCircleIdCounter = 1;
    Collision2D::StaticLineSegmentIdCounter = 1;
    Collision2D::TileMapIdCounter = 1;
}

// Lets a test hand the engine values it refuses: debug builds otherwise stop
// at the refusal, since only a caller's bug passes such values.
struct RefusalsAllowed {
    RefusalsAllowed() { Collision2D::AssertOnRefusal = false; }
    ~RefusalsAllowed() { Collision2D::AssertOnRefusal = true; }
    RefusalsAllowed(const RefusalsAllowed&) = delete;
    RefusalsAllowed& operator=(const RefusalsAllowed&) = delete;
};

inline void PutI32(Bytes& bytes, std::size_t at, std::int32_t value) {
    for (int i = 0; i < 4; ++i) bytes.at(at + i) = static_cast<unsigned char>(static_cast<std::uint32_t>(value) >> (8 * i));
}

inline std::int32_t GetI32(const Bytes& bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(bytes.at(at + i)) << (8 * i);
    return static_cast<std::int32_t>(v);
}

// An actor of two animations: animation 0 has a frame with two segments, a
// circle and a hot spot, and a frame with one segment; animation 1 has one
// frame with three circles. Delete it with DestroyCollisionActor.
inline Collision2D::CollisionActor* MakeActor() {
    using namespace Collision2D;
    auto* actor = new CollisionActor();
    auto* walk = new CollisionAnimation();
    auto* f0 = new CollisionFrame();
    f0->SetBoundingRectangle(KivRect(10, -4, 4, -10), true);
    f0->AddLineSegment({-4, -10}, {4, -10}, 11, true);
    f0->AddLineSegment({4, -10}, {4, 10}, 12, true);
    f0->AddCircle({0, 5}, 3, 21, true);
    f0->AddHotSpot({2, -10}, true);
    auto* f1 = new CollisionFrame();
    f1->SetBoundingRectangle(KivRect(8, -2, 2, -8), true);
    f1->AddLineSegment({-2, -8}, {2, -8}, 13, true);
    walk->AddCollisionFrame(f0);
    walk->AddCollisionFrame(f1);
    auto* roll = new CollisionAnimation();
    auto* g0 = new CollisionFrame();
    g0->SetBoundingRectangle(KivRect(5, -5, 5, -5), false);
    g0->AddCircle({0, 0}, 5, 31, false);
    g0->AddCircle({1, 0}, 1, 32, false);
    g0->AddCircle({-1, 0}, 1, 33, false);
    roll->AddCollisionFrame(g0);
    AddCollisionListItem(actor->animations, walk);
    actor->AddCollisionAnimation(roll);
    return actor;
}

}  // namespace CollisionTest
