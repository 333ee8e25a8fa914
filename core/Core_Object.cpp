#include "Core_Object.h"

#include "Core_ClassRegistry.h"
#include "Core_File.h"

#include <cstring>

namespace Core {

Object::~Object() { ForgetScriptHandles(this); }

int Object::PushToLua(lua_State* state) {
    return PushScriptObject(state, this, GetShortClassName(GetClassName()));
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
const ClassRecord objectRecord("Object", &Object::Create);
}

}  // namespace Core
