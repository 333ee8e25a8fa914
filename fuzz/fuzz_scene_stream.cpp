// Scene streams. Byte 0 picks the entry point (its value mod 3): 0 reads one
// object expected to be an Engine::Node, 1 one object of any class, 2 a scene
// graph's own record; the rest of the input is the object stream, read from a
// memory file. A tree that loads is then updated, drawn, searched, cloned and
// hidden, the operations whose work must stay in proportion to the stream.

#include "Core_MemoryFile.h"
#include "Core_SmartPointer.h"
#include "Engine_Group.h"
#include "Engine_Node.h"
#include "Engine_SceneGraph.h"
#include "FuzzSupport.h"
#include "Math_Frustum.h"

#include <cstdint>

namespace {

void Exercise(Engine::Node& node) {
    node.Update(1.0f / 60.0f);
    node.Render(Math::Frustum());
    node.FindByName("fuzz");
    node.SetVisible(false, true);
    node.Visit(nullptr);
    node.Notify();
    Core::SmartPointer<Core::Object> copy(node.Clone());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzSupport::Bytes input(data, size);
    const int mode = input.Byte() % 3;
    Core::MemoryFile file(input.Data(), static_cast<std::uint32_t>(input.Remaining()));
    switch (mode) {
        case 0: {
            Core::SmartPointer<Engine::Node> node(Core::ReadObjectAs<Engine::Node>(file));
            if (node && !file.HasFailed()) Exercise(*node);
            break;
        }
        case 1: {
            Core::SmartPointer<Core::Object> object(file.ReadObject());
            if (auto* node = dynamic_cast<Engine::Node*>(object.Get()); node && !file.HasFailed()) Exercise(*node);
            break;
        }
        default: {
            Core::SmartPointer<Engine::SceneGraph> graph(ENGINE_NEW Engine::SceneGraph(nullptr));
            graph->Load(file);
            Exercise(*graph);
            break;
        }
    }
    return 0;
}
