#include "Script_ClassTable.h"

#include <lua.hpp>

#include <string>
#include <unordered_map>
#include <vector>

namespace Script {

namespace {

// Private registry keys (light userdata scripts cannot name): the method
// tables and the class records of every class, by class name. None of this
// is reachable from a script: the metatables are protected, and the methods
// and properties live in closures' upvalues and in the registry only.
const char kMethodTablesKey = 0;
const char kClassInfoKey = 0;

// What a class's property lookups consult. The engine itself fills it; a
// script can never add to it, so Index and NewIndex only ever call accessors
// the engine registered.
struct ClassInfo {
    std::unordered_map<std::string, Property> properties;
};

std::vector<const ScriptClassRecord*>& Records() {
    static std::vector<const ScriptClassRecord*> records;
    return records;
}

ClassInfo* InfoAt(lua_State* L, int index) { return *static_cast<ClassInfo**>(lua_touserdata(L, index)); }

int DestroyClassInfo(lua_State* L) {
    auto** info = static_cast<ClassInfo**>(lua_touserdata(L, 1));
    delete *info;
    *info = nullptr;
    return 0;
}

const Property* FindProperty(lua_State* L, int infoIndex, int keyIndex) {
    if (lua_type(L, keyIndex) != LUA_TSTRING) return nullptr;
    ClassInfo* info = InfoAt(L, infoIndex);
    if (!info) return nullptr;
    const auto found = info->properties.find(lua_tostring(L, keyIndex));
    return found == info->properties.end() ? nullptr : &found->second;
}

// The object of an engine userdata; a script error for a destroyed one.
Core::Scriptable* LiveObject(lua_State* L) {
    if (Core::IsDeadScriptObject(L, 1)) luaL_error(L, "attempt to use a destroyed object");
    return Core::ToScriptObject(L, 1);
}

// __index (object, key): a method, else a property's value, else nil.
int Index(lua_State* L) {
    Core::Scriptable* object = LiveObject(L);
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));
    if (!lua_isnil(L, -1)) return 1;
    lua_pop(L, 1);

    const Property* property = FindProperty(L, lua_upvalueindex(2), 2);
    if (!property || !property->getter || !property->field || !object) return 0;
    void* field = property->field(object);
    return field ? property->getter(L, field) : 0;
}

// __newindex (object, key, value): a property's setter; anything else is
// ignored.
int NewIndex(lua_State* L) {
    Core::Scriptable* object = LiveObject(L);
    const Property* property = FindProperty(L, lua_upvalueindex(1), 2);
    if (!property || !property->setter || !property->field || !object) return 0;
    if (void* field = property->field(object)) property->setter(L, field);
    return 0;
}

// Fetches (creating) the value stored under `name` in the registry table
// under the private key `key`, made by `make` when missing.
template <typename Make>
void PrivateEntry(lua_State* L, const char* key, const char* name, Make make) {
    lua_pushlightuserdata(L, const_cast<char*>(key));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushlightuserdata(L, const_cast<char*>(key));
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    lua_pushstring(L, name);
    lua_rawget(L, -2);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        make();
        lua_pushstring(L, name);
        lua_pushvalue(L, -2);
        lua_rawset(L, -4);
    }
    lua_remove(L, -2);
}

}  // namespace

void RegisterClass(lua_State* L, const char* name, const Method* methods, const Property* properties) {
    lua_checkstack(L, 10);
    Core::NewEngineMetatable(L, name);  // metatable

    PrivateEntry(L, &kMethodTablesKey, name, [L] { lua_newtable(L); });  // metatable, methods
    for (const Method* m = methods; m && m->name; ++m) {
        lua_pushstring(L, m->name);
        lua_pushcfunction(L, m->function);
        lua_rawset(L, -3);
    }
    PrivateEntry(L, &kClassInfoKey, name, [L] {
        auto** info = static_cast<ClassInfo**>(lua_newuserdata(L, sizeof(ClassInfo*)));
        *info = nullptr;
        lua_newtable(L);
        lua_pushliteral(L, "__gc");
        lua_pushcfunction(L, &DestroyClassInfo);
        lua_rawset(L, -3);
        lua_setmetatable(L, -2);
        *info = new ClassInfo;
    });  // metatable, methods, info
    if (ClassInfo* info = InfoAt(L, -1)) {
        for (const Property* p = properties; p && p->name; ++p) info->properties[p->name] = *p;
    }

    lua_pushliteral(L, "__index");
    lua_pushvalue(L, -3);
    lua_pushvalue(L, -3);
    lua_pushcclosure(L, &Index, 2);
    lua_rawset(L, -5);
    lua_pushliteral(L, "__newindex");
    lua_pushvalue(L, -2);
    lua_pushcclosure(L, &NewIndex, 1);
    lua_rawset(L, -5);
    lua_pop(L, 3);
}

ScriptClassRecord::ScriptClassRecord(const char* name_, const Method* methods_, const Property* properties_)
    : name(name_), methods(methods_), properties(properties_) {
    Records().push_back(this);
}

const std::vector<const ScriptClassRecord*>& GetClassRecords() { return Records(); }

void RegisterAllClasses(lua_State* L) {
    for (const ScriptClassRecord* record : Records()) RegisterClass(L, record->name, record->methods, record->properties);
}

}  // namespace Script
