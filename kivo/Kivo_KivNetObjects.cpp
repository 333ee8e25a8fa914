// The multiplayer manager's shared objects: prototypes, network objects and
// the records that carry them.

#include "Kivo_Game.h"
#include "Kivo_GameObject.h"
#include "Kivo_KivNet.h"
#include "Kivo_Layer.h"
#include "Kivo_Level.h"
#include "Kivo_NetObjectID.h"
#include "Kivo_NetworkFile.h"

#include <algorithm>

namespace Kivo {

namespace {

using ObjectList = std::vector<Core::SmartPointer<GameObject>>;

// Keeps the list of named prototypes and the list of shared network objects, and writes and reads
// the records that create, update and destroy those objects. The host gives each new object an
// identity and sends a creation record naming its prototype. On each send pass it also sends one
// state record per object. A client rebuilds an object by cloning the named prototype and letting
// the clone load the rest of the record, and it accepts single creations and states only once a
// full object list has marked it synced. Destruction records carry just owner and object id and
// travel both ways, and the host relays them on. Every object save or load runs through
// WithNetworkFile, so the object sees the record's file while it works.
bool Contains(const ObjectList& list, const GameObject* object) {
    return std::find(list.begin(), list.end(), object) != list.end();
}

// Runs a network record call with the object's network-file pointer set.
template <typename F>
void WithNetworkFile(GameObject& object, Core::File& file, F call) {
    // The earlier pointer is put back afterwards, so the object keeps whatever file it had before
    // this record was written or read.
    Core::File* previous = object.GetNetworkFile();
    object.SetNetworkFile(&file);
    call();
    object.SetNetworkFile(previous);
}

}  // namespace

// ---- prototypes

bool KivNet::AddBaseNetObject(GameObject* object, const Core::String& name) {
    // Names are unique: a prototype with a name already taken is refused, and the first one stays
    // in place.
    if (!object || FindPrototype(name)) return false;
    object->SetNetworkTemplateName(name);
    prototypes_.emplace_back(object);
    return true;
}

// Linear search by template name, where the first match wins; nullptr means no prototype has that
// name, and ReadCreationEntry then rejects the record.
GameObject* KivNet::FindPrototype(const Core::String& name) const {
    for (const auto& prototype : prototypes_)
        if (prototype->GetNetworkTemplateName() == name) return prototype.Get();
    return nullptr;
}

void KivNet::ClearNamedObjects() { prototypes_.clear(); }

// ---- network objects

bool KivNet::AddNetObject(GameObject* object, std::int32_t layerIndex, KivPlayer* owner) {
    // Only the host shares new objects, and an object already listed is refused so it never gets a
    // second identity.
    if (!object || !HasActiveSide() || !host_ || Contains(netObjects_, object)) return false;
    const Core::SmartPointer<GameObject> held(object);
    // Without an owner the object belongs to the local player, so its identity carries the local
    // player's id.
    const std::int32_t ownerId = owner ? owner->GetID() : localPlayer_->GetID();
    object->SetNetObjectId(
        Core::SmartPointer<NetObjectID>(ENGINE_NEW NetObjectID(ownerId, NetObjectID::NextObjectId(), true)));
    NetworkFile file;
    WriteCreationEntry(file, *object, layerIndex);
    // The creation record goes reliably to every player before the object joins netObjects_.
    Send(kObjectCreated, file.GetData(), file.GetSize(), nullptr, true);
    netObjects_.push_back(held);
    return true;
}

bool KivNet::AddRemoteNetObject(GameObject* object) {
    if (!object || !HasActiveSide() || Contains(netObjects_, object)) return false;
    netObjects_.emplace_back(object);
    return true;
}

// A client sends the destruction record to the host but returns false and keeps the object listed;
// only the host also drops it from netObjects_ here.
bool KivNet::RemoveNetObject(GameObject* object) {
    if (!object || !HasActiveSide() || !object->GetNetObjectId()) return false;
    const NetObjectID& id = *object->GetNetObjectId();
    Core::MemoryFile file;
    WriteDestruction(file, id.GetOwnerId(), id.GetObjectId());
    Send(kObjectDestroyed, file.GetData(), file.GetSize(), nullptr, true);
    if (!host_) return false;
    return ForgetNetObject(object);
}

bool KivNet::ForgetNetObject(GameObject* object) {
    if (!object || !HasActiveSide()) return false;
    const auto it = std::find(netObjects_.begin(), netObjects_.end(), object);
    if (it == netObjects_.end()) return false;
    netObjects_.erase(it);
    return true;
}

// netObjects_ is emptied before any layer removal runs, so code reached from RemoveGameObject
// already finds the list empty.
void KivNet::ClearNetObjects() {
    ObjectList objects;
    objects.swap(netObjects_);
    for (const auto& object : objects)
        if (Layer* layer = object->GetLayer()) layer->RemoveGameObject(object.Get());
}

void KivNet::RemoveNetObjectsControlledBy(KivPlayer* player) {
    if (!player) return;
    // Iterates a copy, so the loop stays valid if removing an object from its layer changes
    // netObjects_.
    const ObjectList objects = netObjects_;
    for (const auto& object : objects) {
        const auto& id = object->GetNetObjectId();
        if (!id || id->GetOwnerId() != player->GetID()) continue;
        if (Layer* layer = object->GetLayer()) layer->RemoveNetworkGameObject(object.Get());
    }
}

// Objects that have ended are skipped, so a finished object no longer answers to its identity.
GameObject* KivNet::FindNetObject(std::int32_t owner, std::int32_t objectId) const {
    for (const auto& object : netObjects_) {
        const auto& id = object->GetNetObjectId();
        if (id && !object->HasEnded() && id->GetOwnerId() == owner && id->GetObjectId() == objectId)
            return object.Get();
    }
    return nullptr;
}

// Sent also when there are no network objects (a count of 0): a client is
// marked synced only by a list, and until then drops every object the host
// creates, so a client that joined an empty game would otherwise miss them
// all until the next level switch.
bool KivNet::SendAllObjects(KivPlayer* player) {
    if (!player || !HasActiveSide() || !host_) return false;
    NetworkFile file;
    file << static_cast<std::int32_t>(netObjects_.size());
    for (const auto& object : netObjects_) {
        const Layer* layer = object->GetLayer();
        WriteCreationEntry(file, *object, layer ? layer->GetIndex() : -1);
    }
    return SendToPlayer(kObjectList, file.GetData(), file.GetSize(), player, true);
}

// One unreliable record per object on each pass; each carries the total count, which
// ReceiveObjectState reads past and does not use.
void KivNet::SendObjectStates() {
    if (!HasActiveSide() || !host_) return;
    const auto count = static_cast<std::int32_t>(netObjects_.size());
    for (const auto& object : netObjects_) {
        NetworkFile file;
        WriteStateEntry(file, *object, count);
        Send(kObjectState, file.GetData(), file.GetSize(), nullptr, false);
    }
}

// ---- records

void KivNet::WriteCreationEntry(NetworkFile& file, GameObject& object, std::int32_t layerIndex) {
    // Order is layer index, prototype name, then whatever NetworkSave writes; ReadCreationEntry
    // reads them back in that same order.
    file << layerIndex;
    WriteStringToFile(file, object.GetNetworkTemplateName());
    WithNetworkFile(object, file, [&] { object.NetworkSave(file); });
}

void KivNet::WriteStateEntry(NetworkFile& file, GameObject& object, std::int32_t objectCount) {
    const auto& id = object.GetNetObjectId();
    // An object without identity goes out as owner 0 and object 0.
    file << objectCount << (id ? id->GetOwnerId() : 0) << (id ? id->GetObjectId() : 0);
    WithNetworkFile(object, file, [&] { object.NetworkSyncSend(file); });
}

void KivNet::WriteDestruction(Core::File& file, std::int32_t owner, std::int32_t objectId) {
    file << owner << objectId;
}

// Reads layer and name, clones the named prototype, then lets the clone load itself. An unknown
// name returns false without marking the file failed, while a null clone marks it failed, and
// ReadObjectList treats those two cases differently.
bool KivNet::ReadCreationEntry(NetworkFile& file, CreationEntry& entry) const {
    std::int32_t layerIndex = 0;
    Core::String name;
    file >> layerIndex;
    if (!ReadStringFromFile(file, name)) return false;
    GameObject* prototype = FindPrototype(name);
    if (!prototype) return false;
    Core::SmartPointer<GameObject> clone(static_cast<GameObject*>(prototype->Clone()));
    if (!clone) {
        file.SetFailed();
        return false;
    }
    WithNetworkFile(*clone, file, [&] { clone->NetworkLoad(file); });
    if (file.HasFailed()) return false;
    clone->SetNetworkTemplateName(name);
    entry.layerIndex = layerIndex;
    entry.object = clone;
    return true;
}

bool KivNet::ReadObjectList(const void* data, std::uint32_t size, std::vector<CreationEntry>& entries) const {
    entries.clear();
    NetworkFile file(data, size);
    std::int32_t count = 0;
    file >> count;
    // A negative count is refused, and so is a count larger than the remaining bytes could hold at
    // kMinCreationEntryBytes each, before any object is cloned.
    if (file.HasFailed() || count < 0 || static_cast<std::uint64_t>(count) > file.GetRemaining() / kMinCreationEntryBytes)
        return false;
    for (std::int32_t i = 0; i < count; ++i) {
        CreationEntry entry;
        // A failing entry stops the loop. If the file has failed by then, everything read is
        // discarded below; otherwise the entries read so far are kept.
        if (!ReadCreationEntry(file, entry)) break;
        entries.push_back(std::move(entry));
    }
    if (file.HasFailed()) {
        entries.clear();
        return false;
    }
    return true;
}

bool KivNet::InsertCreated(CreationEntry& entry) {
    // An object the host shares always carries its identity, and one
    // identity names one object.
    const auto& id = entry.object->GetNetObjectId();
    if (!id || FindNetObject(id->GetOwnerId(), id->GetObjectId())) return false;
    Game* game = Game::GetGame();
    Level* level = game ? game->GetCurrentLevel() : nullptr;
    // layerIndex must name an existing layer of the current level, so the -1 written for an object
    // without a layer is refused.
    if (!level || entry.layerIndex < 0 || static_cast<std::uint32_t>(entry.layerIndex) >= level->GetLayersCount())
        return false;
    Layer* layer = level->GetLayer(static_cast<std::uint32_t>(entry.layerIndex));
    if (!layer || !layer->AddGameObject(entry.object.Get())) return false;
    // The object is listed only after its layer has accepted it.
    AddRemoteNetObject(entry.object.Get());
    return true;
}

bool KivNet::ReceiveObjectCreated(const void* data, std::uint32_t size) {
    // Clients only, and only after an object list has marked the local player synced.
    if (!HasActiveSide() || host_ || !localPlayer_->IsSynced()) return false;
    NetworkFile file(data, size);
    CreationEntry entry;
    if (!ReadCreationEntry(file, entry)) return false;
    return InsertCreated(entry);
}

bool KivNet::ReceiveObjectList(const void* data, std::uint32_t size) {
    if (!HasActiveSide() || host_) return false;
    std::vector<CreationEntry> entries;
    if (!ReadObjectList(data, size, entries)) return false;
    // The list replaces rather than merges, because earlier entries are dropped first. The player
    // is marked synced even if some entries could not be inserted.
    netObjects_.clear();
    for (auto& entry : entries) InsertCreated(entry);
    localPlayer_->SetSynced(true);
    return true;
}

bool KivNet::ReceiveObjectState(const void* data, std::uint32_t size) {
    if (!HasActiveSide() || host_ || !localPlayer_->IsSynced()) return false;
    NetworkFile file(data, size);
    std::int32_t count = 0, owner = 0, objectId = 0;
    // The count field is read past; only owner and object id choose the object.
    file >> count >> owner >> objectId;
    if (file.HasFailed()) return false;
    GameObject* object = FindNetObject(owner, objectId);
    if (!object) return false;
    WithNetworkFile(*object, file, [&] { object->NetworkSyncReceive(file); });
    return !file.HasFailed();
}

bool KivNet::ReceiveObjectDestroyed(const void* data, std::uint32_t size) {
    if (!HasActiveSide()) return false;
    Core::MemoryFile file(data, size);
    std::int32_t owner = 0, objectId = 0;
    file >> owner >> objectId;
    if (file.HasFailed()) return false;
    // The smart pointer keeps the object alive while it leaves its layer and the list.
    const Core::SmartPointer<GameObject> object(FindNetObject(owner, objectId));
    if (!object) return false;
    if (Layer* layer = object->GetLayer()) layer->RemoveGameObject(object.Get());
    ForgetNetObject(object.Get());
    // The host passes the destruction on to every player, so players other than the sender learn
    // of it.
    if (host_) {
        Core::MemoryFile relay;
        WriteDestruction(relay, owner, objectId);
        Send(kObjectDestroyed, relay.GetData(), relay.GetSize(), nullptr, true);
    }
    return true;
}

}  // namespace Kivo
