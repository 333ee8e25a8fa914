#include "Script_ProtectedCall.h"

#include <lua.hpp>

#include <exception>

namespace Script {

namespace {

// Private registry key (a light userdata scripts cannot name) of the runner:
// one C function made once per state, so a protected call needs no closure
// of its own (making one would allocate before the protection is in place).
const char kRunnerKey = 0;

struct Job {
    ProtectedBody body;
    void* data;
};

// The runner: the job at index 1, the body's arguments after it.
int RunJob(lua_State* L) {
    const Job job = *static_cast<const Job*>(lua_touserdata(L, 1));
    lua_remove(L, 1);
    // Lua's own errors (exceptions of the C++ build of Lua) pass through to
    // the protected call; an engine exception (the engine throws only when
    // memory is spent) becomes a script error once it is gone.
    bool failed = false;
    int results = 0;
    try {
        results = job.body(L, job.data);
    } catch (const std::exception&) {
        failed = true;
    }
    if (failed) return luaL_error(L, "not enough memory");
    return results;
}

int InstallRunner(lua_State* L) {
    lua_pushlightuserdata(L, const_cast<char*>(&kRunnerKey));
    lua_pushcfunction(L, &RunJob);
    lua_rawset(L, LUA_REGISTRYINDEX);
    return 0;
}

bool FetchRunner(lua_State* L) {
    lua_pushlightuserdata(L, const_cast<char*>(&kRunnerKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_tocfunction(L, -1) == &RunJob) return true;
    lua_pop(L, 1);
    return false;
}

// Pushes the runner, making it first when the state has none yet; false
// (nothing pushed) when it cannot be made.
bool PushRunner(lua_State* L) {
    if (FetchRunner(L)) return true;
    if (lua_cpcall(L, &InstallRunner, nullptr) != 0) {
        lua_pop(L, 1);
        return false;
    }
    return FetchRunner(L);
}

}  // namespace

int CallProtected(lua_State* L, ProtectedBody body, void* data, int arguments, int results) {
    if (arguments < 0 || arguments > lua_gettop(L)) return LUA_ERRRUN;
    if (!PushRunner(L)) {
        lua_pop(L, arguments);
        return LUA_ERRMEM;
    }
    Job job{body, data};
    lua_pushlightuserdata(L, &job);
    // runner, job, arguments
    lua_insert(L, -(arguments + 2));
    lua_insert(L, -(arguments + 2));
    const int status = lua_pcall(L, arguments + 1, results, 0);
    if (status != 0) lua_pop(L, 1);  // the error value
    return status;
}

bool CheckStack(lua_State* L, int slots) {
    if (slots <= 0) return true;
    const int top = lua_gettop(L);
    if (slots > LUAI_MAXCSTACK - top) return false;
    // The body grows the stack and answers that many nils; taking all the
    // results makes the room the caller's own, as lua_checkstack does.
    const int status = CallProtected(
        L,
        [slots](lua_State* state) {
            if (!lua_checkstack(state, slots)) luaL_error(state, "stack overflow");
            lua_settop(state, slots);
            return slots;
        },
        0, LUA_MULTRET);
    if (status != 0) return false;
    lua_settop(L, top);
    return true;
}

void PrepareProtectedCalls(lua_State* L) { InstallRunner(L); }

}  // namespace Script
