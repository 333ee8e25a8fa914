/*
 * Implements the layer's bookkeeping: the live map keyed by id, the addition and removal queues,
 * the name index and the layer's scene node. AddGameObject and RemoveGameObject only vet an
 * object, stamp it with its layer and collision pose, and touch the queues and the name index.
 * Update later drains the additions, then the removals, then runs the live objects; the pass
 * methods walk the same map. The name index therefore changes at queue time, while the map changes
 * only inside Update, so a name lookup may list objects that are not live yet or are still live
 * after removal.
 */
#include "Kivo_Layer.h"

#include "Collision_DynamicObject.h"
#include "Collision_Engine.h"
#include "Kivo_Game.h"
#include "Math_Matrix4.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>

namespace Kivo {

CORE_IMPLEMENT_CLASS_NO_CLONE(Kivo::Layer, "Kivo::Layer")

namespace {

// Erases the first entry of `object` from the list; true when there was one.
bool EraseFirst(Layer::ObjectList& list, const GameObject* object) {
    // Only the first match goes, so an object listed twice under one name keeps its other entry.
    const auto it = std::find(list.begin(), list.end(), object);
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

}  // namespace

// With the default depth, rotation and scale the node's matrix is the identity, and the collision
// layer stays 0.
Layer::Layer() : node_(ENGINE_NEW Engine::TransformationGroup()) { UpdateTransform(); }

Layer::Layer(float zOrder) : node_(ENGINE_NEW Engine::TransformationGroup()) {
    assert(std::isfinite(zOrder));
    // Asserts only in debug builds; in release a non-finite depth is ignored and the depth stays
    // 0.
    if (std::isfinite(zOrder)) zOrder_ = zOrder;
    if (Collision2D::CollisionEngine* engine = Game::CurrentCollisionEngine()) {
        const int index = engine->AddLayer();
        // A negative answer from AddLayer leaves the collision layer at 0.
        if (index >= 0) collisionLayer_ = static_cast<std::uint8_t>(index);
    }
    UpdateTransform();
}

Layer::~Layer() {
    Clear();
    // A loaded layer may come cleared, with objects that still name it.
    ReleaseHeldObjects();
}

void Layer::ReleaseHeldObjects() {
    ForEachHeld([this](GameObject* object) {
        // Only objects that still name this layer are reset, so one that has since moved to
        // another layer keeps it.
        if (object->GetLayer() == this) object->SetLayer(nullptr);
    });
    // Only live objects had their nodes hung here, because AddChild happens only when Update
    // admits them.
    for (const auto& entry : objects_) node_->RemoveChild(entry.second->GetSceneNode());
    objects_.clear();
    pendingAdditions_.clear();
    pendingRemovals_.clear();
    nameIndex_.clear();
}

void Layer::OnUpdate(float dt) { (void)dt; }

void Layer::Clear() {
    if (cleared_) return;
    // The map itself is not emptied here; the live objects stay in it until the destructor
    // releases them. Queued removals are dropped without OnEnd.
    for (auto& entry : objects_) entry.second->Detach();
    // Queued objects already name this layer; they must not keep pointing at
    // it once it is gone.
    for (const auto& object : pendingAdditions_) object->Detach();
    pendingAdditions_.clear();
    pendingRemovals_.clear();
    if (Collision2D::CollisionEngine* engine = Game::CurrentCollisionEngine()) engine->RemoveStaticObjects(collisionLayer_);
    cleared_ = true;
}

bool Layer::IdTaken(const GameObject* object) const {
    const auto live = objects_.find(object->GetID());
    // An object never clashes with itself. For example, if B is live with id 7, then A with id 7
    // is taken, while B itself passes.
    if (live != objects_.end() && live->second.Get() != object) return true;
    return std::any_of(pendingAdditions_.begin(), pendingAdditions_.end(), [object](const auto& waiting) {
        return waiting.Get() != object && waiting->GetID() == object->GetID();
    });
}

bool Layer::AddGameObject(GameObject* object) {
    // Any layer pointer refuses, so adding an object twice before the next Update fails at this
    // test.
    if (!object || object->GetLayer() || object->HasEnded()) return false;
    if (IdTaken(object)) {
        std::fprintf(stderr, "Kivo::Layer: \"%s\" is not added: its id %u is another object's\n",
                     object->GetName().c_str(), static_cast<unsigned>(object->GetID()));
        return false;
    }
    // Done at queue time, so the collision shape already sits at the object's pose during the
    // frame the object waits.
    if (Collision2D::CollisionEngine* engine = Game::CurrentCollisionEngine()) {
        const std::uint32_t id = object->GetCollisionId();
        engine->SetObjectPosition(id, object->GetPosition());
        engine->SetObjectOrientation(id, object->GetRotationAngle());
        Collision2D::MainCollisionObject* collision = engine->GetObject(id);
        if (collision && collision->GetType() == Collision2D::kTypeDynamic)
            static_cast<Collision2D::DynamicObject*>(collision)->ResetMotion();
    }
    // Set at once: a repeated add is refused, and a removal before the next Update is accepted.
    object->SetLayer(this);
    pendingAdditions_.emplace_back(object);
    // Objects with the same name share one list in add order, so name lookups see queued objects
    // too.
    nameIndex_[object->GetName()].emplace_back(object);
    return true;
}

void Layer::RemoveGameObject(GameObject* object) {
    if (!object || object->GetLayer() != this || object->IsDestroyed()) return;
    // A repeated request is ignored, so the name entry is erased only once.
    if (std::find(pendingRemovals_.begin(), pendingRemovals_.end(), object) != pendingRemovals_.end()) return;
    pendingRemovals_.emplace_back(object);
    // The name entry goes now, but the object stays in the live map until the next Update.
    const auto it = nameIndex_.find(object->GetName());
    if (it != nameIndex_.end()) {
        EraseFirst(it->second, object);
        if (it->second.empty()) nameIndex_.erase(it);
    }
}

void Layer::RenameGameObject(GameObject* object, const Core::String& oldName, const Core::String& newName) {
    if (!object || oldName == newName) return;
    const auto it = nameIndex_.find(oldName);
    // When the object is not under the old name, nothing changes, so a wrong old name cannot
    // create a second entry.
    if (it == nameIndex_.end() || !EraseFirst(it->second, object)) return;
    if (it->second.empty()) nameIndex_.erase(it);
    nameIndex_[newName].emplace_back(object);
}

void Layer::GetGameObjects(ObjectList& out) const {
    // Appends without clearing out; the map gives ascending id order.
    for (const auto& entry : objects_) out.push_back(entry.second);
}

void Layer::GetGameObjectsByName(const Core::String& name, ObjectList& out) const {
    if (const ObjectList* list = FindByName(name)) out.insert(out.end(), list->begin(), list->end());
}

const Layer::ObjectList* Layer::FindByName(const Core::String& name) const {
    const auto it = nameIndex_.find(name);
    return it == nameIndex_.end() ? nullptr : &it->second;
}

void Layer::Update(float dt, bool paused) {
    // Objects queued by the OnStart or OnEnd calls below wait for the next
    // frame: each queue is taken out before its objects are served.
    ObjectList additions;
    // The swap leaves the member queue empty, so adds made inside OnStart land in it for the next
    // frame.
    additions.swap(pendingAdditions_);
    for (const auto& object : additions) {
        // Removed and detached while it waited (by an OnStart of the update
        // before, say): it never becomes live.
        if (object->IsDestroyed()) continue;
        // A loaded queue may name an id a live object holds: the newcomer
        // is turned away (detached) rather than taking the other's place.
        const auto live = objects_.find(object->GetID());
        if (live != objects_.end() && live->second != object) {
            std::fprintf(stderr, "Kivo::Layer: \"%s\" does not enter: its id %u is another object's\n",
                         object->GetName().c_str(), static_cast<unsigned>(object->GetID()));
            // The newcomer was indexed by name when queued, so that entry goes too. EraseFirst
            // matches by pointer, so the live holder's entry stays.
            const auto named = nameIndex_.find(object->GetName());
            if (named != nameIndex_.end()) {
                EraseFirst(named->second, object.Get());
                if (named->second.empty()) nameIndex_.erase(named);
            }
            object->Detach();
            continue;
        }
        node_->AddChild(object->GetSceneNode());
        objects_[object->GetID()] = object;
        // The object is already in the map, so a GetGameObjects call inside OnStart lists it.
        object->OnStart();
        object->CallScriptHook("OnStart");
    }
    ObjectList removals;
    removals.swap(pendingRemovals_);
    for (const auto& object : removals) {
        // Also called for an object removed while it was still queued, whose node was never hung.
        node_->RemoveChild(object->GetSceneNode());
        // Only an object that started ends; one removed while still queued
        // is just detached.
        const auto live = objects_.find(object->GetID());
        // The pointer comparison keeps a different object that holds the same id from being
        // erased.
        if (live != objects_.end() && live->second == object) {
            objects_.erase(live);
            object->OnEnd();
            object->CallScriptHook("OnEnd");
        }
        object->Detach();
    }
    // Paused frames still drain both queues but skip OnUpdate.
    if (paused) {
        for (auto& entry : objects_) entry.second->ApplyModulationColor(dt);
        return;
    }
    OnUpdate(dt);
    // An update may end an object's life, but the map changes only at the
    // next update.
    for (auto& entry : objects_) entry.second->Update(dt);
}

void Layer::AfterUpdatePass(float dt) {
    for (auto& entry : objects_) entry.second->AfterUpdate(dt);
}

void Layer::BeforePhysicsPass(float dt) {
    for (auto& entry : objects_) entry.second->BeforePhysics(dt);
}

void Layer::UpdateTransforms() {
    for (auto& entry : objects_) entry.second->UpdateTransform();
}

void Layer::EndGameObjects() {
    // Only the C++ OnEnd runs: there is no script hook, and the objects stay in the map.
    for (auto& entry : objects_) entry.second->OnEnd();
}

void Layer::SetZOrder(float zOrder) {
    assert(std::isfinite(zOrder));
    // In release builds a non-finite value is ignored and the old depth stays.
    if (!std::isfinite(zOrder)) return;
    zOrder_ = zOrder;
    UpdateTransform();
}

void Layer::SetScale(float x, float y) {
    assert(std::isfinite(x) && std::isfinite(y));
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    scaleX_ = x;
    scaleY_ = y;
    UpdateTransform();
}

void Layer::SetRotation(float degrees) {
    assert(std::isfinite(degrees));
    if (!std::isfinite(degrees)) return;
    rotation_ = degrees;
    UpdateTransform();
}

void Layer::UpdateTransform() {
    // Example: depth 2, rotation 0 and scale (2, 2) give a matrix that doubles x and y and moves z
    // by 2.
    node_->SetLocalMatrix(Math::Matrix4::Translation(0.0f, 0.0f, zOrder_) * Math::Matrix4::RotationZ(rotation_) *
                          Math::Matrix4::Scaling(scaleX_, scaleY_, 1.0f));
}

void Layer::SetCollisionProperties(const Math::Point2D& origin, std::int32_t width, std::int32_t height,
                                   std::int32_t cellSize) {
    // The engine's grid is set only when an engine exists, but the values are stored either way.
    if (Collision2D::CollisionEngine* engine = Game::CurrentCollisionEngine())
        engine->SetLayerGrid(collisionLayer_, origin, width, height, cellSize);
    gridOrigin_ = origin;
    gridWidth_ = width;
    gridHeight_ = height;
    gridCellSize_ = cellSize;
}

}  // namespace Kivo
