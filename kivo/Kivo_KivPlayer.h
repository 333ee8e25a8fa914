#pragma once
// Kivo::KivPlayer: one player of a network session, known to the game's
// hooks by pointer. What the framework reads of it here is its identifier;
// the session layer fills in the rest.

#include "Core_Object.h"

#include <cstdint>

namespace Kivo {

class KivPlayer : public Core::Object {
public:
    explicit KivPlayer(std::int32_t id = 0) : id_(id) {}

    std::int32_t GetId() const { return id_; }

private:
    std::int32_t id_;
};

}  // namespace Kivo
