#pragma once
// Kivo::KivPlayer: one participant of a network session. It carries the
// remote keyboard and mouse through which the host's game reads that
// player's input (made by the host for every player it adds), so game code
// treats a remote player like the local one.
//
// Player record, as it travels in the join request and in the player-joined
// and player-left messages (little-endian, 21 fixed bytes then the name):
//   i32 id, u8 host flag, 16-byte IPv4 socket address (u16 family 2, u16 port
//   in network order, 4 address bytes, 8 zero bytes), the name as text
//   ending in one zero byte.
// Not created by class name; answers the class name "Object" and is known to
// scripts as "KivPlayer".

#include "Core_Object.h"
#include "Core_SmartPointer.h"
#include "Core_String.h"
#include "Input_Keyboard.h"
#include "Input_Mouse.h"
#include "Network_Address.h"

#include <cstdint>

namespace Core {
class File;
}

namespace Kivo {

class KivPlayer : public Core::Object {
public:
    // The fixed part of the player record, before the name.
    static constexpr std::uint32_t kRecordFixedBytes = 21;
    // The longest name a record may carry (terminator not counted).
    static constexpr std::uint32_t kMaxNameBytes = 255;

    // Empty name, the given id, flags clear, address cleared, no input.
    explicit KivPlayer(std::int32_t id = 0) : id_(id) {}
    KivPlayer(const Core::String& name, bool local, bool host, const Network::Kiv_Address& address);

    // With the metatable "KivPlayer".
    int PushToLua(lua_State* state) override;

    // The host's own player answers the game's keyboard (mouse); every other
    // player its remote one, which only the host makes (null elsewhere).
    Input::Keyboard* GetKeyboard() const;
    Input::Mouse* GetMouse() const;
    // The host gives a player it adds a fresh remote keyboard and mouse.
    void CreateRemoteInput();

    // The player record. ReadRecord reads a whole record before it changes
    // anything: a short record, a name without its terminator inside the
    // bytes (or longer than kMaxNameBytes) or an address family other than
    // IPv4 fails the file and leaves the player as it was. It refreshes the
    // address's dotted text and keeps the local flag.
    void WriteRecord(Core::File& file) const;
    bool ReadRecord(Core::File& file);

    std::int32_t GetID() const { return id_; }
    std::int32_t GetId() const { return id_; }
    void SetID(std::int32_t id) { id_ = id; }
    const Core::String& GetName() const { return name_; }
    void SetName(const Core::String& name) { name_ = name; }
    bool IsLocal() const { return local_; }
    bool IsHost() const { return host_; }
    const Network::Kiv_Address& GetAddress() const { return address_; }
    void SetAddress(const Network::Kiv_Address& address) { address_ = address; }
    // A client's own player: the first full object list has arrived.
    bool IsSynced() const { return synced_; }
    void SetSynced(bool synced) { synced_ = synced; }
    double GetPingTime() const { return pingTime_; }
    void SetPingTime(double milliseconds) { pingTime_ = milliseconds; }

    // The process-wide player counter: the host's own player and every
    // accepted joiner take counter + 1, so the first ids are 1, 2, 3, ...
    static std::int32_t NextPlayerId();

private:
    Core::SmartPointer<Input::Keyboard> keyboard_;
    Core::SmartPointer<Input::Mouse> mouse_;
    Core::String name_;
    std::int32_t id_ = 0;
    bool local_ = false;
    bool host_ = false;
    Network::Kiv_Address address_;
    bool synced_ = false;
    double pingTime_ = 0.0;
};

// Reads a text that ends in one zero byte, at most `maxBytes` before the
// zero. Fails the file (and leaves `text` as it was) when the zero is not
// inside the remaining bytes or comes later than that.
bool ReadTerminatedText(Core::File& file, Core::String& text, std::uint32_t maxBytes);
// Writes the text and one zero byte.
void WriteTerminatedText(Core::File& file, const Core::String& text);

}  // namespace Kivo
