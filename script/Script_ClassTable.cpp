#include "Script_ClassTable.h"

#include <lua.hpp>

#include <vector>

namespace Script {

namespace {

constexpr const char* kMethodsField = "__methods";
constexpr const char* kPropertiesField = "__properties";

std::vector<const ScriptClassRecord*>& Records() {
    static std::vector<const ScriptClassRecord*> records;
    return records;
}

// __index (object, key): a method, else a property's value, else nil.
int Index(lua_State* L) {
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));
    if (!lua_isnil(L, -1)) return 1;
    lua_pop(L, 1);

    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(2));
    const auto* property = static_cast<const Property*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    Core::Scriptable* object = Core::ToScriptObject(L, 1);
    if (!property || !property->getter || !object) return 0;
    void* field = property->field(object);
    return field ? property->getter(L, field) : 0;
}

// __newindex (object, key, value): a property's setter; anything else is
// ignored.
int NewIndex(lua_State* L) {
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));
    const auto* property = static_cast<const Property*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    Core::Scriptable* object = Core::ToScriptObject(L, 1);
    if (!property || !property->setter || !object) return 0;
    if (void* field = property->field(object)) property->setter(L, field);
    return 0;
}

// Fetches (creating) the sub-table `field` of the metatable on top.
void SubTable(lua_State* L, const char* field) {
    lua_getfield(L, -1, field);
    if (lua_istable(L, -1)) return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_setfield(L, -3, field);
}

}  // namespace

void RegisterClass(lua_State* L, const char* name, const Method* methods, const Property* properties) {
    lua_checkstack(L, 8);
    Core::NewEngineMetatable(L, name);  // metatable

    SubTable(L, kMethodsField);  // metatable, methods
    for (const Method* m = methods; m && m->name; ++m) {
        lua_pushcfunction(L, m->function);
        lua_setfield(L, -2, m->name);
    }
    SubTable(L, kPropertiesField);  // metatable, methods, properties
    for (const Property* p = properties; p && p->name; ++p) {
        lua_pushlightuserdata(L, const_cast<Property*>(p));
        lua_setfield(L, -2, p->name);
    }

    lua_pushvalue(L, -2);
    lua_pushvalue(L, -2);
    lua_pushcclosure(L, &Index, 2);
    lua_setfield(L, -4, "__index");
    lua_pushvalue(L, -1);
    lua_pushcclosure(L, &NewIndex, 1);
    lua_setfield(L, -4, "__newindex");
    lua_pop(L, 3);
}

ScriptClassRecord::ScriptClassRecord(const char* name_, const Method* methods_, const Property* properties_)
    : name(name_), methods(methods_), properties(properties_) {
    Records().push_back(this);
}

void RegisterAllClasses(lua_State* L) {
    for (const ScriptClassRecord* record : Records()) RegisterClass(L, record->name, record->methods, record->properties);
}

}  // namespace Script
