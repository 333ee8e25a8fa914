/*
 * Defines the engine-wide counters and settings, together with the helpers the collision code
 * shares: running-id counters, finiteness and shape checks, packing of object ids into kind, Z and
 * layer, and stream reads that fail the file on bad values. LoadBudget keeps its state in two
 * file-local variables, a nesting depth and the bytes left, so only the outermost budget sets the
 * allowance and every nested load charges the same pool. Each reader marks the file failed and
 * returns false for its caller to pass on, and once the file has failed the readers here return
 * false at once.
 */
#include "Collision_Common.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "Core_File.h"
#include "Math_Circle2D.h"
#include "Math_LineSegment2D.h"
#include "Math_Point2D.h"
#include "Math_Vector2D.h"

namespace Collision2D {

std::int32_t MaximumInterpolationValue = kDefaultMaximumInterpolationValue;
std::uint8_t LayerCounter = 0;
std::int32_t StaticCircleIdCounter = 1;
std::int32_t StaticLineSegmentIdCounter = 1;
std::int32_t TileMapIdCounter = 1;

bool AssertOnRefusal = true;

std::int32_t TakeRunningId(std::int32_t& counter) {
    const std::int32_t id = counter;
    // At the largest value the counter stays put, so each later call returns that same id.
    if (counter < std::numeric_limits<std::int32_t>::max()) ++counter;
    return id;
}

bool ValidRunningIdCounter(std::int32_t value) {
    // The largest value is excluded because a counter there no longer advances and would hand out
    // the same id again.
    return value >= 1 && value < std::numeric_limits<std::int32_t>::max();
}

bool IsFinite(float value) { return std::isfinite(value); }
bool IsFinite(const Math::Point2D& p) { return std::isfinite(p.x) && std::isfinite(p.y); }
bool IsFinite(const Math::Vector2D& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

bool IsUsableCircle(const Math::Circle2D& circle) {
    return IsFinite(circle.GetCenter()) && IsFinite(circle.GetRadius()) && circle.GetRadius() > 0.0f;
}

bool IsUsableLineSegment(const Math::LineSegment2D& segment) {
    // Equal end points make a segment of zero length, which counts as unusable.
    return IsFinite(segment.GetPointA()) && IsFinite(segment.GetPointB()) && segment.GetPointA() != segment.GetPointB();
}

bool Refuse(const char* what) {
#ifndef NDEBUG
    // Clearing AssertOnRefusal makes a debug build return false just as a release build does.
    if (AssertOnRefusal) {
        std::fprintf(stderr, "Collision2D: refused %s\n", what);
        std::abort();
    }
#else
    (void)what;
#endif
    return false;
}

bool RequireFinite(Core::File& file, bool finite) {
    // A file that has already failed stays failed, and the value is not checked.
    if (file.HasFailed()) return false;
    if (!finite) {
        file.SetFailed();
        return false;
    }
    return true;
}

std::uint32_t KindBase(std::int32_t type) {
    switch (type) {
        case kTypeDynamic: return kDynamicBase;
        case kTypeStaticCircle: return kStaticCircleBase;
        case kTypeStaticLineSegment: return kStaticLineSegmentBase;
        case kTypeReserved4: return kReserved4Base;
        case kTypeReserved5: return kReserved5Base;
        case kTypeTileMap: return kTileMapBase;
        default: return 0;
    }
}

// The reserved kinds have a base in KindBase but fall to 0 here, so no index fits their bands.
std::int32_t MaxKindIndex(std::int32_t type) {
    switch (type) {
        case kTypeDynamic: return kMaxDynamicIndex;
        case kTypeStaticCircle: return kMaxStaticCircleIndex;
        case kTypeStaticLineSegment: return kMaxStaticLineSegmentIndex;
        case kTypeTileMap: return kMaxTileMapIndex;
        default: return 0;
    }
}

CollisionObjectId PackCollisionObjectId(std::uint32_t kindAndIndex, std::uint8_t layer, std::uint8_t z) {
    // Example: index 5 of the static-circle band is 535 + 5 = 540; with layer 2 and Z 7 the id is
    // 540 | 7 << 16 | 2 << 24 = 34013724.
    return (kindAndIndex & 0xFFFFu) | (static_cast<std::uint32_t>(z) << 16) |
           (static_cast<std::uint32_t>(layer) << 24);
}

UnpackedId UnpackCollisionObjectId(CollisionObjectId id) {
    UnpackedId u;
    u.kindAndIndex = id & 0xFFFFu;
    u.z = static_cast<std::uint8_t>((id >> 16) & 0xFFu);
    u.layer = static_cast<std::uint8_t>(id >> 24);
    return u;
}

// Bands are tested in ascending order of base, so each value falls into the highest base not above
// it: 9540 is dynamic index 5, and 65535 is dynamic index 56000, that band's maximum.
IdKind ClassifyKindAndIndex(std::uint32_t value) {
    IdKind k;
    value &= 0xFFFFu;
    if (value < kStaticCircleBase) return k;
    if (value < kStaticLineSegmentBase) {
        k.type = kTypeStaticCircle;
        k.index = static_cast<std::int32_t>(value - kStaticCircleBase);
    } else if (value < kReserved4Base) {
        k.type = kTypeStaticLineSegment;
        k.index = static_cast<std::int32_t>(value - kStaticLineSegmentBase);
    } else if (value < kReserved5Base) {
        k.type = kTypeReserved4;
        k.index = static_cast<std::int32_t>(value - kReserved4Base);
    } else if (value < kTileMapBase) {
        k.type = kTypeReserved5;
        k.index = static_cast<std::int32_t>(value - kReserved5Base);
    } else if (value < kDynamicBase) {
        k.type = kTypeTileMap;
        k.index = static_cast<std::int32_t>(value - kTileMapBase);
    } else {
        k.type = kTypeDynamic;
        k.index = static_cast<std::int32_t>(value - kDynamicBase);
    }
    return k;
}

void MainCollisionObject::SaveBase(Core::File& file) const { file << type; }

bool MainCollisionObject::LoadBase(Core::File& file, std::int32_t expected) {
    std::int32_t value = 0;
    file >> value;
    if (file.HasFailed()) return false;
    // The type is taken only when it matches, so a mismatched record leaves the object's previous
    // type in place.
    if (value != expected) {
        file.SetFailed();
        return false;
    }
    type = value;
    // The owner points at a live game object that the stream never holds, so a loaded object
    // starts with none.
    owner = nullptr;
    return true;
}

namespace {
int budgetDepth = 0;
std::size_t budgetLeft = LoadBudget::kBytes;
}  // namespace

LoadBudget::LoadBudget(const Core::File& file) : outermost_(budgetDepth == 0) {
    if (outermost_) {
        const std::uint64_t remaining = file.GetRemaining();
        // Example: with 1000 bytes left the allowance is 1048576 + 256000 = 1304576 bytes, under
        // the kBytes cap.
        const std::uint64_t proportional = kBaseBytes + remaining * kBytesPerStreamByte;
        budgetLeft = proportional < kBytes ? static_cast<std::size_t>(proportional) : kBytes;
    }
    ++budgetDepth;
}

// Only the depth is restored; the bytes left are reset by the next outermost budget.
LoadBudget::~LoadBudget() { --budgetDepth; }

bool LoadBudget::Charge(Core::File& file, std::uint64_t count, std::uint64_t elementBytes) {
    if (file.HasFailed()) return false;
    // Comparing count against budgetLeft divided by elementBytes avoids overflowing count *
    // elementBytes; an element size of 0 is never charged.
    if (elementBytes != 0 && count > budgetLeft / elementBytes) {
        file.SetFailed();
        return false;
    }
    // The check above keeps this product within budgetLeft, so it cannot wrap.
    budgetLeft -= static_cast<std::size_t>(count * elementBytes);
    return true;
}

bool ReadInt(Core::File& file, std::int32_t& value, std::int32_t lo, std::int32_t hi) {
    std::int32_t v = 0;
    file >> v;
    if (file.HasFailed()) return false;
    if (v < lo || v > hi) {
        file.SetFailed();
        return false;
    }
    // The value is written only on success, so callers keep their old value when the read fails.
    value = v;
    return true;
}

bool ReadBoundedCount(Core::File& file, std::int32_t& count, std::int32_t hi, std::uint32_t minimumBytes) {
    std::int32_t v = 0;
    if (!ReadInt(file, v, 0, hi)) return false;
    // ReadInt has already excluded negative counts, and the 64-bit product cannot overflow.
    if (static_cast<std::uint64_t>(v) * minimumBytes > file.GetRemaining()) {
        file.SetFailed();
        return false;
    }
    count = v;
    return true;
}

}  // namespace Collision2D
