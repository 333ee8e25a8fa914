#include "Core_Scriptable.h"

#include <lua.hpp>

#include <atomic>
#include <mutex>
#include <unordered_map>

namespace Core {

namespace {

// The private mark of an engine metatable: a light userdata key that scripts
// can neither name nor reach (the metatables themselves are protected).
const char kEngineMark = 0;

// Script values of live objects. Every userdata pushed for an object is
// listed under it; the destructor of a Core::Object (and of every other class
// that calls ForgetScriptHandles) clears them all, so a script that kept one
// holds a dead handle instead of a dangling pointer.
// Objects may be destroyed on any thread, so the list has its own lock; the
// count lets destructors skip it while nothing is listed.
std::mutex g_handleMutex;
std::atomic<std::size_t> g_handleCount{0};

std::unordered_multimap<const Scriptable*, Scriptable**>& Handles() {
    // Never destroyed: objects may be released during exit.
    static auto* handles = new std::unordered_multimap<const Scriptable*, Scriptable**>;
    return *handles;
}

// __gc of engine userdata: the collected value leaves the list.
int ForgetCollectedHandle(lua_State* state) {
    if (lua_type(state, 1) != LUA_TUSERDATA || lua_objlen(state, 1) != sizeof(Scriptable*)) return 0;
    auto** slot = static_cast<Scriptable**>(lua_touserdata(state, 1));
    if (!*slot) return 0;
    std::lock_guard<std::mutex> lock(g_handleMutex);
    auto range = Handles().equal_range(*slot);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second != slot) continue;
        Handles().erase(it);
        g_handleCount.fetch_sub(1);
        break;
    }
    *slot = nullptr;
    return 0;
}

}  // namespace

LuaScript* Scriptable::GetScript() { return nullptr; }

int Scriptable::PushToLua(lua_State* state) { return PushScriptObject(state, this, "Scriptable"); }

void NewEngineMetatable(lua_State* state, const char* name) {
    luaL_newmetatable(state, name);  // fetches the existing one too
    // Only raw access: a metatable is never asked through metamethods.
    lua_pushlightuserdata(state, const_cast<char*>(&kEngineMark));
    lua_pushboolean(state, 1);
    lua_rawset(state, -3);
    // Scripts see `false` for getmetatable and cannot replace the table.
    lua_pushliteral(state, "__metatable");
    lua_pushboolean(state, 0);
    lua_rawset(state, -3);
    lua_pushliteral(state, "__gc");
    lua_pushcfunction(state, &ForgetCollectedHandle);
    lua_rawset(state, -3);
}

bool IsEngineMetatable(lua_State* state, int index) {
    if (!lua_istable(state, index)) return false;
    lua_pushlightuserdata(state, const_cast<char*>(&kEngineMark));
    lua_rawget(state, index < 0 && index > LUA_REGISTRYINDEX ? index - 1 : index);
    const bool marked = lua_toboolean(state, -1) != 0;
    lua_pop(state, 1);
    return marked;
}

int PushScriptObject(lua_State* state, Scriptable* object, const char* metatableName) {
    auto** slot = static_cast<Scriptable**>(lua_newuserdata(state, sizeof(Scriptable*)));
    *slot = nullptr;
    NewEngineMetatable(state, metatableName);
    lua_setmetatable(state, -2);
    if (object) {
        std::lock_guard<std::mutex> lock(g_handleMutex);
        Handles().emplace(object, slot);
        g_handleCount.fetch_add(1);
    }
    *slot = object;
    return 1;
}

void ForgetScriptHandles(const Scriptable* object) {
    if (g_handleCount.load() == 0) return;
    std::lock_guard<std::mutex> lock(g_handleMutex);
    auto range = Handles().equal_range(object);
    for (auto it = range.first; it != range.second;) {
        *it->second = nullptr;
        it = Handles().erase(it);
        g_handleCount.fetch_sub(1);
    }
}

bool IsScriptObject(lua_State* state, int index) {
    if (lua_type(state, index) != LUA_TUSERDATA) return false;
    if (lua_objlen(state, index) != sizeof(Scriptable*)) return false;
    if (!lua_getmetatable(state, index)) return false;
    const bool marked = IsEngineMetatable(state, -1);
    lua_pop(state, 1);
    return marked;
}

bool IsDeadScriptObject(lua_State* state, int index) {
    return IsScriptObject(state, index) && *static_cast<Scriptable**>(lua_touserdata(state, index)) == nullptr;
}

Scriptable* ToScriptObject(lua_State* state, int index) {
    if (!IsScriptObject(state, index)) return nullptr;
    return *static_cast<Scriptable**>(lua_touserdata(state, index));
}

}  // namespace Core
