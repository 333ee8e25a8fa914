// The layer's side of shared objects.

#include "Kivo_KivNet.h"
#include "Kivo_Layer.h"

namespace Kivo {

// With `network` false this is the plain add. Otherwise the object must be in no layer and not
// ended, and the current KivNet must register it under this layer's index before it joins the
// layer. If there is no manager or it refuses, the object is added nowhere and false is returned.
bool Layer::AddGameObject(GameObject* object, bool network, KivPlayer* owner) {
    if (!network) return AddGameObject(object);
    if (!object || object->GetLayer() || object->HasEnded()) return false;
    KivNet* manager = KivNet::GetCurrent();
    if (!manager || !manager->AddNetObject(object, index_, owner)) return false;
    return AddGameObject(object);
}

GameObject* Layer::AddNetworkGameObject(const Core::String& name, KivPlayer* owner) {
    KivNet* manager = KivNet::GetCurrent();
    if (!manager || !manager->IsNetworkGame() || !manager->IsServer()) return nullptr;
    GameObject* prototype = manager->FindPrototype(name);
    if (!prototype) return nullptr;
    // Only a server in a network game gets here. The prototype found by name is cloned, and the
    // clone records that name as its network template before the networked add.
    const Core::SmartPointer<GameObject> clone(static_cast<GameObject*>(prototype->Clone()));
    if (!clone) return nullptr;
    clone->SetNetworkTemplateName(name);
    // If the add fails, null is returned; the clone is then held only by this local pointer.
    if (!AddGameObject(clone.Get(), true, owner)) return nullptr;
    return clone.Get();
}

// Only a live object of this layer is removed. A network object also needs a server whose manager
// unregisters it; otherwise the object stays.
void Layer::RemoveNetworkGameObject(GameObject* object) {
    if (!object || object->GetLayer() != this || object->IsDestroyed()) return;
    if (object->IsNetworkObject()) {
        KivNet* manager = KivNet::GetCurrent();
        if (!manager || !manager->IsServer() || !manager->RemoveNetObject(object)) return;
    }
    RemoveGameObject(object);
}

}  // namespace Kivo
