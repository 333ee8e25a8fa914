#pragma once
// Kivo::NetObjectID: the network identity of a shared game object: the id of
// the player that owns it, the object's id, and whether the host made it
// here for an object it registered (issued here) or it was rebuilt from a
// received record. Held by the object through a counted reference;
// immutable (an owner change makes a new one). Not created by class name.

#include "Core_Object.h"

#include <cstdint>

namespace Kivo {

class NetObjectID : public Core::Object {
public:
    // A rebuilt identity (issued here clear).
    NetObjectID(std::int32_t ownerId, std::int32_t objectId, bool issuedHere = false)
        : ownerId_(ownerId), objectId_(objectId), issuedHere_(issuedHere) {}

    std::int32_t GetOwnerId() const { return ownerId_; }
    std::int32_t GetObjectId() const { return objectId_; }
    bool IsIssuedHere() const { return issuedHere_; }

    // The process-wide object-id counter: counter + 1, so 1, 2, 3, ...; it
    // never restarts during a run.
    static std::int32_t NextObjectId();

private:
    std::int32_t ownerId_;
    std::int32_t objectId_;
    bool issuedHere_;
};

}  // namespace Kivo
