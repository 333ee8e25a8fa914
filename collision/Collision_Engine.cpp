/*
 * Holds the collision world as an owned list of heap-allocated layers and routes every
 * identifier-based request through Find. Find unpacks the identifier into a layer position and a
 * kind-and-index code, then asks that layer for the object of that kind. The per-object setters
 * and getters cast the found object to the concrete type its kind names, so each acts only on the
 * kinds it tests for and returns its no-object result otherwise. Layers are only ever appended, so
 * a layer's position in the list is its layer number; Load keeps this by requiring each loaded
 * layer to report the position it will take.
 */
#include "Collision_Engine.h"

#include "Collision_DynamicObject.h"
#include "Collision_Results.h"
#include "Collision_Shapes.h"
#include "Collision_TileMap.h"
#include "Core_File.h"

namespace Collision2D {

// Script handles for this engine are forgotten first; Clear then deletes every layer and resets
// the shared counters.
CollisionEngine::~CollisionEngine() {
    Core::ForgetScriptHandles(this);
    Clear();
}

int CollisionEngine::PushToLua(lua_State* state) { return Core::PushScriptObject(state, this, "CollisionEngine"); }

int CollisionEngine::AddLayer() {
    // The cap keeps every layer position in 0..255, the range AddObject reaches through its 8-bit
    // mask.
    if (layers_.size() >= static_cast<std::size_t>(kMaxLayers)) return -1;
    layers_.push_back(new CollisionLayer());
    // The new layer's position, 0 for the first one.
    return static_cast<int>(layers_.size()) - 1;
}

CollisionLayer* CollisionEngine::GetLayer(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= layers_.size()) return nullptr;
    return layers_[static_cast<std::size_t>(index)];
}

bool CollisionEngine::SetLayerGrid(unsigned layer, const Math::Point2D& origin, int width, int height, int cellSize) {
    if (layer >= layers_.size()) return false;
    // The cell size is raised before the other checks, so a request of 10 is built with cells of
    // 50.
    if (cellSize < kMinimumCellSize) cellSize = kMinimumCellSize;
    if (width < 0 || height < 0) return false;
    if (!IsFinite(origin)) return Refuse("a grid origin that is not finite");
    // Rows are passed before columns. Width 480 and height 200 at cell size 50 give 480 / 50 + 1 =
    // 10 columns and 200 / 50 + 1 = 5 rows.
    return layers_[layer]->SetGrid(origin, width, height, height / cellSize + 1, width / cellSize + 1, cellSize);
}

void CollisionEngine::Update(float dt) {
    for (CollisionLayer* layer : layers_) layer->Update(dt);
}

void CollisionEngine::Clear() {
    for (CollisionLayer* layer : layers_) delete layer;
    layers_.clear();
    LayerCounter = 0;
    StaticCircleIdCounter = 1;
    StaticLineSegmentIdCounter = 1;
    TileMapIdCounter = 1;
}

void CollisionEngine::RemoveStaticObjects(unsigned layer) {
    if (layer < layers_.size()) layers_[layer]->RemoveStaticObjects();
}

CollisionEngine::Target CollisionEngine::Find(CollisionObjectId id) const {
    // The default Target has a null object, and every early return hands it back unchanged;
    // callers test t.object before trusting t.type.
    Target t;
    const UnpackedId u = UnpackCollisionObjectId(id);
    CollisionLayer* layer = GetLayer(u.layer);
    if (!layer) return t;
    // A kind outside the four known types falls to the default case and leaves object null.
    const IdKind kind = ClassifyKindAndIndex(u.kindAndIndex);
    MainCollisionObject* object = nullptr;
    switch (kind.type) {
        case kTypeDynamic: object = layer->GetDynamicObject(kind.index); break;
        case kTypeStaticCircle: object = layer->GetStaticCircle(kind.index); break;
        case kTypeStaticLineSegment: object = layer->GetStaticLineSegment(kind.index); break;
        case kTypeTileMap: object = layer->GetTileMap(kind.index); break;
        default: break;
    }
    if (!object) return t;
    t.layer = layer;
    t.type = kind.type;
    t.index = kind.index;
    t.object = object;
    return t;
}

CollisionObjectId CollisionEngine::AddObject(MainCollisionObject* object, int layer, const Math::Point2D& position) {
    // Only the low 8 bits pick the layer, so a layer argument of 257 reaches layer 1.
    CollisionLayer* target = GetLayer(layer & 0xFF);
    return target ? target->AddObject(object, position) : 0;
}

CollisionObjectId CollisionEngine::CloneObject(CollisionObjectId id, const Math::Point2D& position,
                                               Core::Object* owner) {
    const Target t = Find(id);
    if (!t.object) return 0;
    // Find only proves that the object exists; the layer receives the raw kind-and-index code, not
    // the classified type and index.
    return t.layer->CloneObject(UnpackCollisionObjectId(id).kindAndIndex, position, owner);
}

void CollisionEngine::RemoveObject(CollisionObjectId id) {
    const Target t = Find(id);
    // A missing object maps to kTypeNone, so no removal runs for an identifier that names nothing.
    switch (t.object ? t.type : kTypeNone) {
        case kTypeDynamic: t.layer->RemoveDynamicObject(t.index); break;
        case kTypeStaticCircle: t.layer->RemoveStaticCircle(t.index); break;
        case kTypeStaticLineSegment: t.layer->RemoveStaticLineSegment(t.index); break;
        case kTypeTileMap: t.layer->RemoveTileMap(t.index); break;
        default: break;
    }
}

MainCollisionObject* CollisionEngine::GetObject(CollisionObjectId id) const { return Find(id).object; }

CollisionResults* CollisionEngine::GetCollisionResults(CollisionObjectId id) const {
    const Target t = Find(id);
    // Only dynamic objects carry results; every other kind gives null.
    return t.type == kTypeDynamic && t.object ? &static_cast<DynamicObject*>(t.object)->GetResults() : nullptr;
}

bool CollisionEngine::ObjectInCollision(CollisionObjectId id) const {
    const CollisionResults* results = GetCollisionResults(id);
    // False both when there are no results and when the results hold no contact.
    return results && results->HasAnyContact();
}

bool CollisionEngine::SetObjectPosition(CollisionObjectId id, const Math::Point2D& point) {
    const Target t = Find(id);
    if (!t.object) return false;
    // Only dynamic objects and tile maps take a position; static circles and segments fall through
    // to false.
    if (t.type == kTypeDynamic) return static_cast<DynamicObject*>(t.object)->SetPosition(point);
    if (t.type == kTypeTileMap) return static_cast<TileMap*>(t.object)->SetPosition(point);
    return false;
}

bool CollisionEngine::SetObjectOldPosition(CollisionObjectId id, const Math::Point2D& point) {
    const Target t = Find(id);
    return t.object && t.type == kTypeDynamic && static_cast<DynamicObject*>(t.object)->SetOldPosition(point);
}

bool CollisionEngine::SetObjectOrientation(CollisionObjectId id, float degrees) {
    const Target t = Find(id);
    return t.object && t.type == kTypeDynamic && static_cast<DynamicObject*>(t.object)->SetOrientation(degrees);
}

bool CollisionEngine::SetObjectOldOrientation(CollisionObjectId id, float degrees) {
    const Target t = Find(id);
    return t.object && t.type == kTypeDynamic && static_cast<DynamicObject*>(t.object)->SetOldOrientation(degrees);
}

bool CollisionEngine::SetObjectOffset(CollisionObjectId id, const Math::Point2D& point) {
    const Target t = Find(id);
    if (!t.object) return false;
    if (t.type == kTypeDynamic) return static_cast<DynamicObject*>(t.object)->SetOffset(point);
    if (t.type == kTypeTileMap) return static_cast<TileMap*>(t.object)->SetOffset(point);
    return false;
}

CollisionObjectId CollisionEngine::SetObjectZCollision(CollisionObjectId id, std::uint8_t z) {
    const Target t = Find(id);
    if (!t.object) return 0;
    // Static and tile-map objects report back the z as given. A dynamic object is asked for the Z
    // it actually holds, so the returned identifier matches the object's state.
    std::uint8_t stored = z;
    switch (t.type) {
        case kTypeDynamic: {
            auto* o = static_cast<DynamicObject*>(t.object);
            o->SetZCollision(z);
            stored = o->GetZ_Collision();
            break;
        }
        case kTypeStaticCircle: static_cast<StaticCollisionCircle*>(t.object)->SetZCollision(z); break;
        case kTypeStaticLineSegment: static_cast<StaticCollisionLineSegment*>(t.object)->SetZCollision(z); break;
        case kTypeTileMap: static_cast<TileMap*>(t.object)->SetZCollision(z); break;
        default: break;
    }
    const UnpackedId u = UnpackCollisionObjectId(id);
    // Layer and kind-and-index are kept and only the Z part is repacked, so the result differs
    // from an identifier packed with the old Z.
    return PackCollisionObjectId(u.kindAndIndex, u.layer, stored);
}

bool CollisionEngine::SetObjectBoundingRectangle(CollisionObjectId id, const KivRect& rectangle) {
    const Target t = Find(id);
    if (!t.object) return false;
    if (t.type == kTypeDynamic) return static_cast<DynamicObject*>(t.object)->SetBoundingRectangle(rectangle);
    if (t.type == kTypeTileMap) return static_cast<TileMap*>(t.object)->SetBoundingRectangle(rectangle);
    return false;
}

KivRect CollisionEngine::GetObjectBoundingRectangle(CollisionObjectId id) const {
    const Target t = Find(id);
    if (t.object && t.type == kTypeDynamic) return static_cast<DynamicObject*>(t.object)->GetBoundingRectangle();
    if (t.object && t.type == kTypeTileMap) return static_cast<TileMap*>(t.object)->GetBoundingRectangle();
    return KivRect();
}

KivRect CollisionEngine::GetCurrentObjectBoundingRectangle(CollisionObjectId id) const {
    const Target t = Find(id);
    if (t.object && t.type == kTypeDynamic) return static_cast<DynamicObject*>(t.object)->GetCurrentBoundingRectangle();
    if (t.object && t.type == kTypeTileMap) return static_cast<TileMap*>(t.object)->GetCurrentBoundingRectangle();
    return KivRect();
}

void CollisionEngine::Save(Core::File& file) const {
    file << static_cast<std::int32_t>(layers_.size());
    for (const CollisionLayer* layer : layers_) layer->Save(file);
}

bool CollisionEngine::Load(Core::File& file) {
    LoadBudget budget(file);
    // Kept so that a failed load can put back the value it had on entry.
    const std::int32_t maximum = MaximumInterpolationValue;
    // The smallest layer: four empty free lists, four array heads, two bytes,
    // the reserved rectangle and point, and a grid of one cell.
    constexpr std::uint32_t kMinimumLayerBytes = 16 + 32 + 2 + 24 + 28 + 88;
    std::int32_t count = 0;
    // The count is capped at the layer positions still free, for example 256 - 3 = 253 when three
    // layers exist. kMinimumLayerBytes is passed as the smallest size one saved layer can take.
    bool ok = ReadBoundedCount(file, count, kMaxLayers - static_cast<std::int32_t>(layers_.size()), kMinimumLayerBytes);
    PoolVector<CollisionLayer*> loaded;
    // The loop stops at the first layer that fails to load.
    for (std::int32_t i = 0; ok && i < count; ++i) {
        auto* layer = new CollisionLayer(CollisionLayer::ForLoading{});
        loaded.push_back(layer);
        // Each loaded layer must report the position it will take after appending. With two layers
        // present, the first loaded layer must report 2.
        ok = layer->Load(file) && layer->GetLayerIndex() == layers_.size() + static_cast<std::size_t>(i);
    }
    // On any failure, the partly loaded layers and also every existing layer are deleted, leaving
    // an empty engine. The file is marked failed for later readers.
    if (!ok || file.HasFailed()) {
        for (CollisionLayer* layer : loaded) delete layer;
        Clear();
        MaximumInterpolationValue = maximum;
        file.SetFailed();
        return false;
    }
    // Layers are appended only after all of them have loaded, so the engine never holds part of a
    // save.
    layers_.insert(layers_.end(), loaded.begin(), loaded.end());
    return true;
}

}  // namespace Collision2D
