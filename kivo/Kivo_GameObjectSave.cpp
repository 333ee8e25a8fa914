// Kivo::GameObject: the save record and the network records.

#include "Kivo_GameObject.h"

#include "Core_File.h"
#include "Kivo_Game.h"
#include "Kivo_Layer.h"
#include "Kivo_NetObjectID.h"
#include "Kivo_Records.h"
#include "Physics_PhysicsEngine.h"

#include <algorithm>

namespace Kivo {

using Records::ReadColor;
using Records::ReadFinite;
using Records::ReadFlag;
using Records::ReadPoint;
using Records::WriteColor;
using Records::WritePoint;

// The ready flag goes out set only while the script is loaded: only then do
// the script's own values follow, and a reader expects them exactly when the
// flag is set.
namespace {

bool SentReady(bool ready, bool loaded) { return ready && loaded; }

// The head both network records share: name, position, centre, rotation,
// scale and visibility.
struct NetworkHead {
    Core::String name;
    Math::Point2D position;
    Math::Point2D center;
    float rotation = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    bool visible = true;

    void Read(Core::File& file) {
        file >> name;
        ReadPoint(file, position);
        ReadPoint(file, center);
        ReadFinite(file, rotation);
        ReadFinite(file, scaleX);
        ReadFinite(file, scaleY);
        ReadFlag(file, visible);
    }
};

// The script fields that end the save and creation records.
struct ScriptTail {
    bool scripted = false;
    Core::String name;
    bool cloned = false;
    bool ready = false;

    void Read(Core::File& file) {
        ReadFlag(file, scripted);
        file >> name;
        ReadFlag(file, cloned);
        ReadFlag(file, ready);
    }
};

}  // namespace

void GameObject::WriteNetworkHead(Core::File& file) const {
    file << name_;
    WritePoint(file, position_);
    WritePoint(file, center_);
    file << rotation_ << scaleX_ << scaleY_;
    file << GetVisible();
}

void GameObject::Save(Core::File& file) {
    WritePoint(file, position_);
    WritePoint(file, center_);
    file << rotation_;
    file << static_cast<std::uint32_t>(children_.size());
    for (GameObject* child : children_) file << child;
    file << parent_;
    file << layer_;
    file << name_;
    file << scaleX_ << scaleY_ << opacity_;
    WriteColor(file, color_);
    file << GetVisible();
    file << lifeTime_ << age_ << zOrder_;
    file << id_ << collisionId_ << rigidBodyId_;
    file << destroyed_ << destroyRequested_ << transform_ << detached_;
    file << scripted_;
    file << scriptName_;
    file << scriptCloned_;
    const bool loaded = IsScriptLoaded();
    file << SentReady(scriptReady_, loaded);
    if (scripted_ && scriptReady_ && loaded) {
        // The managed objects' block, then the script's "Save" function.
        managed_.Save(file, true);
        CallScriptHook("Save");
    }
}

void GameObject::Load(Core::File& file) {
    Math::Point2D position = position_, center = center_;
    float rotation = rotation_;
    ReadPoint(file, position);
    ReadPoint(file, center);
    ReadFinite(file, rotation);
    std::uint32_t count = 0;
    Core::ReadCount(file, count, 1);
    std::vector<GameObject*> children;
    for (std::uint32_t i = 0; i < count && !file.HasFailed(); ++i) {
        GameObject* child = nullptr;
        file >> child;
        if (!child && !file.HasFailed()) file.SetFailed();
        children.push_back(child);
    }
    GameObject* parent = nullptr;
    Layer* layer = nullptr;
    file >> parent;
    file >> layer;
    Core::String name;
    file >> name;
    float scaleX = 1.0f, scaleY = 1.0f, opacity = 1.0f;
    ReadFinite(file, scaleX);
    ReadFinite(file, scaleY);
    ReadFinite(file, opacity);
    Math::Color color;
    ReadColor(file, color);
    bool visible = true;
    ReadFlag(file, visible);
    float lifeTime = 0.0f, age = 0.0f, zOrder = 0.0f;
    ReadFinite(file, lifeTime);
    ReadFinite(file, age);
    ReadFinite(file, zOrder);
    std::uint32_t id = 0, collisionId = 0;
    std::int32_t rigidBodyId = 0;
    file >> id >> collisionId >> rigidBodyId;
    bool destroyed = false, destroyRequested = false, transform = true, detached = false;
    ReadFlag(file, destroyed);
    ReadFlag(file, destroyRequested);
    ReadFlag(file, transform);
    ReadFlag(file, detached);
    ScriptTail tail;
    tail.Read(file);
    if (file.HasFailed()) return;

    position_ = position;
    center_ = center;
    rotation_ = rotation;
    // The children read replace the list. Mounting the object on itself or
    // on one of its own descendants would close a loop: such entries are
    // dropped, as are repeats.
    while (!children_.empty()) Drop(children_.back());
    for (GameObject* child : children) {
        if (child == this || IsAncestor(child) ||
            std::find(children_.begin(), children_.end(), child) != children_.end())
            continue;
        Adopt(child);
        // Listed but unmounted when its record says so (its parent had
        // detached); a record not read yet decides when it is.
        if (child->loadedParent_ != this) child->parent_ = nullptr;
    }
    // The parent is active only when it lists this object; a parent that
    // reads its list later mounts it then.
    loadedParent_ = parent;
    parent_ = parent && parent == listedBy_ ? parent : nullptr;
    (void)layer;  // the layer's Load sets it for the objects it holds
    name_ = name;
    scaleX_ = scaleX;
    scaleY_ = scaleY;
    opacity_ = opacity;
    color_ = color;
    lifeTime_ = lifeTime;
    age_ = age;
    zOrder_ = zOrder;
    id_ = id;
    NoteReadId(id);
    collisionId_ = collisionId;
    rigidBodyId_ = rigidBodyId;
    destroyed_ = destroyed;
    destroyRequested_ = destroyRequested;
    transform_ = transform;
    detached_ = detached;
    scriptSource_ = nullptr;
    scripted_ = tail.scripted;
    scriptName_ = tail.name;
    scriptCloned_ = tail.cloned;
    scriptReady_ = tail.ready;
    node_->SetVisible(visible, true);
    UpdateTransform();
    // A scripted, ready object loads its script here (its "Constructor"
    // recreates the managed objects) and reads their records. The name comes
    // from the file: only a plain name is loaded, and a script that does not
    // compile leaves the object unscripted; the managed records are then
    // read past, so the rest of the stream stays in step.
    if (scripted_ && scriptReady_) {
        // A detached object runs no hook: its script is not loaded (its
        // managed records are read past all the same).
        const bool loaded = !detached_ && LoadScript(false, true);
        managed_.Load(file, loaded);
        if (loaded) CallScriptHook("Load");
    }
}

void GameObject::NetworkSave(Core::File& file) {
    WriteNetworkHead(file);
    file << lifeTime_ << age_ << zOrder_;
    WriteColor(file, color_);
    file << std::int32_t{0} << std::int32_t{0};
    if (netObjectId_) {
        file << std::uint8_t{1} << netObjectId_->GetOwnerId() << netObjectId_->GetObjectId();
    } else {
        file << std::uint8_t{0};
    }
    file << scripted_ << scriptName_ << scriptCloned_;
    file << SentReady(scriptReady_, IsScriptLoaded());
    CallScriptHook("NetworkSave");
}

void GameObject::NetworkLoad(Core::File& file) {
    NetworkHead head;
    head.Read(file);
    float lifeTime = 0.0f, age = 0.0f, zOrder = 0.0f;
    ReadFinite(file, lifeTime);
    ReadFinite(file, age);
    ReadFinite(file, zOrder);
    Math::Color color;
    ReadColor(file, color);
    std::int32_t unused = 0;
    file >> unused >> unused;
    bool hasId = false;
    std::int32_t owner = 0, objectId = 0;
    ReadFlag(file, hasId);
    if (hasId) file >> owner >> objectId;
    ScriptTail tail;
    tail.Read(file);
    if (file.HasFailed()) return;

    SetName(head.name);
    position_ = head.position;
    netTargetPosition_ = head.position;
    center_ = head.center;
    rotation_ = head.rotation;
    netTargetRotation_ = head.rotation;
    firstSyncPending_ = true;
    scaleX_ = head.scaleX;
    scaleY_ = head.scaleY;
    node_->SetVisible(head.visible, true);
    lifeTime_ = lifeTime;
    age_ = age;
    zOrder_ = zOrder;
    color_ = color;
    // The host simulates; a client's copy has no body of its own.
    if (rigidBodyId_ != 0) {
        if (Physics2D::PhysicsEngine* engine = Game::CurrentPhysicsEngine())
            engine->RemoveRigidBody(static_cast<std::uint32_t>(rigidBodyId_));
        rigidBodyId_ = 0;
    }
    if (hasId) netObjectId_ = Core::SmartPointer<NetObjectID>(ENGINE_NEW NetObjectID(owner, objectId));
    scriptSource_ = nullptr;
    // A peer names a script only by the one of the prototype this object was
    // cloned from (the name it holds): any other name leaves it unscripted.
    const bool ownScript = tail.name == scriptName_;
    scripted_ = tail.scripted && ownScript;
    scriptCloned_ = tail.cloned;
    scriptReady_ = tail.ready && ownScript;
    UpdateTransform();
    if (scripted_ && scriptReady_ && !IsScriptLoaded()) LoadScript(false, true);
    CallScriptHook("NetworkLoad");
}

void GameObject::NetworkSyncSend(Core::File& file) {
    WriteNetworkHead(file);
    WriteColor(file, color_);
    const bool ready = SentReady(scriptReady_, IsScriptLoaded());
    file << scripted_ << ready;
    if (scripted_ && ready) file << scriptName_;
    CallScriptHook("NetworkSyncSend");
}

void GameObject::NetworkSyncReceive(Core::File& file) {
    NetworkHead head;
    head.Read(file);
    Math::Color color;
    ReadColor(file, color);
    bool scripted = false, senderReady = false;
    ReadFlag(file, scripted);
    ReadFlag(file, senderReady);
    Core::String scriptName = scriptName_;
    if (scripted && senderReady) file >> scriptName;
    if (file.HasFailed()) return;

    SetName(head.name);
    netTargetPosition_ = head.position;
    center_ = head.center;
    netTargetRotation_ = head.rotation;
    if (firstSyncPending_) {
        // The first record places the object; later ones are approached.
        firstSyncPending_ = false;
        TurnTo(netTargetRotation_, false);
        MoveTo(netTargetPosition_, false);
    }
    scaleX_ = head.scaleX;
    scaleY_ = head.scaleY;
    node_->SetVisible(head.visible, true);
    color_ = color;
    // As in NetworkLoad: only the script name the object already holds.
    scripted_ = scripted && scriptName == scriptName_;
    UpdateTransform();
    if (scripted_ && senderReady && !IsScriptLoaded()) LoadScript(true, true);
    if (senderReady) CallScriptHook("NetworkSyncReceive");
}

}  // namespace Kivo
