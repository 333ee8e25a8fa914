/*
 * Implements one session participant: where its keyboard and mouse come from, a process-wide id
 * counter and its binary record. The host's own local player takes the running game's devices;
 * every other player takes the ones CreateRemoteInput stored. WriteRecord and ReadRecord mirror
 * each other field for field and share the zero-terminated text helpers for the name.
 */
#include "Kivo_KivPlayer.h"

#include "Core_File.h"
#include "Kivo_Game.h"

#include <cstring>
#include <sys/socket.h>
#include <vector>

namespace Kivo {

namespace {

// Nothing here resets it, so ids keep rising for the life of the process.
std::int32_t g_playerCounter = 0;

}  // namespace

KivPlayer::KivPlayer(const Core::String& name, bool local, bool host, const Network::Kiv_Address& address)
    : name_(name), local_(local), host_(host), address_(address) {}

// Pre-increment: the first call answers 1, which leaves 0 for a player that was never given an id.
std::int32_t KivPlayer::NextPlayerId() { return ++g_playerCounter; }

Input::Keyboard* KivPlayer::GetKeyboard() const {
    if (local_ && host_) {
        const Game* game = Game::GetGame();
        return game ? game->GetKeyboard().Get() : nullptr;
    }
    return keyboard_.Get();
}

Input::Mouse* KivPlayer::GetMouse() const {
    if (local_ && host_) {
        const Game* game = Game::GetGame();
        return game ? game->GetMouse().Get() : nullptr;
    }
    return mouse_.Get();
}

void KivPlayer::CreateRemoteInput() {
    keyboard_ = Input::CreateRemoteKeyboard();
    mouse_ = Input::CreateRemoteMouse();
}

void WriteTerminatedText(Core::File& file, const Core::String& text) {
    // A text ends at its first zero byte on the wire.
    file.Write(text.c_str(), static_cast<std::uint32_t>(std::strlen(text.c_str())) + 1u);
}

bool ReadTerminatedText(Core::File& file, Core::String& text, std::uint32_t maxBytes) {
    if (file.HasFailed()) return false;
    std::vector<char> bytes;
    for (;;) {
        // Tested before each read. With maxBytes 255, a 255-byte name reads its zero at size 255
        // and passes. A 256th non-zero byte makes the size 256 and fails.
        if (file.GetRemaining() == 0 || bytes.size() > maxBytes) {
            file.SetFailed();
            return false;
        }
        char c = 0;
        file.Read(&c, 1);
        if (file.HasFailed()) return false;
        if (c == '\0') break;
        bytes.push_back(c);
    }
    text = Core::String(bytes.data(), bytes.size());
    return true;
}

void KivPlayer::WriteRecord(Core::File& file) const {
    // The host flag goes out as exactly 0 or 1, since ReadRecord rejects any other byte.
    file << id_ << static_cast<std::uint8_t>(host_ ? 1 : 0);
    sockaddr_in address = address_.GetSocketAddress();
    address.sin_family = AF_INET;
    // The family is forced and the padding zeroed so that the 16 raw bytes are fixed and pass the
    // reader's family check.
    std::memset(address.sin_zero, 0, sizeof(address.sin_zero));
    file.Write(&address, sizeof(address));
    WriteTerminatedText(file, name_);
}

bool KivPlayer::ReadRecord(Core::File& file) {
    std::int32_t id = 0;
    std::uint8_t host = 0;
    sockaddr_in address{};
    file >> id >> host;
    file.Read(&address, sizeof(address));
    Core::String name;
    // Short-circuit order: the name is read only after the id, flag and family are accepted, and
    // no member has changed yet.
    if (file.HasFailed() || address.sin_family != AF_INET || host > 1 ||
        !ReadTerminatedText(file, name, kMaxNameBytes)) {
        file.SetFailed();
        return false;
    }
    std::memset(address.sin_zero, 0, sizeof(address.sin_zero));
    id_ = id;
    host_ = host != 0;
    address_ = Network::Kiv_Address(address);
    address_.UpdateText();
    name_ = name;
    return true;
}

}  // namespace Kivo
