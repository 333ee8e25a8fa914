// The game's network operations: they forward to its multiplayer manager
// with the game's settings (drain budget 5 ms, idle wait 3 ms, 60 sends a
// second, announcements every 0.25 s to scope 1).

#include "Kivo_Game.h"
#include "Kivo_KivNet.h"

namespace Kivo {

namespace {

constexpr int kDrainBudgetMs = 5;
constexpr int kIdleWaitMs = 3;
constexpr int kSendRate = 60;
constexpr std::int32_t kBroadcastScope = 1;
constexpr float kBroadcastInterval = 0.25f;

}  // namespace

bool Game::NetworkStart(const Core::String& networkId) {
    network_->Shutdown();
    if (!network_->Initialize(false, &Game::DispatchNetworkEvent, Core::String(), Core::String(), kDrainBudgetMs,
                              kIdleWaitMs, kSendRate, discoveryPort_, listenPort_))
        return false;
    network_->SetNetworkId(networkId);
    return true;
}

bool Game::HostNetworkGame(const Core::String& sessionName, const Core::String& playerName,
                           const Core::String& password, std::int32_t maxPlayers) {
    // A game that never went online has nothing to shut down: that is no
    // reason to refuse hosting.
    network_->Shutdown();
    if (!network_->Initialize(true, &Game::DispatchNetworkEvent, sessionName, password, kDrainBudgetMs, kIdleWaitMs,
                              kSendRate, discoveryPort_, listenPort_))
        return false;
    return network_->HostSession(playerName, maxPlayers, kBroadcastScope, kBroadcastInterval);
}

bool Game::JoinNetworkGame(const Core::String& playerName, const KivBroadcast& session,
                           const Core::String& password) {
    const KivBroadcast copy = session;
    return network_->JoinSession(playerName, copy.address, password);
}

bool Game::NetworkShutdown() { return network_->Shutdown(); }

bool Game::IsNetworkGame() const { return network_->IsNetworkGame(); }

bool Game::IsNetworkServer() const { return network_->IsServer(); }

}  // namespace Kivo
