#pragma once
// Kivo::Layer: one plane of a level. It owns the objects that live on it,
// keeps them by unique id (walked in ascending id, which is creation order,
// never by z) and by name, carries one scene node under which the objects'
// nodes hang (the layer's depth, scale and rotation apply to all of them),
// and owns one collision layer of the game's collision engine.
//
// Objects enter and leave only between frames: AddGameObject and
// RemoveGameObject queue them, and the layer's next Update applies the
// queues (additions first, each object's OnStart there; then removals, each
// object's OnEnd and Detach there) before it updates its live objects. An
// object added in frame n thus starts and is updated from frame n + 1, and
// one removed in frame n is still updated until then. Drawing order comes
// from the scene graph, not from the layer.

#include "Core_ClassRegistry.h"
#include "Core_Object.h"
#include "Core_SmartPointer.h"
#include "Core_String.h"
#include "Engine_TransformationGroup.h"
#include "Kivo_GameObject.h"
#include "Math_Color.h"
#include "Math_Point2D.h"

#include <cstdint>
#include <iosfwd>
#include <map>
#include <vector>

namespace Collision2D {
class CollisionEngine;
}

namespace Kivo {

class Layer : public Core::Object {
    CORE_DECLARE_CLASS_NO_CLONE(Layer)
public:
    using ObjectList = std::vector<Core::SmartPointer<GameObject>>;

    // No collision layer: a loaded layer brings its own.
    Layer();
    // At depth `zOrder`, with a new collision layer in the game's collision
    // engine (what level builders use).
    explicit Layer(float zOrder);
    Layer(const Layer& other) = delete;
    Layer& operator=(const Layer&) = delete;
    ~Layer() override;

    // Name, plane, index, flags, the collision layer's index, the name index,
    // the live objects by id, both queues, the collision-data settings and
    // the grid. Load reads the whole record before it changes anything (a
    // short or corrupt one changes nothing), then hangs the live objects'
    // nodes under the layer's node and makes every object it holds name
    // this layer.
    void Save(Core::File& file) override;
    void Load(Core::File& file) override;

    // Called inside Update, after the queues and before the objects; empty.
    virtual void OnUpdate(float dt);
    // Runs once: detaches every object (live or still queued) and removes the
    // static shapes of the collision layer.
    virtual void Clear();

    // ---- objects

    // Queues the object for the next update and indexes it by name. Refused
    // (false) for none, an object that belongs to a layer (this one
    // included), one that was destroyed or asked to be, and one whose id a
    // live or queued object of this layer holds (reported). A queued object
    // whose id became a live one's meanwhile is detached at the update.
    bool AddGameObject(GameObject* object);
    // With the network flag set the object is first registered with the
    // current multiplayer manager as a network object owned by `owner` (the
    // local player for none); refused when that fails.
    bool AddGameObject(GameObject* object, bool network, KivPlayer* owner = nullptr);
    // Only in a network game on the host: a clone of the prototype
    // registered under the name, carrying that name as its prototype name,
    // added as a network object. Null otherwise.
    GameObject* AddNetworkGameObject(const Core::String& name, KivPlayer* owner = nullptr);
    // A network object leaves only on the host, once the manager has told
    // the clients (KivNet::RemoveNetObject); any other object as
    // RemoveGameObject.
    void RemoveNetworkGameObject(GameObject* object);
    // Queues the removal of an object of this layer; nothing for none, an
    // object of another layer, a destroyed one or one already queued.
    void RemoveGameObject(GameObject* object);
    // Moves the object from the old name's list to the end of the new one's.
    void RenameGameObject(GameObject* object, const Core::String& oldName, const Core::String& newName);

    // Appends the live objects in id order.
    void GetGameObjects(ObjectList& out) const;
    // Appends every object the layer holds, live or queued either way (an
    // object may appear more than once).
    void GetHeldObjects(ObjectList& out) const {
        ForEachHeld([&out](GameObject* object) { out.emplace_back(object); });
    }
    // Appends the objects of that name in the order they were added, queued
    // ones included.
    void GetGameObjectsByName(const Core::String& name, ObjectList& out) const;
    // The name's list, or null.
    const ObjectList* FindByName(const Core::String& name) const;
    std::size_t GetGameObjectsCount() const { return objects_.size(); }

    // ---- frame operations (called by the level)

    // The queues, OnUpdate, then every live object's Update. `paused` (the
    // game's pause switch): the queues only, then every live object pushes
    // its opacity and colour to its node (ApplyModulationColor) without
    // being updated.
    void Update(float dt, bool paused = false);
    void AfterUpdatePass(float dt);
    void BeforePhysicsPass(float dt);
    void UpdateTransforms();
    // OnEnd of every live object in id order.
    void EndGameObjects();

    // ---- the plane

    void SetName(const Core::String& name) { name_ = name; }
    const Core::String& GetName() const { return name_; }
    void SetZOrder(float zOrder);
    float GetZOrder() const { return zOrder_; }
    void SetScale(float x, float y);
    float GetScaleX() const { return scaleX_; }
    float GetScaleY() const { return scaleY_; }
    void SetRotation(float degrees);
    float GetRotation() const { return rotation_; }
    // The node's local matrix: translation (0, 0, z) x rotation x scale.
    void UpdateTransform();

    // Position in the level's list; set by Level::AddLayer.
    std::int32_t GetIndex() const { return index_; }
    void SetIndex(std::int32_t index) { index_ = index; }
    bool IsCleared() const { return cleared_; }
    const Core::SmartPointer<Engine::TransformationGroup>& GetSceneNode() const { return node_; }

    // ---- collision

    std::uint8_t GetLayerCollision() const { return collisionLayer_; }
    // A static shape in the collision layer at (0, 0); returns its id, or 0
    // when the collision engine refuses it (no engine, unknown layer, full
    // band), which deletes the shape. Non-finite points or a negative or
    // non-finite radius are refused.
    std::uint32_t AddStaticLineSegment(const Math::Point2D& a, const Math::Point2D& b, std::uint8_t z,
                                       std::int32_t userId);
    std::uint32_t AddStaticCircle(const Math::Point2D& center, float radius, std::uint8_t z, std::int32_t userId);
    // Reads a static-collision file (a text file: a word and a count, that
    // many segment records "x1 s y1 s x2 s y2 s z s id", a word and a count,
    // that many circle records "x s y s r s z s id", each s one non-blank
    // character) into the collision layer. False, with a message on stderr,
    // for a missing, short or malformed file or a shape the engine refuses;
    // the complete records before the fault stay added. Callers may ignore
    // the answer.
    bool ReadInformation_StaticCollision(const Core::String& path);
    // The reader itself, over any text stream and collision layer; `source`
    // names the stream in messages.
    static bool ReadStaticCollision(std::istream& in, Collision2D::CollisionEngine& engine, int layer,
                                    const char* source);
    // The static shapes shown (Kivo_LayerVisuals.cpp). On: a Kivo::Circle
    // for every static circle and a Kivo::Line for every static segment of
    // the collision layer that has no visual yet, placed on the shape, made
    // visible, given the collision-data colour and added to this layer.
    // Off: every visual is destroyed and both lists emptied.
    void SetVisibleCollisionData(bool visible);
    bool GetVisibleCollisionData() const { return collisionDataVisible_; }
    // The same switch under the name scripts also use.
    void SetVisibleLayerPartition(bool visible) { SetVisibleCollisionData(visible); }
    bool GetVisibleLayerPartition() const { return collisionDataVisible_; }
    // Stored and given to every existing visual.
    void SetCollisionDataColor(const Math::Color& color);
    const Math::Color& GetCollisionDataColor() const { return collisionDataColor_; }
    // Stored (no partition visuals are ever made).
    void SetLayerPartitionColor(const Math::Color& color);
    const Math::Color& GetLayerPartitionColor() const { return partitionColor_; }
    const ObjectList& GetCircleVisuals() const { return circleVisuals_; }
    const ObjectList& GetLineVisuals() const { return lineVisuals_; }
    // The collision layer's broad-phase grid; the values are kept.
    void SetCollisionProperties(const Math::Point2D& origin, std::int32_t width, std::int32_t height,
                                std::int32_t cellSize);
    const Math::Point2D& GetGridOrigin() const { return gridOrigin_; }
    std::int32_t GetGridWidth() const { return gridWidth_; }
    std::int32_t GetGridHeight() const { return gridHeight_; }
    std::int32_t GetGridCellSize() const { return gridCellSize_; }

private:
    // True when another live or queued object holds the object's id.
    bool IdTaken(const GameObject* object) const;
    // Calls `f` on every object the layer holds (live, queued, indexed).
    template <typename F>
    void ForEachHeld(F f) const {
        for (const auto& entry : objects_) f(entry.second.Get());
        for (const auto& object : pendingAdditions_) f(object.Get());
        for (const auto& object : pendingRemovals_) f(object.Get());
        for (const auto& entry : nameIndex_)
            for (const auto& object : entry.second) f(object.Get());
    }
    // Every held object that names this layer forgets it, and the layer lets
    // go of them all.
    void ReleaseHeldObjects();

    Core::SmartPointer<Engine::TransformationGroup> node_;
    ObjectList pendingAdditions_;
    ObjectList pendingRemovals_;
    std::map<std::uint32_t, Core::SmartPointer<GameObject>> objects_;
    std::map<Core::String, ObjectList> nameIndex_;
    Core::String name_;
    float zOrder_ = 0.0f;
    float scaleX_ = 1.0f;
    float scaleY_ = 1.0f;
    float rotation_ = 0.0f;
    std::int32_t index_ = 0;
    bool cleared_ = false;
    std::uint8_t collisionLayer_ = 0;
    bool collisionDataVisible_ = false;
    bool partitionVisible_ = false;
    Math::Color collisionDataColor_{0.0f, 0.0f, 0.0f, 1.0f};
    Math::Color partitionColor_{0.0f, 0.0f, 0.0f, 1.0f};
    // The visuals of the static shapes (also held as ordinary objects).
    ObjectList circleVisuals_;
    ObjectList lineVisuals_;
    Math::Point2D gridOrigin_{0.0f, 0.0f};
    std::int32_t gridWidth_ = 1;
    std::int32_t gridHeight_ = 1;
    std::int32_t gridCellSize_ = 1;
};

}  // namespace Kivo
