#pragma once
// Values every part of the collision engine shares: the packed object
// identifier, the object type codes, the common base of the objects a layer
// holds, the engine-wide counters, and the bounded-load helpers used by every
// reader of the collision world.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Core_MemoryPool.h"

namespace Core {
class File;
class Object;
}  // namespace Core

namespace Math {
struct Point2D;
struct Vector2D;
class Circle2D;
class LineSegment2D;
}  // namespace Math

namespace Collision2D {

template <typename T>
using PoolVector = std::vector<T, Core::PoolAllocator<T>>;

// Bits 0-15: kind base plus index; bits 16-23: Z when the id was made;
// bits 24-31: layer.
using CollisionObjectId = std::uint32_t;

// Type codes stored in every collision object. Code 1 names nothing.
enum CollisionObjectType : std::int32_t {
    kTypeNone = -1,
    kTypeDynamic = 0,
    kTypeStaticCircle = 2,
    kTypeStaticLineSegment = 3,
    kTypeReserved4 = 4,
    kTypeReserved5 = 5,
    kTypeTileMap = 6,
};

inline constexpr std::uint32_t kStaticCircleBase = 535;
inline constexpr std::uint32_t kStaticLineSegmentBase = 3535;
inline constexpr std::uint32_t kReserved4Base = 6535;
inline constexpr std::uint32_t kReserved5Base = 7535;
inline constexpr std::uint32_t kTileMapBase = 8535;
inline constexpr std::uint32_t kDynamicBase = 9535;

// Highest index each kind's band can hold (index 0 is never used).
inline constexpr std::int32_t kMaxStaticCircleIndex = 2999;
inline constexpr std::int32_t kMaxStaticLineSegmentIndex = 2999;
inline constexpr std::int32_t kMaxTileMapIndex = 999;
inline constexpr std::int32_t kMaxDynamicIndex = 56000;

// Marks a user-id field that names no shape.
inline constexpr std::uint32_t NoUserId = 192038273u;

// Kind base of a type code (0 for codes that name nothing).
std::uint32_t KindBase(std::int32_t type);
// Largest index of a type code's band (0 for codes that name nothing).
std::int32_t MaxKindIndex(std::int32_t type);

// (kind base + index) | Z << 16 | layer << 24. The first operand is masked
// to 16 bits; the layers never hand out an index beyond its band.
CollisionObjectId PackCollisionObjectId(std::uint32_t kindAndIndex, std::uint8_t layer, std::uint8_t z);

struct UnpackedId {
    std::uint32_t kindAndIndex = 0;  // low 16 bits
    std::uint8_t layer = 0;
    std::uint8_t z = 0;
};
UnpackedId UnpackCollisionObjectId(CollisionObjectId id);

// The kind and index the low 16 bits name: type kTypeNone (index 0) for
// 0-534; otherwise the band's type code and value minus its base. Index 0 and
// the reserved bands (4 and 5) name no object either.
struct IdKind {
    std::int32_t type = kTypeNone;
    std::int32_t index = 0;
};
IdKind ClassifyKindAndIndex(std::uint32_t kindAndIndex);

// Engine-wide values, one copy in the process.
extern std::int32_t MaximumInterpolationValue;   // 20
extern std::uint8_t LayerCounter;                // 0
extern std::int32_t StaticCircleIdCounter;       // 1
extern std::int32_t StaticLineSegmentIdCounter;  // 1
extern std::int32_t TileMapIdCounter;            // 1

inline constexpr std::int32_t kDefaultMaximumInterpolationValue = 20;
// Largest interpolation bound a saved world may carry.
inline constexpr std::int32_t kMaxInterpolationCap = 1000;

// Advances a running-id counter and returns the id it held. The counter
// stops at the largest id instead of overflowing (the ids then repeat).
std::int32_t TakeRunningId(std::int32_t& counter);
// A saved running-id counter must name an id the next creation can take
// without overflowing: 1 <= value < INT32_MAX.
bool ValidRunningIdCounter(std::int32_t value);

// ---- values crossing the engine's boundary

bool IsFinite(float value);
bool IsFinite(const Math::Point2D& p);
bool IsFinite(const Math::Vector2D& v);
// A circle of finite centre and a finite radius above zero.
bool IsUsableCircle(const Math::Circle2D& circle);
// A segment of finite, distinct end points.
bool IsUsableLineSegment(const Math::LineSegment2D& segment);

// Says that a call refused a value that cannot be stepped (not finite,
// degenerate, out of range) and returns false for the caller to pass on. Debug
// builds stop at the refusal while AssertOnRefusal is set, since only a
// caller's bug passes such a value; release builds refuse quietly.
bool Refuse(const char* what);
extern bool AssertOnRefusal;  // true

// Reads of floats that must be finite: fail the file otherwise.
bool RequireFinite(Core::File& file, bool finite);

// The common base of dynamic objects, static shapes and tile maps.
class MainCollisionObject {
public:
    MainCollisionObject() = default;
    MainCollisionObject(const MainCollisionObject&) = default;
    MainCollisionObject& operator=(const MainCollisionObject&) = default;

    std::int32_t GetType() const { return type; }
    void SetOwner(Core::Object* newOwner) { owner = newOwner; }
    Core::Object* GetOwner() const { return owner; }

    // The type as one i32. Loading checks it against `expected` and clears
    // the owner.
    void SaveBase(Core::File& file) const;
    bool LoadBase(Core::File& file, std::int32_t expected);

    std::int32_t type = kTypeNone;
    Core::Object* owner = nullptr;  // the framework's game object; never saved

protected:
    ~MainCollisionObject() = default;
};

// Bounded loading. A corrupt stream may name huge capacities that no byte of
// the stream backs (spare records, empty arrays); every allocation a load
// makes on the strength of such a value is charged to one budget that the
// outermost load opens. Running out fails the load.
//
// The budget is in proportion to the stream: what a save may make its loader
// allocate beyond what its bytes hold is bounded by kBytesPerStreamByte per
// byte of it (plus a small base), and by kBytes overall.
class LoadBudget {
public:
    static constexpr std::size_t kBytes = std::size_t(128) << 20;
    static constexpr std::size_t kBaseBytes = std::size_t(1) << 20;
    static constexpr std::size_t kBytesPerStreamByte = 256;

    // Opens a budget for what remains of `file` unless one is open already
    // (nested loads share it).
    explicit LoadBudget(const Core::File& file);
    ~LoadBudget();
    LoadBudget(const LoadBudget&) = delete;
    LoadBudget& operator=(const LoadBudget&) = delete;

    // Charges `count` elements of `elementBytes`; false (and the file failed)
    // when the budget cannot cover them.
    static bool Charge(Core::File& file, std::uint64_t count, std::uint64_t elementBytes);

private:
    bool outermost_;
};

// Reads an i32 and checks lo <= value <= hi; fails the file otherwise.
bool ReadInt(Core::File& file, std::int32_t& value, std::int32_t lo, std::int32_t hi);
// Reads an i32 count of elements of at least `minimumBytes` each that must
// still fit in the stream, with 0 <= count <= hi.
bool ReadBoundedCount(Core::File& file, std::int32_t& count, std::int32_t hi, std::uint32_t minimumBytes);

}  // namespace Collision2D
