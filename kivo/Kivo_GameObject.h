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
// Core::Object, then Destroy, SpareHook, NetworkSave, NetworkLoad,
// SpareQuery, NetworkSyncSend, NetworkSyncReceive, OnStart, OnEnd, Update,
// OnUpdate, CreateComponentManager, Detach, AfterUpdate, BeforePhysics,
// SpareFrameHook, ApplyModulationColor, SpareFinalHook.

#include "Core_ClassRegistry.h"
#include "Core_Object.h"
#include "Core_SmartPointer.h"
#include "Core_String.h"
#include "Engine_TransformationGroup.h"
#include "Kivo_ManagedObjects.h"
#include "Math_Color.h"
#include "Math_Point2D.h"
#include "Math_Vector2D.h"

#include <cstdint>
#include <vector>

class LuaScript;

namespace Collision2D {
class DynamicObject;
class TileMap;
}  // namespace Collision2D
namespace Core {
class File;
}
namespace Physics2D {
class Force;
class MassProperties;
class RigidBody;
}  // namespace Physics2D

namespace Kivo {

class CollisionQuery;
class KivComponentManager;
class KivPlayer;
class Layer;
class NetObjectID;

class GameObject : public Core::Object {
    CORE_DECLARE_CLASS(GameObject)
public:
    GameObject();
    // A new id, no layer, the pose, appearance, lifetime and flags copied, a
    // scene node of its own with the source's visibility. The collision
    // object and rigid body are not shared (they join with the collision
    // glue of the objects).
    // The copy has a new id and no layer, parent, children or network
    // identity; its collision object and rigid body are copies made by the
    // engines. The script fields are copied (the source's instance becomes
    // the copy's script source), but the copy has no instance of its own
    // until its script is loaded.
    GameObject(const GameObject& other);
    GameObject& operator=(const GameObject&) = delete;
    // Runs this class's Detach (never a subclass's), lets go of its children
    // (even those kept by a Detach), then of the scene node.
    ~GameObject() override;

    // The save record: 18 fields (pose, children, parent and layer as object
    // references, name, appearance, lifetime, ids, flags, the script part).
    // Load reads a whole record before it changes anything: a short or
    // corrupt record (HasFailed) changes nothing. The children read are
    // mounted here; the layer pointer is the layer's to set (its Load does).
    void Save(Core::File& file) override;
    void Load(Core::File& file) override;

    // Sets the destroy request and asks the layer to remove the object at
    // its next update. Nothing when the object was destroyed or asked to be
    // already.
    virtual void Destroy();
    virtual void SpareHook() {}
    // The network creation record (what a client builds the object from).
    virtual void NetworkSave(Core::File& file);
    virtual void NetworkLoad(Core::File& file);
    virtual bool SpareQuery() { return true; }
    // The sync record the host sends again and again; a client approaches
    // the received pose over the next frames (see ApproachNetworkTarget).
    virtual void NetworkSyncSend(Core::File& file);
    virtual void NetworkSyncReceive(Core::File& file);
    // Called by the layer when the object becomes live, and when it leaves.
    virtual void OnStart() {}
    virtual void OnEnd() {}
    // The per-frame step the layer calls: the lifetime (an object older than
    // a positive lifetime destroys itself and does nothing more this frame),
    // OnUpdate, then ApplyModulationColor.
    virtual void Update(float dt);
    // What game classes override.
    virtual void OnUpdate(float dt) { (void)dt; }
    // A new, empty component manager.
    virtual Core::SmartPointer<KivComponentManager> CreateComponentManager();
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
    // The next construction takes id 1; the largest id read starts again.
    static void ResetIdCounter();
    static std::uint32_t GetIdCounter();
    // The next construction takes counter + 1 (a load restores it).
    static void SetIdCounter(std::uint32_t counter);
    // The largest id a record read since the last ResetIdCounter named: a
    // saved counter below it would hand out ids that are taken.
    static std::uint32_t GetLargestReadId();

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
    //
    // Every setter refuses non-finite values, moves the collision object and
    // rigid body along (an id of 0 moves nothing), carries the mounted
    // children (see ApplyMountMotion) and ends with UpdateTransform. A pose
    // change whose result, for the object or any mounted child, is one the
    // engines would refuse (TakesPose) is refused as a whole: false, and
    // every pose stays as it was.

    bool SetPosition(const Math::Point2D& position);
    bool SetPosition(float x, float y) { return SetPosition(Math::Point2D(x, y)); }
    bool SetPositionX(float x) { return SetPosition(Math::Point2D(x, position_.y)); }
    bool SetPositionY(float y) { return SetPosition(Math::Point2D(position_.x, y)); }
    // As SetPosition, but the collision object takes the point as its old
    // position too, so the next collision step does not sweep the move. The
    // children are carried with swept moves all the same.
    bool SetOldPosition(const Math::Point2D& position);
    bool SetOldPosition(float x, float y) { return SetOldPosition(Math::Point2D(x, y)); }
    const Math::Point2D& GetPosition() const { return position_; }
    float GetPositionX() const { return position_.x; }
    float GetPositionY() const { return position_.y; }
    // Degrees; children turn about this object's position by the change.
    bool SetRotationAngle(float degrees);
    // The collision object's old orientation instead of its current one.
    bool SetOldRotationAngle(float degrees);
    float GetRotationAngle() const { return rotation_; }
    // The rotation that points along v (atan2); a zero vector gives 0.
    bool SetDirection(const Math::Vector2D& direction);
    // The current direction (cos r, sin r) with one component replaced.
    bool SetDirectionX(float x);
    bool SetDirectionY(float y);
    Math::Vector2D GetDirection() const;
    // The pivot in the object's own (scaled) coordinates; the collision
    // object's offset and the rigid body's centre of mass follow (a centre
    // either would refuse is refused: false).
    bool SetCenter(const Math::Point2D& center);
    bool SetCenterX(float x) { return SetCenter(Math::Point2D(x, center_.y)); }
    bool SetCenterY(float y) { return SetCenter(Math::Point2D(center_.x, y)); }
    const Math::Point2D& GetCenter() const { return center_; }
    // Changes neither the collision object nor the rigid body.
    void SetScale(float x, float y);
    void SetScaleX(float x) { SetScale(x, scaleY_); }
    void SetScaleY(float y) { SetScale(scaleX_, y); }
    float GetScaleX() const { return scaleX_; }
    float GetScaleY() const { return scaleY_; }
    // Reaches the scene node at the next UpdateTransform.
    void SetZOrder(float z);
    float GetZOrder() const { return zOrder_; }

    // The scene node's local matrix from the pose: the content scaled, turned
    // about the centre, and the centre placed on the position at depth z.
    // Nothing while the transform flag is clear.
    void UpdateTransform();

    // ---- mounting
    //
    // A mounted child is carried rigidly by its parent: moved with it and
    // turned about the parent's position by the parent's change of rotation.
    // An object is listed by at most one parent, never by itself or by one
    // of its own descendants. A parent's Detach unmounts its children but
    // keeps them listed (GetMountsCount still counts them); a child that
    // detaches or is destroyed leaves its parent's list, and a parent that
    // is destroyed lets go of its list, so no list ever names a freed object.

    // Mounts `child` on this object, taking it from a previous parent first.
    // Nothing for none, this object, a child already listed, or an ancestor
    // of this object (which would close a loop).
    void Mount(GameObject* child);
    // Nothing unless `child` is in this object's list.
    void UnMount(GameObject* child);
    // Null for an index at or beyond the count.
    GameObject* GetMount(std::uint32_t index) const;
    std::uint32_t GetMountsCount() const { return static_cast<std::uint32_t>(children_.size()); }
    bool IsMounted() const { return parent_ != nullptr; }
    // The parent, or null (also after the parent's Detach).
    GameObject* GetMountSupport() const { return parent_; }
    // Carries this (mounted) object and its own children: turned by `angle`
    // degrees about `pivot`, then moved by `delta`; collision object and
    // rigid body follow with ordinary (swept) moves. Refused as a whole
    // (false, nothing moves) when any of them would reach a pose its
    // engines refuse.
    bool ApplyMountMotion(const Math::Point2D& pivot, const Math::Point2D& delta, float angle);
    // True when the pose is finite and the engines this object has would
    // take it: the rigid body's range (Physics2D::InRange for the
    // coordinates and the angle) and the collision object's position less
    // the centre.
    bool TakesPose(const Math::Point2D& position, float degrees) const;

    // ---- appearance

    void SetVisible(bool visible);
    bool GetVisible() const;
    void SetOpacity(float opacity) { opacity_ = opacity; }
    float GetOpacity() const { return opacity_; }
    void SetModulationColor(const Math::Color& color) { color_ = color; }
    void SetModulationColor(float r, float g, float b, float a) { color_ = Math::Color(r, g, b, a); }
    const Math::Color& GetModulationColor() const { return color_; }

    // ---- network

    bool IsNetworkObject() const { return netObjectId_.Get() != nullptr; }
    // A network object on a side that does not host the game: received
    // records drive it.
    bool IsNetworkControlled() const;
    const Core::SmartPointer<NetObjectID>& GetNetObjectId() const { return netObjectId_; }
    void SetNetObjectId(const Core::SmartPointer<NetObjectID>& id);
    // False without a network identity; otherwise the identity is replaced
    // by one with the player's id as owner (none: the local player's).
    bool ChangeNetworkOwner(KivPlayer* player);
    const Math::Point2D& GetNetworkTargetPosition() const { return netTargetPosition_; }
    float GetNetworkTargetRotation() const { return netTargetRotation_; }
    // One frame of a network-controlled object: half of the remaining way to
    // the received position and rotation (an object on its target does not
    // move), then SetRotationAngle and SetPosition so the engines follow.
    void ApproachNetworkTarget();
    const Core::String& GetNetworkTemplateName() const { return netTemplateName_; }
    void SetNetworkTemplateName(const Core::String& name) { netTemplateName_ = name; }
    // The record stream during a network record call (null otherwise).
    Core::File* GetNetworkFile() const { return networkFile_; }
    void SetNetworkFile(Core::File* file) { networkFile_ = file; }

    // ---- script state (the script machinery itself comes with the script
    // glue of the objects; until then no object has a loaded script)

    bool IsScripted() const { return scripted_; }
    bool IsScriptReady() const { return scriptReady_; }
    bool IsScriptCloned() const { return scriptCloned_; }
    const Core::String& GetScriptName() const { return scriptName_; }
    LuaScript* GetScriptSource() const { return scriptSource_; }
    // A script instance exists and has run.
    bool IsScriptLoaded() const;
    std::size_t GetManagedObjectsCount() const { return managed_.Size(); }
    const ManagedObjects& GetManagedObjects() const { return managed_; }

    // ---- script glue (Kivo_GameObjectScript.cpp)

    LuaScript* GetScript() override { return script_; }
    // Stores the script name; loads nothing.
    void SetScriptName(const Core::String& name) { scriptName_ = name; }
    // A script name a save file or a network record may carry: a plain file
    // name of letters, digits, '_', '.' and '-', and not "." or "..".
    static bool IsPlainScriptName(const Core::String& name);
    // Makes the script instance when there is none, stores the object as
    // "self" in it and runs the script (from the compiled chunk of an
    // instance that already ran the same file, or from the file), sets the
    // ready flag and calls "Constructor" unless told not to. `fromOutside`:
    // the name came from a save file or a network record, so it must be
    // plain and a compile failure is only reported (the object stays
    // unscripted). False when nothing was loaded.
    bool LoadScript(bool withoutConstructor = false, bool fromOutside = false);
    // Calls the script's global function `name` with the `argumentCount`
    // values on top of the script's stack, protected, without results; only
    // with a loaded script (and the scripted flag when `needsScripted`).
    // Errors and missing functions are ignored. The arguments are always
    // taken off.
    void CallScriptHook(const char* name, bool needsScripted = true, int argumentCount = 0);
    void CallScriptUpdate(float dt);
    // Attaches `object` under `name`, holding a counted reference to it until
    // Detach; nothing for null or the object itself.
    void AddManagedObject(Core::Object* object, const Core::String& name);
    // The copy made by Clone gets its script from the source's chunk, with
    // itself as "self" and without "Constructor". False without a script.
    bool LoadClonedScript();

    // ---- engines

    std::uint32_t GetCollisionId() const { return collisionId_; }
    std::int32_t GetRigidBodyId() const { return rigidBodyId_; }
    std::int32_t GetPhysicsId() const { return rigidBodyId_; }

    // ---- collision and physics glue (Kivo_GameObjectPhysics.cpp)

    // The object becomes the collision object's owner and joins the game's
    // collision engine on `layer` at this object's position; the id is
    // stored and returned. 0 (nothing stored, the caller keeps the object)
    // without an engine, for a layer the engine does not have or an object
    // it refuses. An earlier collision object is not removed.
    std::uint32_t AddCollision(Collision2D::DynamicObject* object, int layer);
    // Removes the collision object from the engine; the id becomes 0.
    void RemoveCollision();
    // The dynamic object (tile map) the collision id names, or null.
    Collision2D::DynamicObject* GetCollisionObject() const;
    Collision2D::TileMap* GetTileMapCollisionObject() const;
    // The contact records of this step (a null handle without them).
    CollisionQuery GetCollisionQuery() const;
    bool ObjectInCollision() const;

    // A rigid body from the mass properties and forces, with both callbacks
    // and this object as its owner, at this object's pose. False (nothing
    // changes) when the object has a body already, without a physics engine
    // or for mass properties that are not finite.
    bool AddPhysicalProperties(const Physics2D::MassProperties& mass,
                               const std::vector<Core::SmartPointer<Physics2D::Force>>& forces);
    bool AddPhysicalProperties(const Physics2D::MassProperties& mass);
    // False without a body.
    bool RemovePhysicalProperties();
    // Every physics operation answers false without a rigid body and
    // refuses (false) values that are not finite.
    bool SetVelocity(const Math::Vector2D& velocity);
    bool GetVelocity(Math::Vector2D& velocity) const;
    bool SetAngularVelocity(float degreesPerSecond);
    // The velocity's direction kept, its length made `speed`; a velocity
    // within 0.0005 of zero length stays as it is.
    bool SetSpeed(float speed);
    // The velocity's length kept, its direction made `direction`'s.
    bool SetVelocityDirection(const Math::Vector2D& direction);
    bool AddForce(const Core::SmartPointer<Physics2D::Force>& force);
    bool RemoveAllForces();

    // The rigid body's callbacks, `owner` the game object: the update
    // callback moves the object to the body's pose (swept by the next
    // collision step), the post-collision one places it there (not swept).
    // A body without an owner, or a pose that is not finite, is skipped.
    static int RigidBodyUpdateCallback(Physics2D::RigidBody* body, void* owner);
    static int RigidBodyPostCollisionCallback(Physics2D::RigidBody* body, void* owner);

    const Core::SmartPointer<Engine::TransformationGroup>& GetSceneNode() const { return node_; }

protected:
    // The GameObject part of Detach, also what the destructor runs.
    void DetachGameObject();
    // The position and rotation setters without their finiteness check;
    // `old` sets the collision object's old pose instead.
    bool MoveTo(const Math::Point2D& position, bool old);
    bool TurnTo(float degrees, bool old);

    std::uint32_t collisionId_ = 0;
    std::int32_t rigidBodyId_ = 0;

private:
    // The pose ApplyMountMotion gives this object.
    void MountedPose(const Math::Point2D& pivot, const Math::Point2D& delta, float angle, Math::Point2D& position,
                     float& degrees) const;
    // True when the motion leaves this object and its children in poses
    // their engines take.
    bool MountMotionTaken(const Math::Point2D& pivot, const Math::Point2D& delta, float angle);
    // ApplyMountMotion without the check.
    void CarryMounted(const Math::Point2D& pivot, const Math::Point2D& delta, float angle);
    // Keeps the largest id a record named (GetLargestReadId).
    static void NoteReadId(std::uint32_t id);
    // Takes `child` into the list (from any other list first).
    void Adopt(GameObject* child);
    // Takes `child` out of the list; false when it was not listed.
    bool Drop(GameObject* child);
    bool IsAncestor(const GameObject* object) const;
    // Name, position, centre, rotation, scale and visibility: the head of
    // both network records.
    void WriteNetworkHead(Core::File& file) const;

    ManagedObjects managed_;
    bool scriptCloned_ = false;
    LuaScript* scriptSource_ = nullptr;
    LuaScript* script_ = nullptr;
    Core::String scriptName_;
    bool scripted_ = false;
    bool scriptReady_ = false;
    Core::File* networkFile_ = nullptr;
    Core::SmartPointer<Engine::TransformationGroup> node_;
    Math::Point2D position_{0.0f, 0.0f};
    Math::Point2D center_{0.0f, 0.0f};
    float rotation_ = 0.0f;
    Core::SmartPointer<NetObjectID> netObjectId_;
    std::vector<GameObject*> children_;
    // The active parent; cleared by the parent's Detach.
    GameObject* parent_ = nullptr;
    // The object whose list names this one (kept after the parent's Detach).
    GameObject* listedBy_ = nullptr;
    // The parent the last loaded record named; only compared, never
    // followed (it may be gone).
    const GameObject* loadedParent_ = nullptr;
    // Set while a mount motion passes through this object: a corrupt save
    // that closed a loop of lists is walked once, not forever.
    bool inMountMotion_ = false;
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
    Math::Point2D netTargetPosition_{0.0f, 0.0f};
    float netTargetRotation_ = 0.0f;
    bool firstSyncPending_ = false;
    Core::String netTemplateName_{"0"};
};

}  // namespace Kivo
