// The "Camera" script table: the game-object entries without the network
// owner change and the collision-record queries, with the script values of
// network records and "AddManagedObject" behind "RunScript"; then the field
// of view, the keyboard flight, the active listener and cloning.

#include "Kivo_Camera.h"
#include "Kivo_ScriptBinding.h"

#include <utility>

namespace Kivo::ScriptBinding {

namespace {

// Only a field of view the camera takes reaches it (it asserts the range).
int SetFOV(lua_State* L) {
    Camera* self = Self<Camera>(L);
    float degrees = 0.0f;
    if (self && ReadNumber(L, 2, degrees) && Camera::IsFieldOfView(degrees)) self->SetFOV(degrees);
    return 0;
}

const Script::Method kCameraMethods[] = {
    {"SetFOV", &SetFOV},
    {"GetFOV", &GetNumberOf<Camera, &Camera::GetFOV>},
    {"UpdateFromKeyboard", &CallOf<Camera, static_cast<void (Camera::*)()>(&Camera::UpdateFromKeyboard)>},
    {"MakeActiveListener", &CallOf<Camera, &Camera::MakeActiveListener>},
    {"IsActiveListener", &GetFlagOf<Camera, &Camera::IsActiveListener>},
    {"Clone", &Clone},
    {nullptr, nullptr},
};

const Script::Method* CameraTable() {
    static const std::vector<Script::Method> table = [] {
        std::vector<Script::Method> shared = DataClassGameObjectMethods();
        shared.push_back({"SaveNetworkData", &SaveNetworkData});
        shared.push_back({"LoadNetworkData", &LoadNetworkData});
        MoveMethodBehind(shared, "SaveNetworkData", "RunScript");
        MoveMethodBehind(shared, "LoadNetworkData", "SaveNetworkData");
        MoveMethodBehind(shared, "AddManagedObject", "LoadNetworkData");
        return DataClassTable(std::move(shared), kCameraMethods);
    }();
    return table.data();
}

const Script::ScriptClassRecord kRecord("Camera", CameraTable());

}  // namespace

}  // namespace Kivo::ScriptBinding
