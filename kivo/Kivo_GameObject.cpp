#include "Kivo_GameObject.h"

#include "Collision_Engine.h"
#include "Kivo_Game.h"
#include "Kivo_KivNet.h"
#include "Kivo_Layer.h"
#include "Kivo_NetObjectID.h"
#include "Physics_PhysicsEngine.h"
#include "Script_LuaScript.h"

#include <cassert>
#include <cmath>

namespace Kivo {

CORE_IMPLEMENT_CLASS(Kivo::GameObject, "Kivo::GameObject")

namespace {

// Every construction takes the next value; a level switch restarts it.
std::uint32_t g_idCounter = 0;
std::uint32_t g_largestReadId = 0;

}  // namespace

GameObject::GameObject() : node_(ENGINE_NEW Engine::TransformationGroup()), id_(++g_idCounter) {
    UpdateTransform();
}

GameObject::GameObject(const GameObject& other)
    : Core::Object(other),
      scriptSource_(other.script_),
      scriptName_(other.scriptName_),
      scripted_(other.scripted_),
      scriptReady_(other.scriptReady_),
      node_(ENGINE_NEW Engine::TransformationGroup()),
      position_(other.position_),
      center_(other.center_),
      rotation_(other.rotation_),
      name_(other.name_),
      scaleX_(other.scaleX_),
      scaleY_(other.scaleY_),
      opacity_(other.opacity_),
      color_(other.color_),
      lifeTime_(other.lifeTime_),
      age_(other.age_),
      zOrder_(other.zOrder_),
      id_(++g_idCounter),
      destroyed_(other.destroyed_),
      destroyRequested_(other.destroyRequested_),
      transform_(other.transform_),
      detached_(other.detached_) {
    node_->SetVisible(other.GetVisible(), true);
    // The copy has its own managed objects, clones of the source's; they
    // become globals of its script when that loads.
    managed_.CloneFrom(other.managed_);
    // The engines copy the collision object and rigid body for the new owner
    // (an id of 0 copies nothing).
    if (Collision2D::CollisionEngine* engine = Game::CurrentCollisionEngine())
        collisionId_ = engine->CloneObject(other.collisionId_, position_, this);
    if (Physics2D::PhysicsEngine* engine = Game::CurrentPhysicsEngine())
        rigidBodyId_ = static_cast<std::int32_t>(engine->CloneRigidBody(static_cast<std::uint32_t>(other.rigidBodyId_), this));
    UpdateTransform();
}

GameObject::~GameObject() {
    DetachGameObject();
    // An object loaded as detached skips the detach above; a script it was
    // given since goes with it all the same.
    if (script_) {
        RemoveLuaScript(script_);
        script_ = nullptr;
    }
    // A loaded object may come detached and still listed.
    if (listedBy_) listedBy_->Drop(this);
    // Children kept listed by the Detach must not name this object once it
    // is gone.
    for (GameObject* child : children_) {
        if (child->listedBy_ == this) child->listedBy_ = nullptr;
        if (child->parent_ == this) child->parent_ = nullptr;
    }
    children_.clear();
}

void GameObject::ResetIdCounter() {
    g_idCounter = 0;
    g_largestReadId = 0;
}

std::uint32_t GameObject::GetLargestReadId() { return g_largestReadId; }

void GameObject::NoteReadId(std::uint32_t id) {
    if (id > g_largestReadId) g_largestReadId = id;
}

std::uint32_t GameObject::GetIdCounter() { return g_idCounter; }

void GameObject::SetIdCounter(std::uint32_t counter) { g_idCounter = counter; }

void GameObject::SetName(const Core::String& name) {
    if (name == name_) return;
    if (layer_) layer_->RenameGameObject(this, name_, name);
    name_ = name;
}

void GameObject::Destroy() {
    if (destroyed_ || destroyRequested_) return;
    destroyRequested_ = true;
    CallScriptHook("Destroy", false);
    if (layer_) layer_->RemoveGameObject(this);
}

bool GameObject::IsNetworkControlled() const {
    if (!netObjectId_) return false;
    const KivNet* network = KivNet::GetCurrent();
    return !(network && network->IsServer());
}

bool GameObject::IsScriptLoaded() const { return script_ && !script_->IsNotLoaded(); }

void GameObject::Update(float dt) {
    const KivNet* network = KivNet::GetCurrent();
    if (network && network->IsNetworkGame() && IsNetworkControlled()) {
        // Received records drive it: no lifetime, no OnUpdate.
        ApproachNetworkTarget();
        ApplyModulationColor(dt);
        return;
    }
    if (lifeTime_ > 0.0f) {
        age_ += dt;
        if (age_ > lifeTime_) {
            Destroy();
            return;
        }
    }
    OnUpdate(dt);
    CallScriptUpdate(dt);
    ApplyModulationColor(dt);
}

void GameObject::Detach() { DetachGameObject(); }

void GameObject::DetachGameObject() {
    if (detached_) return;
    layer_ = nullptr;
    destroyed_ = true;
    // The children lose their parent but stay listed until they go.
    for (GameObject* child : children_)
        if (child->parent_ == this) child->parent_ = nullptr;
    // Out of the list that names it, whether that parent is active or has
    // detached already.
    if (listedBy_) listedBy_->Drop(this);
    parent_ = nullptr;
    // The engines are gone once the game has shut down; the identifiers then
    // name nothing any more.
    if (collisionId_ != 0) {
        if (Collision2D::CollisionEngine* engine = Game::CurrentCollisionEngine()) engine->RemoveObject(collisionId_);
        collisionId_ = 0;
    }
    if (rigidBodyId_ != 0) {
        if (Physics2D::PhysicsEngine* engine = Game::CurrentPhysicsEngine())
            engine->RemoveRigidBody(static_cast<std::uint32_t>(rigidBodyId_));
        rigidBodyId_ = 0;
    }
    if (script_) {
        RemoveLuaScript(script_);
        script_ = nullptr;
    }
    // Managed objects are held by a counted reference each: those held
    // elsewhere too live on.
    managed_.Clear();
    detached_ = true;
}

void GameObject::SetLifeTime(float seconds) {
    assert(std::isfinite(seconds));
    if (std::isfinite(seconds)) lifeTime_ = seconds;
}

void GameObject::SetVisible(bool visible) { node_->SetVisible(visible, true); }

bool GameObject::GetVisible() const { return node_->GetVisible(); }

}  // namespace Kivo
