#include "Collision_Common.h"

#include "Core_File.h"

namespace Collision2D {

std::int32_t MaximumInterpolationValue = kDefaultMaximumInterpolationValue;
std::uint8_t LayerCounter = 0;
std::int32_t StaticCircleIdCounter = 1;
std::int32_t StaticLineSegmentIdCounter = 1;
std::int32_t TileMapIdCounter = 1;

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
    if (value != expected) {
        file.SetFailed();
        return false;
    }
    type = value;
    owner = nullptr;
    return true;
}

namespace {
int budgetDepth = 0;
std::size_t budgetLeft = LoadBudget::kBytes;
}  // namespace

LoadBudget::LoadBudget() : outermost_(budgetDepth == 0) {
    if (outermost_) budgetLeft = kBytes;
    ++budgetDepth;
}

LoadBudget::~LoadBudget() { --budgetDepth; }

bool LoadBudget::Charge(Core::File& file, std::uint64_t count, std::uint64_t elementBytes) {
    if (file.HasFailed()) return false;
    if (elementBytes != 0 && count > budgetLeft / elementBytes) {
        file.SetFailed();
        return false;
    }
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
    value = v;
    return true;
}

bool ReadBoundedCount(Core::File& file, std::int32_t& count, std::int32_t hi, std::uint32_t minimumBytes) {
    std::int32_t v = 0;
    if (!ReadInt(file, v, 0, hi)) return false;
    if (static_cast<std::uint64_t>(v) * minimumBytes > file.GetRemaining()) {
        file.SetFailed();
        return false;
    }
    count = v;
    return true;
}

}  // namespace Collision2D
