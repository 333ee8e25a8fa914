#include "Core_Object.h"

#include "Core_ClassRegistry.h"
#include "Core_File.h"

#include <cstring>
#include <map>
#include <set>
#include <string>

namespace Core {

Object::~Object() { ForgetScriptHandles(this); }

int Object::PushToLua(lua_State* state) {
    return PushScriptObject(state, this, GetScriptMetatableKey(GetClassName()));
}

Object* Object::Clone() const { return ENGINE_NEW Object(*this); }

void Object::Save(File&) {}

void Object::Load(File&) {}

const char* Object::GetClassName() const { return "Object"; }

std::uint32_t Object::GetSize() const { return static_cast<std::uint32_t>(sizeof(Object)); }

Object* Object::Create() { return ENGINE_NEW Object(); }

const char* GetShortClassName(const char* className) {
    if (!className) return "";
    const char* shortName = className;
    for (const char* p = className; *p; ++p) {
        if (p[0] == ':' && p[1] == ':') shortName = p + 2;
    }
    return shortName;
}

namespace {

// Short names that two classes answer: cached per registry size (classes
// register during static initialisation, so this settles at once).
bool IsSharedShortName(const char* shortName) {
    // The framework's sprite animation answers "Object": its engine
    // namesake is the only registered class of that short name.
    if (std::strcmp(shortName, "SpriteAnimation") == 0) return true;
    static std::size_t cachedCount = static_cast<std::size_t>(-1);
    static std::set<std::string> shared;
    const ClassRegistry& registry = GetClassRegistry();
    if (cachedCount != registry.GetCount()) {
        std::map<std::string, int> seen;
        for (const auto& entry : registry) ++seen[GetShortClassName(entry.first)];
        shared.clear();
        for (const auto& [name, count] : seen) {
            if (count > 1) shared.insert(name);
        }
        cachedCount = registry.GetCount();
    }
    return shared.count(shortName) != 0;
}

}  // namespace

const char* GetScriptMetatableKey(const char* className) {
    const char* shortName = GetShortClassName(className);
    return shortName != className && IsSharedShortName(shortName) ? className : shortName;
}

namespace {
const ClassRecord objectRecord("Object", &Object::Create);
}

}  // namespace Core
