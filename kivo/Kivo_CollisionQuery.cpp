/*
 * Answers questions about one dynamic object's latest collision results by walking the record
 * lists in results_. Each list is bounded both by the count the collision step wrote and by the
 * list's real size. Record getters go through RecordAt and searches go through Live. Owner lookups
 * turn a record's id back into an object through the current game's collision engine, so they only
 * see objects that still exist there. Shape searches share two private helpers, and both tile-map
 * entry queries share Filter, which returns entry indices as bytes.
 */
#include "Kivo_CollisionQuery.h"

#include "Collision_Engine.h"
#include "Collision_TileMap.h"
#include "Kivo_Game.h"
#include "Kivo_GameObject.h"

#include <algorithm>

namespace Kivo {

namespace {

// Returns a pointer to record `index` when it is below both the step's count and the list's size,
// and null otherwise. The size is capped at the largest int32 so the comparison stays signed. For
// example, count 3, size 2 and index 2 give null.
template <typename List>
auto* RecordAt(List& list, std::int32_t count, std::int32_t index) {
    using Record = typename List::value_type;
    const std::int32_t held = static_cast<std::int32_t>(std::min<std::size_t>(list.size(), 0x7fffffff));
    return index >= 0 && index < count && index < held ? &list[static_cast<std::size_t>(index)]
                                                       : static_cast<Record*>(nullptr);
}

// The first `count` records of a list (never more than it holds).
template <typename List>
std::size_t Live(const List& list, std::int32_t count) {
    // A zero or negative count yields 0, so a negative count never becomes a huge size_t.
    return count <= 0 ? 0 : std::min(list.size(), static_cast<std::size_t>(count));
}

// The owner of the collision object `id` when it is of `type`.
Core::Object* OwnerOf(std::uint32_t id, std::int32_t type) {
    // With no current game, or a game without a collision engine, the result is null and no lookup
    // is made.
    Collision2D::CollisionEngine* engine = Game::CurrentCollisionEngine();
    Collision2D::MainCollisionObject* object = engine ? engine->GetObject(id) : nullptr;
    // An id that now names an object of another type, such as a tile map where a dynamic object is
    // expected, counts as having no owner.
    return object && object->GetType() == type ? object->GetOwner() : nullptr;
}

// The dynamic_cast turns a non-game-object owner into null, so such an owner never matches a name.
bool OwnerNamed(std::uint32_t id, std::int32_t type, const Core::String& name) {
    const auto* owner = dynamic_cast<GameObject*>(OwnerOf(id, type));
    return owner && owner->GetName() == name;
}

std::int32_t PointCount(const Collision2D::ShapeContact& contact) {
    // The clamp keeps the loop in ShapeMatches to at most four entries of the per-point id arrays,
    // even for a corrupt or negative count.
    return std::clamp(contact.numberOfIntersectedPoints, 0, 4);
}

bool ShapeMatches(const Collision2D::ShapeContact& contact, bool segment, std::int32_t myId, bool withOther,
                  std::int32_t otherId) {
    // With an other-shape filter, the contact's userId must match first. The signed otherId is
    // compared after a cast to unsigned.
    if (withOther && contact.userId != static_cast<std::uint32_t>(otherId)) return false;
    // Each intersection point records which of this object's segments or circles took part. Any
    // point naming myId is a match.
    const std::int32_t* mine = segment ? contact.myLineSegmentUserId : contact.myCircleUserId;
    const std::int32_t points = PointCount(contact);
    for (std::int32_t i = 0; i < points; ++i)
        if (mine[i] == myId) return true;
    return false;
}

template <typename Entry>
std::vector<std::uint8_t> Filter(const Collision2D::PoolVector<Entry>& entries, std::uint32_t count,
                                 const CollisionQuery::TileEntryFilter& filter, std::int32_t start) {
    std::vector<std::uint8_t> out;
    // The end is the smallest of the list size, the contact's count and 256, because indices are
    // returned as bytes. For example, size 300 and count 280 stop after index 255.
    const std::size_t end = std::min<std::size_t>({entries.size(), count, 256});
    // A negative start begins at 0. A start at or past the end gives an empty result.
    for (std::size_t i = static_cast<std::size_t>(std::max(start, 0)); i < end; ++i) {
        const Collision2D::TMAP_DATA_BASE& e = entries[i];
        // Each criterion is skipped at its wildcard value (255, a negative number, or a side of
        // 0). A default-constructed filter therefore returns every index from start to end.
        if (filter.id != 255 && e.id != filter.id) continue;
        if (filter.hotSpotIndex >= 0 && e.hotSpotIndex != filter.hotSpotIndex) continue;
        if (filter.cellX >= 0 && e.cellX != filter.cellX) continue;
        if (filter.cellY >= 0 && e.cellY != filter.cellY) continue;
        if (filter.collisionSide != 0 && e.collisionSide != filter.collisionSide) continue;
        out.push_back(static_cast<std::uint8_t>(i));
    }
    return out;
}

}  // namespace

// shapes selects the precise-geometry contacts instead of the bounding-rectangle contacts.
std::int32_t CollisionQuery::GetNumberOfCollidedSprites(bool shapes) const {
    if (!results_) return 0;
    return shapes ? results_->currentDynamicGeometriesNumber : results_->currentBoundingRectanglesNumber;
}

std::int32_t CollisionQuery::GetNumberOfCollidedCircles() const {
    return results_ ? results_->currentCirclesNumber : 0;
}

std::int32_t CollisionQuery::GetNumberOfCollidedLineSegments() const {
    return results_ ? results_->currentLineSegmentsNumber : 0;
}

std::int32_t CollisionQuery::GetNumberOfCollidedTileMaps() const {
    return results_ ? results_->currentTileMapsNumber : 0;
}

const Collision2D::DGEO_C* CollisionQuery::GetCollidedSprite(std::int32_t index) const {
    return results_ ? RecordAt(results_->dynamicGeometries, results_->currentDynamicGeometriesNumber, index) : nullptr;
}

const Collision2D::BRECT_C* CollisionQuery::GetCollidedSpriteRectangle(std::int32_t index) const {
    return results_ ? RecordAt(results_->boundingRectangles, results_->currentBoundingRectanglesNumber, index)
                    : nullptr;
}

const Collision2D::CIR_C* CollisionQuery::GetCollidedCircle(std::int32_t index) const {
    return results_ ? RecordAt(results_->circles, results_->currentCirclesNumber, index) : nullptr;
}

const Collision2D::LNS_C* CollisionQuery::GetCollidedLineSegment(std::int32_t index) const {
    return results_ ? RecordAt(results_->lineSegments, results_->currentLineSegmentsNumber, index) : nullptr;
}

const Collision2D::TMAP_C* CollisionQuery::GetCollidedTileMap(std::int32_t index) const {
    return results_ ? RecordAt(results_->tileMaps, results_->currentTileMapsNumber, index) : nullptr;
}

// The id comes from whichever list `shapes` selects. An index outside that list's count returns
// null before any engine lookup.
GameObject* CollisionQuery::GetCollidedSpriteOwner(std::int32_t index, bool shapes) const {
    std::uint32_t id = 0;
    if (shapes) {
        const auto* record = GetCollidedSprite(index);
        if (!record) return nullptr;
        id = record->id;
    } else {
        const auto* record = GetCollidedSpriteRectangle(index);
        if (!record) return nullptr;
        id = record->id;
    }
    // The cast yields null when the owner is an object that is not a game object.
    return dynamic_cast<GameObject*>(OwnerOf(id, Collision2D::kTypeDynamic));
}

GameObject* CollisionQuery::GetCollidedTileMapOwner(std::int32_t index) const {
    const Collision2D::TMAP_C* record = GetCollidedTileMap(index);
    return record ? dynamic_cast<GameObject*>(OwnerOf(record->id, Collision2D::kTypeTileMap)) : nullptr;
}

// Owners are resolved one at a time through the engine, so a contact whose object no longer exists
// is skipped instead of being matched.
bool CollisionQuery::IsCollidedWithSprite(const Core::String& name, bool shapes) const {
    const std::int32_t count = GetNumberOfCollidedSprites(shapes);
    for (std::int32_t i = 0; i < count; ++i)
        if (const GameObject* owner = GetCollidedSpriteOwner(i, shapes); owner && owner->GetName() == name)
            return true;
    return false;
}

bool CollisionQuery::IsCollidedWithSpriteLineSegment(std::int32_t userId) const {
    return IsCollidedWithSpriteShape(true, userId);
}

bool CollisionQuery::IsCollidedWithSpriteCircle(std::int32_t userId) const { return IsCollidedWithSpriteShape(false, userId); }

// Searches the sub-contacts nested in each dynamic-geometry contact. segment selects their
// line-segment list, otherwise their circle list is used, and each nested list is bounded by its
// own count through Live.
bool CollisionQuery::IsCollidedWithSpriteShape(bool segment, std::int32_t userId) const {
    if (!results_) return false;
    const auto& list = results_->dynamicGeometries;
    const auto has = [userId](const auto& subs, std::int32_t count) {
        for (std::size_t j = 0; j < Live(subs, count); ++j)
            if (subs[j].userId == static_cast<std::uint32_t>(userId)) return true;
        return false;
    };
    for (std::size_t i = 0; i < Live(list, results_->currentDynamicGeometriesNumber); ++i)
        if (segment ? has(list[i].lineSegments, list[i].currentLineSegmentsNumber)
                    : has(list[i].circles, list[i].currentCirclesNumber))
            return true;
    return false;
}

bool CollisionQuery::IsCollidedWithLineSegment(std::int32_t userId) const {
    if (!results_) return false;
    for (std::size_t i = 0; i < Live(results_->lineSegments, results_->currentLineSegmentsNumber); ++i)
        if (results_->lineSegments[i].userId == static_cast<std::uint32_t>(userId)) return true;
    return false;
}

bool CollisionQuery::IsCollidedWithCircle(std::int32_t userId) const {
    if (!results_) return false;
    for (std::size_t i = 0; i < Live(results_->circles, results_->currentCirclesNumber); ++i)
        if (results_->circles[i].userId == static_cast<std::uint32_t>(userId)) return true;
    return false;
}

// Matching is by owner name, so tile maps owned by game objects of the same name cannot be told
// apart.
bool CollisionQuery::IsCollidedWithTileMap(const Core::String& name) const {
    if (!results_) return false;
    for (std::size_t i = 0; i < Live(results_->tileMaps, results_->currentTileMapsNumber); ++i)
        if (OwnerNamed(results_->tileMaps[i].id, Collision2D::kTypeTileMap, name)) return true;
    return false;
}

// Checks static circle contacts, static segment contacts, and the nested circle and segment
// contacts of every dynamic-geometry contact, because this object's own shape can appear in any of
// them. The first match ends the search.
bool CollisionQuery::IsMyShapeCollided(bool segment, std::int32_t myId, bool withOther, std::int32_t otherId) const {
    if (!results_) return false;
    const auto matches = [&](const Collision2D::ShapeContact& c) { return ShapeMatches(c, segment, myId, withOther, otherId); };
    for (std::size_t i = 0; i < Live(results_->circles, results_->currentCirclesNumber); ++i)
        if (matches(results_->circles[i])) return true;
    for (std::size_t i = 0; i < Live(results_->lineSegments, results_->currentLineSegmentsNumber); ++i)
        if (matches(results_->lineSegments[i])) return true;
    const auto& list = results_->dynamicGeometries;
    for (std::size_t i = 0; i < Live(list, results_->currentDynamicGeometriesNumber); ++i) {
        for (std::size_t j = 0; j < Live(list[i].circles, list[i].currentCirclesNumber); ++j)
            if (matches(list[i].circles[j])) return true;
        for (std::size_t j = 0; j < Live(list[i].lineSegments, list[i].currentLineSegmentsNumber); ++j)
            if (matches(list[i].lineSegments[j])) return true;
    }
    return false;
}

bool CollisionQuery::IsMyLineSegmentCollided(std::int32_t myId) const { return IsMyShapeCollided(true, myId, false, 0); }

bool CollisionQuery::IsMyLineSegmentCollided(std::int32_t myId, std::int32_t otherId) const {
    return IsMyShapeCollided(true, myId, true, otherId);
}

bool CollisionQuery::IsMyCircleCollided(std::int32_t myId) const { return IsMyShapeCollided(false, myId, false, 0); }

bool CollisionQuery::IsMyCircleCollided(std::int32_t myId, std::int32_t otherId) const {
    return IsMyShapeCollided(false, myId, true, otherId);
}

// GetCollidedTileMap chooses the contact, so an index outside the tile-map count returns an empty
// list. New and static entries are filtered the same way, each against its own count.
std::vector<std::uint8_t> CollisionQuery::GetTileMapNewEntries(const TileEntryFilter& filter, std::int32_t tileMap,
                                                               std::int32_t start) const {
    const Collision2D::TMAP_C* contact = GetCollidedTileMap(tileMap);
    if (!contact) return {};
    return Filter(contact->newEntries, contact->currentNewIdsNumber, filter, start);
}

std::vector<std::uint8_t> CollisionQuery::GetTileMapStaticEntries(const TileEntryFilter& filter, std::int32_t tileMap,
                                                                  std::int32_t start) const {
    const Collision2D::TMAP_C* contact = GetCollidedTileMap(tileMap);
    if (!contact) return {};
    return Filter(contact->staticEntries, contact->currentStaticIdsNumber, filter, start);
}

}  // namespace Kivo
