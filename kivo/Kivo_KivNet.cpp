#include "Kivo_KivNet.h"

namespace Kivo {

// Without a session layer no manager becomes current, and every operation
// below is what a manager does while none is current.

KivNet* KivNet::GetCurrent() { return nullptr; }

bool KivNet::Shutdown() { return false; }

void KivNet::ResetRemoteKeyboards(float dt) { (void)dt; }

void KivNet::Update(float dt) { (void)dt; }

bool KivNet::IsNetworkGame() const { return false; }

bool KivNet::IsServer() const { return false; }

void KivNet::ClearNamedObjects() {}

void KivNet::ClearNetObjects() {}

bool KivNet::StartDiscovery() { return false; }

}  // namespace Kivo
