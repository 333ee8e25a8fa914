/*
 * Keeps one layer's collision objects in four pointer arrays, one per kind, which own their
 * objects and are used from index 1. AddObject stores an object at the kind's next index, with
 * dynamic objects taking freed indices first, and keeps each array one entry ahead of its number;
 * static circles and segments are then filed into the grid cells they reach. The Remove methods
 * delete an object, empty its entry and list the index as free. Save writes the four free lists,
 * then each array's capacity, number and live objects in index order, then the layer counter, the
 * reserved values and the grid. Load reads the same order and checks every count against the
 * stream before it allocates.
 */
#include "Collision_Layer.h"

#include <algorithm>
#include <cmath>

#include "Collision_DynamicObject.h"
#include "Collision_Shapes.h"
#include "Collision_TileMap.h"
#include "Core_File.h"

namespace Collision2D {

namespace {
// Every truncated coordinate and cell number is clamped to plus or minus 2^30, which keeps them
// inside int range.
constexpr std::int32_t kIntLimit = 1 << 30;

// Returns null for index 0, for an index at or past the kind's number, and for one past the
// array's size, so a layer built for loading, with its arrays still empty, answers null.
template <typename T>
T* Entry(const PoolVector<T*>& array, std::int32_t number, std::int32_t index) {
    if (index < 1 || index >= number || static_cast<std::size_t>(index) >= array.size()) return nullptr;
    return array[static_cast<std::size_t>(index)];
}

// Each entry is deleted and set to null, but the array keeps its size and the kind's number is
// left as it is; RemoveStaticObjects resets the numbers itself.
template <typename T>
void DeleteAll(PoolVector<T*>& array) {
    for (T*& p : array) {
        delete p;
        p = nullptr;
    }
}
}  // namespace

// Each array starts with `growth` null entries, and the layer takes LayerCounter's value before
// the counter is incremented.
CollisionLayer::CollisionLayer()
    : dynamicObjects_(static_cast<std::size_t>(kDynamicGrowth), nullptr),
      staticCircles_(static_cast<std::size_t>(kStaticGrowth), nullptr),
      staticLineSegments_(static_cast<std::size_t>(kStaticGrowth), nullptr),
      tileMaps_(static_cast<std::size_t>(kStaticGrowth), nullptr),
      layerIndex_(LayerCounter++) {
    // The default grid has its cells at once, so a layer can be stepped
    // before the engine sets its grid.
    grid_.Build({0, 0}, 640, 480, 4, 6, 100);
}

// Nothing is allocated here and LayerCounter is not touched; Load fills the arrays, numbers and
// grid.
CollisionLayer::CollisionLayer(ForLoading) {}

// The layer owns every object still held in its four arrays, so they are deleted with it.
CollisionLayer::~CollisionLayer() {
    Core::ForgetScriptHandles(this);
    DeleteAll(dynamicObjects_);
    DeleteAll(staticCircles_);
    DeleteAll(staticLineSegments_);
    DeleteAll(tileMaps_);
}

int CollisionLayer::PushToLua(lua_State* state) { return Core::PushScriptObject(state, this, "CollisionLayer"); }

// Keeps the array larger than `number`, so the kind's next index always has an entry. Example:
// with number 25, size 25 and growth 25, the array becomes 50. The second check covers a growth
// too small: with number 40, size 25 and growth 10, the first resize gives 35, which is still too
// small, so the array becomes 41.
template <typename T>
void CollisionLayer::Grow(PoolVector<T*>& array, std::int32_t number, std::int32_t growth) {
    if (static_cast<std::size_t>(number) >= array.size()) array.resize(array.size() + static_cast<std::size_t>(growth), nullptr);
    if (static_cast<std::size_t>(number) >= array.size()) array.resize(static_cast<std::size_t>(number) + 1, nullptr);
}

// A null object returns 0 at once. The position is used only by dynamic objects and tile maps, so
// it is checked for finiteness only for those kinds.
CollisionObjectId CollisionLayer::AddObject(MainCollisionObject* object, const Math::Point2D& position) {
    if (!object) return 0;
    if ((object->type == kTypeDynamic || object->type == kTypeTileMap) && !IsFinite(position)) {
        Refuse("a position that is not finite");
        return 0;
    }
    std::int32_t index = 0;
    std::uint8_t z = 0;
    switch (object->type) {
        case kTypeDynamic: {
            auto* dynamic = static_cast<DynamicObject*>(object);
            // Taking the front makes reuse first-in, first-out; erasing the front shifts the rest
            // of the list.
            if (!freeDynamicSlots_.empty()) {
                index = freeDynamicSlots_.front();
                freeDynamicSlots_.erase(freeDynamicSlots_.begin());
            } else {
                // A refusal here leaves the object with the caller.
                if (dynamicObjectsNumber_ > kMaxDynamicIndex) return 0;
                index = dynamicObjectsNumber_++;
                Grow(dynamicObjects_, dynamicObjectsNumber_, kDynamicGrowth);
            }
            // The entry is in bounds because every earlier Grow kept the array larger than the
            // number.
            dynamicObjects_[static_cast<std::size_t>(index)] = dynamic;
            dynamic->SetSlot(index);
            dynamic->SetPosition(position);
            z = dynamic->GetZ_Collision();
            break;
        }
        case kTypeStaticCircle: {
            if (circlesNumber_ > kMaxStaticCircleIndex) return 0;
            auto* circle = static_cast<StaticCollisionCircle*>(object);
            // Without its circle it is not a shape (and its save would not load).
            if (!circle->GetCircle()) {
                Refuse("a static circle without its circle");
                return 0;
            }
            // Freed circle indices are not taken here: the new circle always goes at
            // circlesNumber_.
            index = circlesNumber_;
            staticCircles_[static_cast<std::size_t>(index)] = circle;
            circle->SetSlot(index);
            // The number is incremented before filing because FileStaticCircle fetches the circle
            // through GetStaticCircle, which returns null for any index at or past circlesNumber_;
            // filed earlier, the circle would reach no cell.
            Grow(staticCircles_, ++circlesNumber_, kStaticGrowth);
            FileStaticCircle(index);
            z = circle->GetZ_Collision();
            break;
        }
        case kTypeStaticLineSegment: {
            if (lineSegmentsNumber_ > kMaxStaticLineSegmentIndex) return 0;
            auto* segment = static_cast<StaticCollisionLineSegment*>(object);
            if (!segment->GetLineSegment()) {
                Refuse("a static segment without its segment");
                return 0;
            }
            index = lineSegmentsNumber_;
            staticLineSegments_[static_cast<std::size_t>(index)] = segment;
            segment->SetSlot(index);
            // As for circles, the number must grow before FileStaticLineSegment can find the
            // segment.
            Grow(staticLineSegments_, ++lineSegmentsNumber_, kStaticGrowth);
            FileStaticLineSegment(index);
            z = segment->GetZ_Collision();
            break;
        }
        case kTypeTileMap: {
            // Tile maps are given no slot and are not filed into the grid; the step tests each of
            // them against an object's swept rectangle directly.
            if (tileMapsNumber_ > kMaxTileMapIndex) return 0;
            auto* map = static_cast<TileMap*>(object);
            index = tileMapsNumber_;
            tileMaps_[static_cast<std::size_t>(index)] = map;
            map->SetPosition(position);
            Grow(tileMaps_, ++tileMapsNumber_, kStaticGrowth);
            z = map->GetZ_Collision();
            break;
        }
        default:
            return 0;
    }
    // The identifier combines the kind's base plus the index with the layer index and the object's
    // z.
    return PackCollisionObjectId(KindBase(object->type) + static_cast<std::uint32_t>(index), layerIndex_, z);
}

// Each copy is owned by this layer once AddObject accepts it and is deleted here when AddObject
// refuses it. The owner is set only on dynamic and tile-map copies, and only after they are
// accepted.
CollisionObjectId CollisionLayer::CloneObject(std::uint32_t kindAndIndex, const Math::Point2D& position,
                                              Core::Object* owner) {
    const IdKind kind = ClassifyKindAndIndex(kindAndIndex);
    switch (kind.type) {
        case kTypeDynamic: {
            const DynamicObject* source = GetDynamicObject(kind.index);
            if (!source) return 0;
            DynamicObject* copy = source->Clone();
            const CollisionObjectId id = AddObject(copy, position);
            if (!id) {
                delete copy;
                return 0;
            }
            copy->SetOwner(owner);
            return id;
        }
        case kTypeStaticCircle: {
            const StaticCollisionCircle* source = GetStaticCircle(kind.index);
            // The band is checked before copying, so no copy is built only to be refused; for
            // dynamic objects the limit is left to AddObject.
            if (!source || circlesNumber_ > kMaxStaticCircleIndex) return 0;
            auto* copy = new StaticCollisionCircle(*source);
            const CollisionObjectId id = AddObject(copy, position);
            if (!id) delete copy;
            return id;
        }
        case kTypeStaticLineSegment: {
            const StaticCollisionLineSegment* source = GetStaticLineSegment(kind.index);
            if (!source || lineSegmentsNumber_ > kMaxStaticLineSegmentIndex) return 0;
            auto* copy = new StaticCollisionLineSegment(*source);
            const CollisionObjectId id = AddObject(copy, position);
            if (!id) delete copy;
            return id;
        }
        case kTypeTileMap: {
            const TileMap* source = GetTileMap(kind.index);
            if (!source || tileMapsNumber_ > kMaxTileMapIndex) return 0;
            TileMap* copy = source->Clone();
            const CollisionObjectId id = AddObject(copy, position);
            if (!id) {
                delete copy;
                return 0;
            }
            copy->SetOwner(owner);
            return id;
        }
        default:
            return 0;
    }
}

// An index that is out of range or already empty finds null and returns early, so removing twice
// never lists the same index twice, which Load's free-list check would reject.
void CollisionLayer::RemoveDynamicObject(std::int32_t index) {
    DynamicObject* object = GetDynamicObject(index);
    if (!object) return;
    delete object;
    dynamicObjects_[static_cast<std::size_t>(index)] = nullptr;
    freeDynamicSlots_.push_back(index);
}

// Grid cells may still list the removed index; GetStaticCircle then returns null for it, and the
// step skips it.
void CollisionLayer::RemoveStaticCircle(std::int32_t index) {
    StaticCollisionCircle* circle = GetStaticCircle(index);
    if (!circle) return;
    delete circle;
    staticCircles_[static_cast<std::size_t>(index)] = nullptr;
    freeCircleSlots_.push_back(index);
}

void CollisionLayer::RemoveStaticLineSegment(std::int32_t index) {
    StaticCollisionLineSegment* segment = GetStaticLineSegment(index);
    if (!segment) return;
    delete segment;
    staticLineSegments_[static_cast<std::size_t>(index)] = nullptr;
    freeLineSegmentSlots_.push_back(index);
}

void CollisionLayer::RemoveTileMap(std::int32_t index) {
    TileMap* map = GetTileMap(index);
    if (!map) return;
    delete map;
    tileMaps_[static_cast<std::size_t>(index)] = nullptr;
    freeTileMapSlots_.push_back(index);
}

// The arrays keep their size with every entry null. Numbers of 1 with empty free lists mean the
// next shapes start again at index 1.
void CollisionLayer::RemoveStaticObjects() {
    DeleteAll(staticCircles_);
    DeleteAll(staticLineSegments_);
    circlesNumber_ = 1;
    lineSegmentsNumber_ = 1;
    freeCircleSlots_.clear();
    freeLineSegmentSlots_.clear();
    grid_.ClearStaticObjects();
}

bool CollisionLayer::SetGrid(const Math::Point2D& origin, std::int32_t width, std::int32_t height,
                             std::int32_t rows, std::int32_t columns, std::int32_t cellSize) {
    // Returns the grid's Build result.
    return grid_.Build(origin, width, height, rows, columns, cellSize);
}

DynamicObject* CollisionLayer::GetDynamicObject(std::int32_t index) const {
    return Entry(dynamicObjects_, dynamicObjectsNumber_, index);
}
StaticCollisionCircle* CollisionLayer::GetStaticCircle(std::int32_t index) const {
    return Entry(staticCircles_, circlesNumber_, index);
}
StaticCollisionLineSegment* CollisionLayer::GetStaticLineSegment(std::int32_t index) const {
    return Entry(staticLineSegments_, lineSegmentsNumber_, index);
}
TileMap* CollisionLayer::GetTileMap(std::int32_t index) const { return Entry(tileMaps_, tileMapsNumber_, index); }

// ---- grid filing

void CollisionLayer::FileStaticCircle(std::int32_t index) {
    const StaticCollisionCircle* shape = GetStaticCircle(index);
    if (!shape || !shape->GetCircle() || !grid_.IsBuilt()) return;
    const Math::Point2D& origin = grid_.GetOrigin();
    const float cx = shape->GetCircle()->GetCenter().x - origin.x;
    const float cy = shape->GetCircle()->GetCenter().y - origin.y;
    const float r = shape->GetCircle()->GetRadius();
    const float s = grid_.GetCellSize();
    std::int32_t lastColumn = 0, lastRow = 0;
    bool first = true;
    for (float a = 0.0f; a < 6.283185307179586; a += 0.017453292f) {
        const std::int32_t x = TruncateClamped(cx + r * std::cos(a) + 0.5f, -kIntLimit, kIntLimit);
        const std::int32_t y = TruncateClamped(cy + r * std::sin(a) + 0.5f, -kIntLimit, kIntLimit);
        const std::int32_t column = TruncateClamped(static_cast<float>(x) / s, -kIntLimit, kIntLimit);
        const std::int32_t row = TruncateClamped(static_cast<float>(y) / s, -kIntLimit, kIntLimit);
        if (first || column != lastColumn || row != lastRow) grid_.AddStaticCircle(column, row, index);
        first = false;
        lastColumn = column;
        lastRow = row;
    }
}

// The candidate cells are the box of the endpoints' cells, clamped to the grid. A cell is filed
// when the segment leaves the grid, when an endpoint lies in the cell (the bounds are closed, so
// an endpoint on a shared border counts for both cells), or when the segment crosses or runs along
// one of the cell's four edges. Example: from (50, 50) to (250, 50) with cells of 100: columns
// 0..2 of row 0; cells 0 and 2 hold an endpoint and cell 1 is met through its edges.
void CollisionLayer::FileStaticLineSegment(std::int32_t index) {
    const StaticCollisionLineSegment* shape = GetStaticLineSegment(index);
    if (!shape || !shape->GetLineSegment() || !grid_.IsBuilt()) return;
    const Math::Point2D& origin = grid_.GetOrigin();
    const Math::Point2D a(shape->GetLineSegment()->GetPointA().x - origin.x,
                          shape->GetLineSegment()->GetPointA().y - origin.y);
    const Math::Point2D b(shape->GetLineSegment()->GetPointB().x - origin.x,
                          shape->GetLineSegment()->GetPointB().y - origin.y);
    const Math::LineSegment2D segment(a, b);
    const float s = grid_.GetCellSize();
    const std::int32_t lastColumn = grid_.GetColumns() - 1;
    const std::int32_t lastRow = grid_.GetRows() - 1;
    std::int32_t c0 = TruncateClamped(a.x / s, -kIntLimit, kIntLimit);
    std::int32_t c1 = TruncateClamped(b.x / s, -kIntLimit, kIntLimit);
    std::int32_t r0 = TruncateClamped(a.y / s, -kIntLimit, kIntLimit);
    std::int32_t r1 = TruncateClamped(b.y / s, -kIntLimit, kIntLimit);
    // Endpoints can come in any order, so the ranges are sorted before clamping, or the loops
    // below would run zero times.
    if (c0 > c1) std::swap(c0, c1);
    if (r0 > r1) std::swap(r0, r1);
    c0 = std::clamp(c0, 0, lastColumn);
    c1 = std::clamp(c1, 0, lastColumn);
    r0 = std::clamp(r0, 0, lastRow);
    r1 = std::clamp(r1, 0, lastRow);
    // Objects outside the grid are filed into its border cells; a segment
    // that leaves the grid is filed into every cell of its clamped range, so
    // those objects still meet it.
    const float gridRight = static_cast<float>(lastColumn + 1) * s;
    const float gridTop = static_cast<float>(lastRow + 1) * s;
    // The extent tested is columns times cell size by rows times cell size, not the width and
    // height passed to Build.
    auto inside = [&](const Math::Point2D& p) { return p.x >= 0 && p.x <= gridRight && p.y >= 0 && p.y <= gridTop; };
    const bool leaves = !inside(a) || !inside(b);
    for (std::int32_t i = c0; i <= c1; ++i)
        for (std::int32_t j = r0; j <= r1; ++j) {
            bool hit = leaves;
            if (!hit) {
                const float x0 = static_cast<float>(i) * s, x1 = static_cast<float>(i + 1) * s;
                const float y0 = static_cast<float>(j) * s, y1 = static_cast<float>(j + 1) * s;
                auto inCell = [&](const Math::Point2D& p) { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; };
                hit = inCell(a) || inCell(b);
            }
            if (!hit) {
                const GridCell& cell = grid_.Cell(i, j);
                for (const Math::LineSegment2D* edge : {&cell.topEdge, &cell.leftEdge, &cell.rightEdge, &cell.bottomEdge}) {
                    const int code = Math::ClassifyLineSegments(segment, *edge);
                    if (code == Math::kCrossing || code == Math::kCollinearOverlap) {
                        hit = true;
                        break;
                    }
                }
            }
            if (hit) grid_.AddStaticLineSegment(i, j, index);
        }
}

// ---- save and load

namespace {
// The count is written before the values, which is the layout LoadList reads back.
void SaveList(Core::File& file, const PoolVector<std::int32_t>& list) {
    file << static_cast<std::int32_t>(list.size());
    for (std::int32_t v : list) file << v;
}

// All four lists are bounded by the dynamic band's limit. The failure state after the reads
// decides the result, so a short list fails here.
bool LoadList(Core::File& file, PoolVector<std::int32_t>& list) {
    std::int32_t count = 0;
    if (!ReadBoundedCount(file, count, kMaxDynamicIndex, 4)) return false;
    list.assign(static_cast<std::size_t>(count), 0);
    for (std::int32_t& v : list) file >> v;
    return !file.HasFailed();
}

// Free indices lie in 1..number - 1 and are listed once.
bool ValidFreeList(const PoolVector<std::int32_t>& list, std::int32_t number) {
    // A sorted copy puts duplicates side by side; an empty list is valid.
    PoolVector<std::int32_t> sorted(list);
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        if (sorted[i] < 1 || sorted[i] >= number) return false;
        if (i > 0 && sorted[i] == sorted[i - 1]) return false;
    }
    return true;
}

// The search is linear, and LoadObjects runs it once for every index.
bool Listed(const PoolVector<std::int32_t>& list, std::int32_t index) {
    return std::find(list.begin(), list.end(), index) != list.end();
}

// Capacity and number of one array: 1 <= number < capacity, the number
// within the kind's band, and the objects (at least `objectBytes` each) that
// are not freed still in the stream.
bool ReadArrayHead(Core::File& file, std::int32_t& capacity, std::int32_t& number, std::int32_t maxIndex,
                   std::int32_t growth, const PoolVector<std::int32_t>& freeList, std::uint32_t objectBytes) {
    // The capacity must lie in 2 .. maxIndex + 1 + growth and the number in 1 .. maxIndex + 1.
    if (!ReadInt(file, capacity, 2, maxIndex + 1 + growth) || !ReadInt(file, number, 1, maxIndex + 1)) return false;
    if (number >= capacity || !ValidFreeList(freeList, number)) {
        file.SetFailed();
        return false;
    }
    // ValidFreeList has just ensured the free indices are distinct and in 1..number - 1, so this
    // never goes below zero. Example: number 6 with free list [2, 4] gives 3 dynamic objects,
    // which need at least 3 × 410 = 1230 bytes still in the stream.
    const std::uint64_t present = static_cast<std::uint64_t>(number - 1) - freeList.size();
    if (present * objectBytes > file.GetRemaining()) {
        file.SetFailed();
        return false;
    }
    // The head passes only if charging capacity × pointer size to the load budget succeeds.
    return LoadBudget::Charge(file, static_cast<std::uint64_t>(capacity), sizeof(void*));
}

template <typename T, typename Make>
bool LoadObjects(Core::File& file, PoolVector<T*>& array, std::int32_t capacity, std::int32_t number,
                 const PoolVector<std::int32_t>& freeList, Make make) {
    // Every entry starts null, so the free indices and the entries from number to capacity stay
    // empty.
    array.assign(static_cast<std::size_t>(capacity), nullptr);
    for (std::int32_t i = 1; i < number; ++i) {
        if (Listed(freeList, i)) continue;
        T* object = make();
        // The object is stored before it loads, so after a failed Load it stays in the array and
        // the layer's destructor deletes it.
        array[static_cast<std::size_t>(i)] = object;
        if (!object->Load(file)) return false;
    }
    return true;
}
}  // namespace

// Only non-null entries are written, in index order, and Load expects the empty entries to be
// exactly the free-listed indices, which the Remove methods keep true.
void CollisionLayer::Save(Core::File& file) const {
    SaveList(file, freeDynamicSlots_);
    SaveList(file, freeCircleSlots_);
    SaveList(file, freeLineSegmentSlots_);
    SaveList(file, freeTileMapSlots_);
    file << static_cast<std::int32_t>(dynamicObjects_.size()) << dynamicObjectsNumber_;
    for (std::int32_t i = 1; i < dynamicObjectsNumber_; ++i)
        if (const DynamicObject* o = GetDynamicObject(i)) o->Save(file);
    file << static_cast<std::int32_t>(staticCircles_.size()) << circlesNumber_;
    for (std::int32_t i = 1; i < circlesNumber_; ++i)
        if (const StaticCollisionCircle* c = GetStaticCircle(i)) c->Save(file);
    file << static_cast<std::int32_t>(staticLineSegments_.size()) << lineSegmentsNumber_;
    for (std::int32_t i = 1; i < lineSegmentsNumber_; ++i)
        if (const StaticCollisionLineSegment* s = GetStaticLineSegment(i)) s->Save(file);
    file << static_cast<std::int32_t>(tileMaps_.size()) << tileMapsNumber_;
    for (std::int32_t i = 1; i < tileMapsNumber_; ++i)
        if (const TileMap* t = GetTileMap(i)) t->Save(file);
    file << LayerCounter << layerIndex_;
    reservedRectangle_.Save(file);
    reservedPoint_.Save(file);
    grid_.Save(file);
}

bool CollisionLayer::Load(Core::File& file) {
    // The budget lives for the whole load; each ReadArrayHead charges against it.
    LoadBudget budget(file);
    if (!LoadList(file, freeDynamicSlots_) || !LoadList(file, freeCircleSlots_) ||
        !LoadList(file, freeLineSegmentSlots_) || !LoadList(file, freeTileMapSlots_))
        return false;
    std::int32_t capacity = 0;
    // One capacity local is reused for the four arrays, since each head is read just before its
    // objects.
    if (!ReadArrayHead(file, capacity, dynamicObjectsNumber_, kMaxDynamicIndex, kDynamicGrowth, freeDynamicSlots_, 410) ||
        !LoadObjects(file, dynamicObjects_, capacity, dynamicObjectsNumber_, freeDynamicSlots_,
                     [] { return new DynamicObject(); }))
        return false;
    // A dynamic object carries its own slot in the stream, and every stored slot must match its
    // index; static shapes are given their slots after loading instead.
    for (std::int32_t i = 1; i < dynamicObjectsNumber_; ++i)
        if (const DynamicObject* o = GetDynamicObject(i); o && o->GetSlot() != i) {
            file.SetFailed();
            return false;
        }
    if (!ReadArrayHead(file, capacity, circlesNumber_, kMaxStaticCircleIndex, kStaticGrowth, freeCircleSlots_, 30) ||
        !LoadObjects(file, staticCircles_, capacity, circlesNumber_, freeCircleSlots_,
                     [] { return new StaticCollisionCircle(StaticCollisionCircle::ForLoading{}); }))
        return false;
    if (!ReadArrayHead(file, capacity, lineSegmentsNumber_, kMaxStaticLineSegmentIndex, kStaticGrowth,
                       freeLineSegmentSlots_, 34) ||
        !LoadObjects(file, staticLineSegments_, capacity, lineSegmentsNumber_, freeLineSegmentSlots_,
                     [] { return new StaticCollisionLineSegment(StaticCollisionLineSegment::ForLoading{}); }))
        return false;
    if (!ReadArrayHead(file, capacity, tileMapsNumber_, kMaxTileMapIndex, kStaticGrowth, freeTileMapSlots_, 61) ||
        !LoadObjects(file, tileMaps_, capacity, tileMapsNumber_, freeTileMapSlots_,
                     [] { return new TileMap(TileMap::ForLoading{}); }))
        return false;
    for (std::int32_t i = 1; i < circlesNumber_; ++i)
        if (StaticCollisionCircle* c = GetStaticCircle(i)) c->SetSlot(i);
    for (std::int32_t i = 1; i < lineSegmentsNumber_; ++i)
        if (StaticCollisionLineSegment* s = GetStaticLineSegment(i)) s->SetSlot(i);
    // The counter is read into a local and copied to LayerCounter only after the grid has loaded,
    // so a failed load leaves LayerCounter unchanged.
    std::uint8_t counter = 0;
    file >> counter >> layerIndex_;
    reservedRectangle_.Load(file);
    reservedPoint_.Load(file);
    if (file.HasFailed()) return false;
    // The grid is loaded last and is given the three numbers it receives.
    if (!grid_.Load(file, dynamicObjectsNumber_, circlesNumber_, lineSegmentsNumber_)) return false;
    LayerCounter = counter;
    return true;
}

}  // namespace Collision2D
