#pragma once
// Kivo::GameObject: the base of every object that lives in a level layer.
// It carries the pose (position, pivot centre, rotation, scale, z order), a
// lifetime, a name and a unique id, the identifiers of its collision object
// and rigid body in the game's engines, and one owned scene node
// (Engine::TransformationGroup) under which a subclass hangs its drawable
// node.
//
// Lifecycle: constructed (not yet in a layer, neither updated nor drawn) ->
// added to a layer, which makes it live at its next update (OnStart there) ->
// every frame Update (from the layer), AfterUpdate and BeforePhysics (from
// the level's passes) and UpdateTransform -> Destroy asks the layer to remove
// it at its next update (OnEnd and Detach there) -> Detach: no layer,
// collision object or rigid body remain. Detach runs once; the destructor
// runs it too.
//
// Ids come from a process-wide counter that every construction increments;
// the game sets it back to 0 on every level switch, so the objects of a level
// are numbered from 1.
//
// Virtual operations, in this order in every subclass: the eight of
// Core::Object, then Destroy, SpareHook, (the network creation records),
// SpareQuery, (the network sync records), OnStart, OnEnd, Update, OnUpdate,
// (the component manager), Detach, AfterUpdate, BeforePhysics,
// SpareFrameHook, ApplyModulationColor, SpareFinalHook. The network and
// component operations join the list where the parentheses are, with the
// network objects.

#include "Core_ClassRegistry.h"
#include "Core_Object.h"
#include "Core_SmartPointer.h"
#include "Core_String.h"
#include "Engine_TransformationGroup.h"
#include "Math_Color.h"
#include "Math_Point2D.h"

#include <cstdint>
#include <vector>

namespace Kivo {

class Layer;

class GameObject : public Core::Object {
    CORE_DECLARE_CLASS(GameObject)
public:
    GameObject();
    // A new id, no layer, the pose, appearance, lifetime and flags copied, a
    // scene node of its own with the source's visibility. The collision
    // object and rigid body are not shared (they join with the collision
    // glue of the objects).
    GameObject(const GameObject& other);
    GameObject& operator=(const GameObject&) = delete;
    // Runs this class's Detach (never a subclass's), then lets go of the
    // scene node.
    ~GameObject() override;

    // Sets the destroy request and asks the layer to remove the object at
    // its next update. Nothing when the object was destroyed or asked to be
    // already.
    virtual void Destroy();
    virtual void SpareHook() {}
    virtual bool SpareQuery() { return true; }
    // Called by the layer when the object becomes live, and when it leaves.
    virtual void OnStart() {}
    virtual void OnEnd() {}
    // The per-frame step the layer calls: the lifetime (an object older than
    // a positive lifetime destroys itself and does nothing more this frame),
    // OnUpdate, then ApplyModulationColor.
    virtual void Update(float dt);
    // What game classes override.
    virtual void OnUpdate(float dt) { (void)dt; }
    // Leaves the layer and the engines for good: layer cleared, destroyed
    // flag set, the collision object and rigid body removed (when their
    // engines still exist). Runs once.
    virtual void Detach();
    virtual void AfterUpdate(float dt) { (void)dt; }
    virtual void BeforePhysics(float dt) { (void)dt; }
    virtual void SpareFrameHook(float dt) { (void)dt; }
    // Pushes opacity and colour to the drawable node; nothing here.
    virtual void ApplyModulationColor(float dt) { (void)dt; }
    virtual void SpareFinalHook() {}

    // ---- identity

    std::uint32_t GetID() const { return id_; }
    // The next construction takes id 1.
    static void ResetIdCounter();
    static std::uint32_t GetIdCounter();

    // Renames the object; the layer's name index follows.
    void SetName(const Core::String& name);
    const Core::String& GetName() const { return name_; }
    Layer* GetLayer() const { return layer_; }
    // The layer sets and clears it.
    void SetLayer(Layer* layer) { layer_ = layer; }

    // Set by Detach (not by Destroy).
    bool IsDestroyed() const { return destroyed_; }
    bool IsDestroyRequested() const { return destroyRequested_; }
    bool IsDetached() const { return detached_; }
    // Destroyed or asked to be: a layer takes such an object neither in nor
    // out.
    bool HasEnded() const { return destroyed_ || destroyRequested_; }

    // ---- lifetime

    // Seconds; 0 or less is unlimited. Non-finite values are refused.
    void SetLifeTime(float seconds);
    float GetLifeTime() const { return lifeTime_; }
    float GetAge() const { return age_; }
    void ResetAge() { age_ = 0.0f; }

    // ---- pose

    // Moves the collision object and rigid body along (an id of 0 moves
    // nothing) and updates the scene node. Non-finite values are refused.
    void SetPosition(const Math::Point2D& position);
    void SetPosition(float x, float y) { SetPosition(Math::Point2D(x, y)); }
    const Math::Point2D& GetPosition() const { return position_; }
    float GetPositionX() const { return position_.x; }
    float GetPositionY() const { return position_.y; }
    void SetRotationAngle(float degrees);
    float GetRotationAngle() const { return rotation_; }
    void SetScale(float x, float y);
    float GetScaleX() const { return scaleX_; }
    float GetScaleY() const { return scaleY_; }
    // Reaches the scene node at the next UpdateTransform.
    void SetZOrder(float z);
    float GetZOrder() const { return zOrder_; }
    const Math::Point2D& GetCenter() const { return center_; }

    // The scene node's local matrix from the pose: the content scaled, turned
    // about the centre, and the centre placed on the position at depth z.
    void UpdateTransform();

    // ---- appearance

    void SetVisible(bool visible);
    bool GetVisible() const;
    void SetOpacity(float opacity) { opacity_ = opacity; }
    float GetOpacity() const { return opacity_; }
    void SetModulationColor(const Math::Color& color) { color_ = color; }
    void SetModulationColor(float r, float g, float b, float a) { color_ = Math::Color(r, g, b, a); }
    const Math::Color& GetModulationColor() const { return color_; }

    // ---- engines

    std::uint32_t GetCollisionId() const { return collisionId_; }
    std::int32_t GetRigidBodyId() const { return rigidBodyId_; }

    const Core::SmartPointer<Engine::TransformationGroup>& GetSceneNode() const { return node_; }

protected:
    // The GameObject part of Detach, also what the destructor runs.
    void DetachGameObject();

    std::uint32_t collisionId_ = 0;
    std::int32_t rigidBodyId_ = 0;

private:
    Core::SmartPointer<Engine::TransformationGroup> node_;
    Math::Point2D position_{0.0f, 0.0f};
    Math::Point2D center_{0.0f, 0.0f};
    float rotation_ = 0.0f;
    Layer* layer_ = nullptr;
    Core::String name_;
    float scaleX_ = 1.0f;
    float scaleY_ = 1.0f;
    float opacity_ = 1.0f;
    Math::Color color_{1.0f, 1.0f, 1.0f, 1.0f};
    float lifeTime_ = 0.0f;
    float age_ = 0.0f;
    float zOrder_ = 0.0f;
    std::uint32_t id_ = 0;
    bool destroyed_ = false;
    bool destroyRequested_ = false;
    bool transform_ = true;
    bool detached_ = false;
};

}  // namespace Kivo
