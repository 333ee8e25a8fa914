#include "Core_Scriptable.h"

#include <lua.hpp>

namespace Core {

namespace {
constexpr const char* kEngineMark = "__engine";
}

LuaScript* Scriptable::GetScript() { return nullptr; }

int Scriptable::PushToLua(lua_State* state) { return PushScriptObject(state, this, "Scriptable"); }

void NewEngineMetatable(lua_State* state, const char* name) {
    luaL_newmetatable(state, name);  // fetches the existing one too
    lua_pushboolean(state, 1);
    lua_setfield(state, -2, kEngineMark);
}

int PushScriptObject(lua_State* state, Scriptable* object, const char* metatableName) {
    auto** slot = static_cast<Scriptable**>(lua_newuserdata(state, sizeof(Scriptable*)));
    *slot = object;
    NewEngineMetatable(state, metatableName);
    lua_setmetatable(state, -2);
    return 1;
}

bool IsScriptObject(lua_State* state, int index) {
    if (lua_type(state, index) != LUA_TUSERDATA) return false;
    if (!lua_getmetatable(state, index)) return false;
    lua_getfield(state, -1, kEngineMark);
    const bool marked = lua_toboolean(state, -1) != 0;
    lua_pop(state, 2);
    return marked && lua_objlen(state, index) == sizeof(Scriptable*);
}

Scriptable* ToScriptObject(lua_State* state, int index) {
    if (!IsScriptObject(state, index)) return nullptr;
    return *static_cast<Scriptable**>(lua_touserdata(state, index));
}

}  // namespace Core
