#pragma once
// The object the object-stream harness reads and its seeds are written from:
// a float, a name, a counted list of names and three object references.
// Include in one source file per program (it registers the class).

#include "Core_ClassRegistry.h"
#include "Core_File.h"
#include "Core_Object.h"
#include "Core_SmartPointer.h"
#include "Core_String.h"

#include <cstdint>
#include <vector>

namespace FuzzObjects {

// A float, a name, a counted list of names and three object references.
class Probe : public Core::Object {
    CORE_DECLARE_CLASS(Probe)
public:
    void Save(Core::File& file) override {
        file << value << name << static_cast<std::uint32_t>(labels.size());
        for (const Core::String& label : labels) file << label;
        for (auto& child : children) file.WriteObject(child.Get());
    }
    void Load(Core::File& file) override {
        file >> value >> name;
        std::uint32_t count = 0;
        if (Core::ReadCount(file, count, 4)) {
            labels.resize(count);
            for (Core::String& label : labels) file >> label;
        }
        for (auto& child : children) child = file.ReadObject();
    }
    // Breaks the cycles a stream may have built, so the graph can be freed.
    static void Unlink(Core::Object* root) {
        std::vector<Core::SmartPointer<Core::Object>> pending{root};
        while (!pending.empty()) {
            Core::SmartPointer<Core::Object> object = pending.back();
            pending.pop_back();
            if (auto* probe = dynamic_cast<Probe*>(object.Get())) {
                for (auto& child : probe->children) {
                    if (child) pending.push_back(child);
                    child = nullptr;
                }
            }
        }
    }

    float value = 0.0f;
    Core::String name;
    std::vector<Core::String> labels;
    Core::SmartPointer<Core::Object> children[3];
};

}  // namespace FuzzObjects

CORE_IMPLEMENT_CLASS(FuzzObjects::Probe, "FuzzObjects::Probe")
