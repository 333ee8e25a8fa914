#include "Kivo_ManagedObjects.h"

#include "Core_ClassRegistry.h"
#include "Core_File.h"
#include "Script_LuaScript.h"

#include <cstring>
#include <utility>

namespace Kivo {

void ManagedObjects::Add(Core::Object* object, const Core::String& name) {
    if (!object) return;
    entries_.push_back({Core::SmartPointer<Core::Object>(object), name});
}

void ManagedObjects::Clear() {
    // Emptied first: an object going away that reaches back to its holder
    // finds the list empty, not half-released.
    std::vector<Entry> entries;
    entries.swap(entries_);
    entries.clear();
}

namespace {

// Clones (saves, loads) under way inside clones (saves, loads): objects
// that manage each other would otherwise be copied (or written) without end,
// and a crafted stream could nest blocks until the stack runs out.
int g_cloneDepth = 0;
int g_saveDepth = 0;
int g_loadDepth = 0;
constexpr int kMaxDepth = 8;

}  // namespace

void ManagedObjects::CloneFrom(const ManagedObjects& source) {
    if (g_cloneDepth >= kMaxDepth) return;
    ++g_cloneDepth;
    for (const Entry& entry : source.entries_) {
        Core::Object* copy = entry.object->Clone();
        if (copy) entries_.push_back({Core::SmartPointer<Core::Object>(copy), entry.name});
    }
    --g_cloneDepth;
}

void ManagedObjects::SetGlobals(LuaScript& script) const {
    for (const Entry& entry : entries_) script.SetGlobalObject(entry.name.c_str(), entry.object.Get());
}

bool ManagedObjects::Contains(const Core::Object* object) const {
    for (const Entry& entry : entries_)
        if (entry.object.Get() == object) return true;
    return false;
}

void ManagedObjects::Save(Core::File& file, bool withObjects) const {
    if (!withObjects || g_saveDepth >= kMaxDepth) {
        file << std::uint32_t{0};
        return;
    }
    ++g_saveDepth;
    file << static_cast<std::uint32_t>(entries_.size());
    for (const Entry& entry : entries_) {
        file << entry.object->GetClassName();
        entry.object->Save(file);
    }
    --g_saveDepth;
}

void ManagedObjects::Load(Core::File& file, bool intoObjects) {
    std::uint32_t count = 0;
    // Each record holds at least its class name's length.
    if (!Core::ReadCount(file, count, sizeof(std::uint32_t))) return;
    // Save writes no deeper blocks than this.
    if (count > 0 && g_loadDepth >= kMaxDepth) {
        file.SetFailed();
        return;
    }
    ++g_loadDepth;
    for (std::uint32_t i = 0; i < count && !file.HasFailed(); ++i) {
        Core::String className;
        file >> className;
        if (file.HasFailed()) break;
        Core::SmartPointer<Core::Object> target;
        if (intoObjects && i < entries_.size() &&
            std::strcmp(entries_[i].object->GetClassName(), className.c_str()) == 0) {
            target = entries_[i].object;
        } else {
            target = Core::CreateObject(className.c_str());  // a throwaway
        }
        if (!target) {
            file.SetFailed();
            break;
        }
        target->Load(file);
    }
    --g_loadDepth;
}

}  // namespace Kivo
