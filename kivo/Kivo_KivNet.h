#pragma once
// Kivo::KivNet: the game's multiplayer manager. One manager at a time is the
// process's current one, made so by a successful Initialize; while there is
// none (a game that never went online) every operation does nothing or
// answers false, and the game's frame calls it all the same.
//
// This build of the framework has no session layer yet: no manager becomes
// current, so the game always runs offline.

#include "Core_String.h"
#include "Kivo_KivBroadcast.h"

#include <vector>

namespace Kivo {

class KivNet {
public:
    KivNet() = default;
    KivNet(const KivNet&) = delete;
    KivNet& operator=(const KivNet&) = delete;

    // The current manager, or null.
    static KivNet* GetCurrent();

    // False when there is no current manager.
    bool Shutdown();
    // The remote players' keyboards and the session's events and sends.
    void ResetRemoteKeyboards(float dt);
    void Update(float dt);
    bool IsNetworkGame() const;
    bool IsServer() const;
    void ClearNamedObjects();
    void ClearNetObjects();
    bool StartDiscovery();

    // The sessions heard so far, in the order heard.
    const std::vector<KivBroadcast>& GetDiscoveredSessions() const { return discovered_; }
    // The identifier the game keeps sessions by; kept across shut-downs.
    void SetNetworkId(const Core::String& id) { networkId_ = id; }
    const Core::String& GetNetworkId() const { return networkId_; }

private:
    std::vector<KivBroadcast> discovered_;
    Core::String networkId_;
};

}  // namespace Kivo
