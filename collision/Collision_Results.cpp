/*
 * Saves and loads the contact records and the per-object results buffer, and clears that buffer
 * between steps. Each record writes its fields in a fixed order that its Load reads back in the
 * same order. Several loads read into locals or a copy and assign only once every check has
 * passed, so a failed read leaves the target as it was. A list is stored as buffer size, count,
 * then only the counted records. A load keeps the saved buffer size but makes just count plus one
 * records, the last being the spare a test fills, and CommitRecord makes the rest when they are
 * reached.
 */
#include "Collision_Results.h"

#include <algorithm>

#include "Core_File.h"
#include "Math_Point2D.h"
#include "Math_Vector2D.h"

namespace Collision2D {

namespace {
// Saved sizes in bytes, used to bound a count by the bytes left. 32, 124, 37 and 17 are the
// layouts the header names. 40 is the 20-byte head plus five 4-byte fields: for DGEO_C, two buffer
// sizes, two counts and the growth step; for TMAP_C, the same five in its own order.
constexpr std::uint32_t kBrectBytes = 32;
constexpr std::uint32_t kShapeContactBytes = 124;
constexpr std::uint32_t kDgeoMinBytes = 40;
constexpr std::uint32_t kTmapMinBytes = 40;
constexpr std::uint32_t kTmapDataBytes = 37;
constexpr std::uint32_t kTmapDataBaseBytes = 17;

// Clamps a signed count or buffer size to a list's length so loops never index past the list:
// Min(7, 5) is 5, and a negative value such as -1 gives 0.
std::size_t Min(std::int64_t a, std::size_t b) {
    if (a < 0) return 0;
    return std::min(static_cast<std::size_t>(a), b);
}

// A saved list: 1 <= buffer <= kMaxRecordBuffer, 0 <= count < buffer, and
// `count` records of `recordBytes` still in the stream.
bool ReadListHead(Core::File& file, std::int32_t& buffer, std::int32_t& count, std::uint32_t recordBytes) {
    // The buffer is read first because the count's bound depends on it: a buffer of 5 allows
    // counts 0 to 4, so the spare at the count still lies inside the buffer.
    return ReadInt(file, buffer, 1, kMaxRecordBuffer) && ReadBoundedCount(file, count, buffer - 1, recordBytes);
}
}  // namespace

// ---- COLLISION_C

void COLLISION_C::Save(Core::File& file) const {
    file << id;
    contactPosition.Save(file);
    file << contactOrientation << penetrationDistance;
}

// The four values go into locals and are assigned only once all are finite, so a non-finite value
// leaves the record unchanged.
bool COLLISION_C::Load(Core::File& file) {
    std::uint32_t i = 0;
    Math::Point2D p;
    float o = 0, d = 0;
    file >> i;
    p.Load(file);
    file >> o >> d;
    if (!RequireFinite(file, IsFinite(p) && IsFinite(o) && IsFinite(d))) return false;
    id = i;
    contactPosition = p;
    contactOrientation = o;
    penetrationDistance = d;
    return true;
}

// ---- BRECT_C

void BRECT_C::Save(Core::File& file) const {
    file << id;
    rectangleIntersection.Save(file);
    contactPosition.Save(file);
    file << contactOrientation;
}

// Unlike COLLISION_C::Load, the fields are read in place. otherOwner is not part of the save, so
// it is cleared rather than kept from before the load.
bool BRECT_C::Load(Core::File& file) {
    file >> id;
    rectangleIntersection.Load(file);
    contactPosition.Load(file);
    file >> contactOrientation;
    otherOwner = nullptr;
    return RequireFinite(file, IsFinite(contactPosition) && IsFinite(contactOrientation));
}

// ---- CIR_C / LNS_C

ShapeContact::ShapeContact() {
    for (int i = 0; i < 4; ++i) {
        myCircleUserId[i] = static_cast<std::int32_t>(NoUserId);
        myLineSegmentUserId[i] = static_cast<std::int32_t>(NoUserId);
    }
}

void ShapeContact::Save(Core::File& file) const {
    COLLISION_C::Save(file);
    for (int i = 0; i < 4; ++i) {
        contactPoint[i].Save(file);
        file << normal[i] << myCircleUserId[i] << myLineSegmentUserId[i];
    }
    file << numberOfIntersectedPoints << userId;
}

bool ShapeContact::Load(Core::File& file) {
    if (!COLLISION_C::Load(file)) return false;
    for (int i = 0; i < 4; ++i) {
        contactPoint[i].Load(file);
        file >> normal[i] >> myCircleUserId[i] >> myLineSegmentUserId[i];
        // Each slot is checked as soon as it is read, so a non-finite value stops the load before
        // the later slots.
        if (!RequireFinite(file, IsFinite(contactPoint[i]) && IsFinite(normal[i]))) return false;
    }
    // The point count is limited to the four slots the arrays hold.
    if (!ReadInt(file, numberOfIntersectedPoints, 0, 4)) return false;
    file >> userId;
    otherOwner = nullptr;
    return !file.HasFailed();
}

// ---- DGEO_C

DGEO_C::DGEO_C() : lineSegments(5), circles(5) {}

void DGEO_C::Save(Core::File& file) const {
    COLLISION_C::Save(file);
    file << buffer_LineSegments << currentLineSegmentsNumber;
    // Only the counted records are written, clamped to the list length. The spare record and the
    // rest up to the buffer size are not saved, although the buffer size itself is.
    for (std::size_t i = 0; i < Min(currentLineSegmentsNumber, lineSegments.size()); ++i) lineSegments[i].Save(file);
    file << buffer_Circles << currentCirclesNumber;
    for (std::size_t i = 0; i < Min(currentCirclesNumber, circles.size()); ++i) circles[i].Save(file);
    file << deltaBuffer;
}

namespace {
// Loads into a list that already holds records, the one in the copy DGEO_C::Load works on. The
// list grows only when it is shorter than count + 1 and never shrinks, so records past the count
// keep their old contents. Only the added records are charged: a list of 5 with a saved count of 7
// charges 3.
template <typename Record>
bool LoadSubList(Core::File& file, PoolVector<Record>& list, std::int32_t& buffer, std::int32_t& count) {
    if (!ReadListHead(file, buffer, count, kShapeContactBytes)) return false;
    // The records read and the spare one at the count; further spare records
    // the buffer size names are made when a step reaches them.
    const std::size_t needed = static_cast<std::size_t>(count) + 1;
    if (list.size() < needed) {
        if (!LoadBudget::Charge(file, needed - list.size(), sizeof(Record))) return false;
        list.resize(needed);
    }
    for (std::int32_t i = 0; i < count; ++i)
        if (!list[static_cast<std::size_t>(i)].Load(file)) return false;
    return true;
}
}  // namespace

bool DGEO_C::Load(Core::File& file) {
    // Everything loads into a copy that replaces *this only after every read has passed, so a
    // failed load leaves this record unchanged.
    DGEO_C loaded(*this);
    if (!loaded.COLLISION_C::Load(file)) return false;
    // The sub-lists come in the order Save wrote them: segments, circles, then the growth step.
    if (!LoadSubList(file, loaded.lineSegments, loaded.buffer_LineSegments, loaded.currentLineSegmentsNumber) ||
        !LoadSubList(file, loaded.circles, loaded.buffer_Circles, loaded.currentCirclesNumber) ||
        !ReadInt(file, loaded.deltaBuffer, 1, kMaxDeltaBuffer))
        return false;
    loaded.otherOwner = nullptr;
    *this = std::move(loaded);
    return true;
}

// ---- tile-map entries

void TMAP_DATA_BASE::Save(Core::File& file) const { file << id << cellX << cellY << collisionSide << hotSpotIndex; }

bool TMAP_DATA_BASE::Load(Core::File& file) {
    file >> id >> cellX >> cellY >> collisionSide >> hotSpotIndex;
    return !file.HasFailed();
}

void TMAP_DATA::Save(Core::File& file) const {
    TMAP_DATA_BASE::Save(file);
    position.Save(file);
    file << normal << zAngle;
}

bool TMAP_DATA::Load(Core::File& file) {
    TMAP_DATA_BASE::Load(file);
    position.Load(file);
    file >> normal >> zAngle;
    return RequireFinite(file, IsFinite(position) && IsFinite(normal) && IsFinite(zAngle));
}

// ---- TMAP_C

TMAP_C::TMAP_C() : newEntries(20), staticEntries(20) {}

// Commits first and then writes at count - 1, the record just counted: from a count of 0 the
// commit makes it 1 and the entry goes to index 0. The shape lists work the other way, with a test
// filling the record at the count before committing.
void TMAP_C::AddNewEntry(const TMAP_DATA& entry) {
    CommitRecord(newEntries, currentNewIdsNumber, buffer_NewIds, deltaBuffer);
    newEntries[currentNewIdsNumber - 1] = entry;
}

void TMAP_C::AddStaticEntry(std::uint8_t tileId, std::int32_t cellX, std::int32_t cellY, std::int32_t side,
                            std::int32_t hotSpot) {
    CommitRecord(staticEntries, currentStaticIdsNumber, buffer_StaticIds, deltaBuffer);
    TMAP_DATA_BASE& e = staticEntries[currentStaticIdsNumber - 1];
    e.id = tileId;
    e.cellX = cellX;
    e.cellY = cellY;
    e.collisionSide = side;
    e.hotSpotIndex = hotSpot;
}

void TMAP_C::Save(Core::File& file) const {
    COLLISION_C::Save(file);
    // Unlike the generic lists, the counts come before the buffer sizes, and Load reads them in
    // this same order.
    file << deltaBuffer << currentNewIdsNumber << currentStaticIdsNumber << buffer_NewIds << buffer_StaticIds;
    for (std::size_t i = 0; i < std::min<std::size_t>(currentNewIdsNumber, newEntries.size()); ++i)
        newEntries[i].Save(file);
    for (std::size_t i = 0; i < std::min<std::size_t>(currentStaticIdsNumber, staticEntries.size()); ++i)
        staticEntries[i].Save(file);
}

// Reads into locals and into copies of the lists. The record takes the values and swaps in the new
// lists only after every check, so a failed load leaves it unchanged.
bool TMAP_C::Load(Core::File& file) {
    COLLISION_C head(*this);
    if (!head.COLLISION_C::Load(file)) return false;
    std::int32_t delta = 0, nNew = 0, nStatic = 0, bufNew = 0, bufStatic = 0;
    if (!ReadInt(file, delta, 1, kMaxDeltaBuffer)) return false;
    std::int32_t newCount = 0, staticCount = 0;
    // The counts come before the buffer sizes they are checked against, so they are held raw until
    // both sizes are in.
    file >> newCount >> staticCount;
    if (!ReadInt(file, bufNew, 1, kMaxRecordBuffer) || !ReadInt(file, bufStatic, 1, kMaxRecordBuffer)) return false;
    nNew = newCount;
    nStatic = staticCount;
    // Each count must lie below its buffer size, and the counted entries must fit in the bytes
    // left. For example, 3 new and 2 static entries need 3 × 37 + 2 × 17 = 145 bytes. The products
    // are taken in 64 bits.
    if (nNew < 0 || nNew >= bufNew || nStatic < 0 || nStatic >= bufStatic ||
        static_cast<std::uint64_t>(nNew) * kTmapDataBytes + static_cast<std::uint64_t>(nStatic) * kTmapDataBaseBytes >
            file.GetRemaining()) {
        file.SetFailed();
        return false;
    }
    // Both lists hold the entries read and one spare; later entries are made
    // as they are added.
    const std::size_t newNeeded = static_cast<std::size_t>(nNew) + 1;
    const std::size_t staticNeeded = static_cast<std::size_t>(nStatic) + 1;
    if (!LoadBudget::Charge(file, newNeeded, sizeof(TMAP_DATA)) ||
        !LoadBudget::Charge(file, staticNeeded, sizeof(TMAP_DATA_BASE)))
        return false;
    // The copies grow when they are shorter and never shrink, so entries past the count keep their
    // old contents.
    PoolVector<TMAP_DATA> news(newEntries);
    PoolVector<TMAP_DATA_BASE> statics(staticEntries);
    if (news.size() < newNeeded) news.resize(newNeeded);
    if (statics.size() < staticNeeded) statics.resize(staticNeeded);
    for (std::int32_t i = 0; i < nNew; ++i)
        if (!news[static_cast<std::size_t>(i)].Load(file)) return false;
    for (std::int32_t i = 0; i < nStatic; ++i)
        if (!statics[static_cast<std::size_t>(i)].Load(file)) return false;
    // Assigning through COLLISION_C& copies only the head fields that were loaded into head.
    static_cast<COLLISION_C&>(*this) = head;
    otherOwner = nullptr;
    deltaBuffer = static_cast<std::uint32_t>(delta);
    currentNewIdsNumber = static_cast<std::uint32_t>(nNew);
    currentStaticIdsNumber = static_cast<std::uint32_t>(nStatic);
    buffer_NewIds = static_cast<std::uint32_t>(bufNew);
    buffer_StaticIds = static_cast<std::uint32_t>(bufStatic);
    newEntries.swap(news);
    staticEntries.swap(statics);
    return true;
}

// ---- CollisionResults

CollisionResults::CollisionResults()
    : boundingRectangles(5), dynamicGeometries(5), circles(5), lineSegments(5), tileMaps(20) {}

void CollisionResults::Reset() {
    currentBoundingRectanglesNumber = 0;
    // Dynamic-geometry records up to the buffer size, clamped to the list length, each have their
    // sub-list counts set to 0. Only slot 0 of every sub-record's user ids is cleared, the slot
    // Write in the pair tests fills.
    for (std::size_t g = 0; g < Min(buffer_DynamicGeometries, dynamicGeometries.size()); ++g) {
        DGEO_C& d = dynamicGeometries[g];
        for (std::size_t i = 0; i < Min(d.buffer_Circles, d.circles.size()); ++i) {
            d.circles[i].myLineSegmentUserId[0] = static_cast<std::int32_t>(NoUserId);
            d.circles[i].myCircleUserId[0] = static_cast<std::int32_t>(NoUserId);
        }
        for (std::size_t i = 0; i < Min(d.buffer_LineSegments, d.lineSegments.size()); ++i) {
            d.lineSegments[i].myLineSegmentUserId[0] = static_cast<std::int32_t>(NoUserId);
            d.lineSegments[i].myCircleUserId[0] = static_cast<std::int32_t>(NoUserId);
        }
        d.currentCirclesNumber = 0;
        d.currentLineSegmentsNumber = 0;
    }
    currentDynamicGeometriesNumber = 0;
    // Shared by the circle and segment lists, which have the same ShapeContact layout. It clears
    // all four slots and the point count of each record up to the buffer size.
    auto resetShapes = [](auto& list, std::int32_t buffer) {
        for (std::size_t i = 0; i < Min(buffer, list.size()); ++i) {
            for (int k = 0; k < 4; ++k) {
                list[i].myCircleUserId[k] = static_cast<std::int32_t>(NoUserId);
                list[i].myLineSegmentUserId[k] = static_cast<std::int32_t>(NoUserId);
            }
            list[i].numberOfIntersectedPoints = 0;
        }
    };
    resetShapes(circles, buffer_Circles);
    currentCirclesNumber = 0;
    resetShapes(lineSegments, buffer_LineSegments);
    currentLineSegmentsNumber = 0;
    // Every tile map in the list has both entry counts zeroed, not only those up to its buffer
    // size. The entries themselves are kept.
    for (TMAP_C& t : tileMaps) {
        t.currentStaticIdsNumber = 0;
        t.currentNewIdsNumber = 0;
    }
    currentTileMapsNumber = 0;
}

bool CollisionResults::HasAnyContact() const {
    return currentBoundingRectanglesNumber > 0 || currentDynamicGeometriesNumber > 0 || currentCirclesNumber > 0 ||
           currentLineSegmentsNumber > 0 || currentTileMapsNumber > 0;
}

namespace {
// Writes in the order LoadList reads: buffer size, count, then the counted records clamped to the
// list length.
template <typename Record>
void SaveList(Core::File& file, const PoolVector<Record>& list, std::int32_t buffer, std::int32_t count) {
    file << buffer << count;
    for (std::size_t i = 0; i < Min(count, list.size()); ++i) list[i].Save(file);
}

// Replaces the list outright with count + 1 default records, the last being the spare. The saved
// buffer size is kept even though the list is shorter, and CommitRecord makes the missing records.
// defaultBytes is the cost of one default record together with its own sub-lists.
template <typename Record>
bool LoadList(Core::File& file, PoolVector<Record>& list, std::int32_t& buffer, std::int32_t& count,
              std::uint32_t recordBytes, std::uint64_t defaultBytes) {
    if (!ReadListHead(file, buffer, count, recordBytes)) return false;
    // The records read and the spare one at the count: the buffer size the
    // save names is kept, its further spare records made when reached.
    const std::size_t needed = static_cast<std::size_t>(count) + 1;
    // The charge comes before the clear and resize, so a refused charge leaves the list as it was.
    if (!LoadBudget::Charge(file, needed, defaultBytes)) return false;
    list.clear();
    list.resize(needed);
    for (std::int32_t i = 0; i < count; ++i)
        if (!list[static_cast<std::size_t>(i)].Load(file)) return false;
    return true;
}
}  // namespace

void CollisionResults::Save(Core::File& file) const {
    SaveList(file, boundingRectangles, buffer_BoundingRectangles, currentBoundingRectanglesNumber);
    SaveList(file, dynamicGeometries, buffer_DynamicGeometries, currentDynamicGeometriesNumber);
    SaveList(file, circles, buffer_Circles, currentCirclesNumber);
    SaveList(file, lineSegments, buffer_LineSegments, currentLineSegmentsNumber);
    SaveList(file, tileMaps, buffer_TileMaps, currentTileMapsNumber);
    file << deltaBuffer << deltaBuffer_TileMaps;
}

bool CollisionResults::Load(Core::File& file) {
    LoadBudget budget(file);
    // Built from Empty, so its lists hold no default records until LoadList sizes them. *this
    // takes r only after every part has loaded.
    CollisionResults r{Empty{}};
    // A default DGEO_C holds 5 segment and 5 circle records, and a default TMAP_C holds 20 new and
    // 20 static entries, so each loaded record is charged for these as well.
    constexpr std::uint64_t kDgeoDefault = sizeof(DGEO_C) + 5 * sizeof(LNS_C) + 5 * sizeof(CIR_C);
    constexpr std::uint64_t kTmapDefault = sizeof(TMAP_C) + 20 * sizeof(TMAP_DATA) + 20 * sizeof(TMAP_DATA_BASE);
    if (!LoadList(file, r.boundingRectangles, r.buffer_BoundingRectangles, r.currentBoundingRectanglesNumber,
                  kBrectBytes, sizeof(BRECT_C)) ||
        !LoadList(file, r.dynamicGeometries, r.buffer_DynamicGeometries, r.currentDynamicGeometriesNumber,
                  kDgeoMinBytes, kDgeoDefault) ||
        !LoadList(file, r.circles, r.buffer_Circles, r.currentCirclesNumber, kShapeContactBytes, sizeof(CIR_C)) ||
        !LoadList(file, r.lineSegments, r.buffer_LineSegments, r.currentLineSegmentsNumber, kShapeContactBytes,
                  sizeof(LNS_C)) ||
        !LoadList(file, r.tileMaps, r.buffer_TileMaps, r.currentTileMapsNumber, kTmapMinBytes, kTmapDefault) ||
        !ReadInt(file, r.deltaBuffer, 1, kMaxDeltaBuffer))
        return false;
    file >> r.deltaBuffer_TileMaps;
    // This catches a failed read of the last field before anything is committed.
    if (file.HasFailed()) return false;
    *this = std::move(r);
    return true;
}

}  // namespace Collision2D
