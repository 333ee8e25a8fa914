#pragma once
// Kivo::NetObjectID: the network identity of a shared game object: the id of
// the player that owns it and the object's id among that player's objects.
// Held by the object through a counted reference; immutable (an owner change
// makes a new one). Not created by class name.

#include "Core_Object.h"

#include <cstdint>

namespace Kivo {

class NetObjectID : public Core::Object {
public:
    NetObjectID(std::int32_t ownerId, std::int32_t objectId) : ownerId_(ownerId), objectId_(objectId) {}

    std::int32_t GetOwnerId() const { return ownerId_; }
    std::int32_t GetObjectId() const { return objectId_; }

private:
    std::int32_t ownerId_;
    std::int32_t objectId_;
};

}  // namespace Kivo
