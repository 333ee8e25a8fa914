// Kivo::Layer: the save record.

#include "Kivo_Layer.h"

#include "Core_File.h"
#include "Kivo_Records.h"

namespace Kivo {

using Records::ReadColor;
using Records::ReadFinite;
using Records::ReadFlag;
using Records::ReadPoint;
using Records::WriteColor;
using Records::WritePoint;

// Fields go out in a fixed order that Load reads back in the same order. The name index is written
// as a 32-bit count, then each name with its object list; the live objects as a 32-bit count, then
// id and object pairs; then the two pending queues.
void Layer::Save(Core::File& file) {
    file << name_;
    file << zOrder_ << scaleX_ << scaleY_ << rotation_;
    file << index_;
    file << cleared_;
    file << collisionLayer_;
    file << static_cast<std::uint32_t>(nameIndex_.size());
    for (const auto& [name, list] : nameIndex_) {
        file << name;
        Records::WriteObjectList(file, list);
    }
    file << static_cast<std::uint32_t>(objects_.size());
    for (const auto& [id, object] : objects_) file << id << object;
    Records::WriteObjectList(file, pendingAdditions_);
    Records::WriteObjectList(file, pendingRemovals_);
    file << collisionDataVisible_ << partitionVisible_;
    WriteColor(file, collisionDataColor_);
    WriteColor(file, partitionColor_);
    WritePoint(file, gridOrigin_);
    file << gridWidth_ << gridHeight_ << gridCellSize_;
}

void Layer::Load(Core::File& file) {
    Core::String name;
    file >> name;
    // Every field is read into a local first. The layer itself changes only after the whole record
    // has been read without a failure.
    float zOrder = 0.0f, scaleX = 1.0f, scaleY = 1.0f, rotation = 0.0f;
    ReadFinite(file, zOrder);
    ReadFinite(file, scaleX);
    ReadFinite(file, scaleY);
    ReadFinite(file, rotation);
    std::int32_t index = 0;
    file >> index;
    bool cleared = false;
    ReadFlag(file, cleared);
    std::uint8_t collisionLayer = 0;
    file >> collisionLayer;

    std::map<Core::String, ObjectList> nameIndex;
    std::uint32_t names = 0;
    Core::ReadCount(file, names, 8);
    // The loop stops at the first failure, so a corrupt count does not keep it reading past the
    // fault.
    for (std::uint32_t i = 0; i < names && !file.HasFailed(); ++i) {
        Core::String key;
        file >> key;
        ObjectList list;
        Records::ReadObjectList(file, list, false);
        // A name listed twice is a corrupt index.
        if (!file.HasFailed() && !nameIndex.emplace(key, std::move(list)).second) file.SetFailed();
    }
    std::map<std::uint32_t, Core::SmartPointer<GameObject>> objects;
    std::uint32_t live = 0;
    Core::ReadCount(file, live, 5);
    for (std::uint32_t i = 0; i < live && !file.HasFailed(); ++i) {
        std::uint32_t id = 0;
        GameObject* object = nullptr;
        file >> id >> object;
        if (file.HasFailed()) break;
        // Keyed by the object's own id, once.
        if (!object || object->GetID() != id || !objects.emplace(id, object).second) file.SetFailed();
    }
    // The pending queues are read like the name index lists, with the same `false` argument.
    ObjectList additions, removals;
    Records::ReadObjectList(file, additions, false);
    Records::ReadObjectList(file, removals, false);
    bool collisionDataVisible = false, partitionVisible = false;
    ReadFlag(file, collisionDataVisible);
    ReadFlag(file, partitionVisible);
    Math::Color collisionDataColor, partitionColor;
    ReadColor(file, collisionDataColor);
    ReadColor(file, partitionColor);
    Math::Point2D gridOrigin;
    ReadPoint(file, gridOrigin);
    std::int32_t gridWidth = 1, gridHeight = 1, gridCellSize = 1;
    file >> gridWidth >> gridHeight >> gridCellSize;
    // A failure anywhere above returns here with no member of the layer changed.
    if (file.HasFailed()) return;

    // Objects this layer held before the load no longer name it.
    ReleaseHeldObjects();
    name_ = name;
    zOrder_ = zOrder;
    scaleX_ = scaleX;
    scaleY_ = scaleY;
    rotation_ = rotation;
    index_ = index;
    cleared_ = cleared;
    collisionLayer_ = collisionLayer;
    // Swapping moves the read containers in; the layer's previous ones end up in the locals and go
    // when Load returns.
    nameIndex_.swap(nameIndex);
    objects_.swap(objects);
    pendingAdditions_.swap(additions);
    pendingRemovals_.swap(removals);
    collisionDataVisible_ = collisionDataVisible;
    partitionVisible_ = partitionVisible;
    collisionDataColor_ = collisionDataColor;
    partitionColor_ = partitionColor;
    gridOrigin_ = gridOrigin;
    gridWidth_ = gridWidth;
    gridHeight_ = gridHeight;
    gridCellSize_ = gridCellSize;
    // Run after zOrder, scale and rotation are set, so the transform uses the loaded values.
    UpdateTransform();
    // Done after the swaps, so every object in the loaded lists names this layer.
    ForEachHeld([this](GameObject* object) { object->SetLayer(this); });
    // Each live object's scene node is put under the layer's node unless it already hangs there,
    // so none is added twice.
    for (const auto& entry : objects_) {
        const auto& node = entry.second->GetSceneNode();
        if (node->GetParent() != node_.Get()) node_->AddChild(node);
    }
}

}  // namespace Kivo
