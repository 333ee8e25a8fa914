#pragma once
// The sweep every script-table test runs: each method of a registered table
// is called on a live object of its class with every kind of wrong argument,
// and on wrong "self" values. No call may raise an error, change the stack
// below its results, or answer values for a wrong "self".

#include "Core_Scriptable.h"
#include "Script_ClassTable.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <cstring>
#include <functional>
#include <string>

namespace KivoTest {

// Methods the sweep leaves out of the calls with wrong arguments (the
// object must live on for the next rows; the game keeps its window).
inline bool SweepSkipsByDefault(const std::string& name) {
    return name == "Destroy" || name == "Exit" || name.find("FullScreen") != std::string::npos;
}

// The registered record under `key`, or null.
inline const Script::ScriptClassRecord* FindClassRecord(const char* key) {
    for (const Script::ScriptClassRecord* record : Script::GetClassRecords()) {
        if (std::strcmp(record->name, key) == 0) return record;
    }
    return nullptr;
}

// Number of entries of the record's table.
inline int MethodCount(const Script::ScriptClassRecord& record) {
    int count = 0;
    for (const Script::Method* m = record.methods; m->name; ++m) ++count;
    return count;
}

// Sweeps the table registered under `key` with `object` as "self" (set as
// the global "o"). A dead handle is left in the global "dead" and a userdata
// of another class in "e" by the caller when it wants them among the wrong
// "self" values; both are nil otherwise. Returns false when `key` is not
// registered or `object` does not reach that table through its metatable.
inline bool SweepMethods(lua_State* L, const char* key, Core::Scriptable* object,
                         const std::function<bool(const std::string&)>& skip = SweepSkipsByDefault) {
    const Script::ScriptClassRecord* record = FindClassRecord(key);
    if (!record) {
        ADD_FAILURE() << "no table registered under " << key;
        return false;
    }
    const int top = lua_gettop(L);
    object->PushToLua(L);
    lua_getmetatable(L, -1);
    luaL_getmetatable(L, key);
    const bool ownTable = lua_rawequal(L, -1, -2);
    lua_settop(L, top);
    EXPECT_TRUE(ownTable) << key << ": the object does not reach its table through its metatable";
    if (!ownTable) return false;
    object->PushToLua(L);
    lua_setglobal(L, "o");

    static const char* const kWrongArguments[] = {"", "'x'", "{}", "true", "0/0", "1e300", "-1e300",
                                                  "{}, {}, {}", "dead", "e", "function() end", "nil, 'x', 1e40",
                                                  "-1", "1e9", "{X = 0/0, Y = 1}"};
    static const char* const kWrongSelves[] = {"dead", "e", "{}", "1", "nil"};
    for (const Script::Method* m = record->methods; m->name; ++m) {
        SCOPED_TRACE(std::string(key) + ":" + m->name);
        if (skip && skip(m->name)) continue;
        lua_pushcfunction(L, m->function);
        lua_setglobal(L, "f");
        for (const char* arguments : kWrongArguments) {
            SCOPED_TRACE(arguments);
            lua_pushliteral(L, "below");
            const std::string call = std::string("return f(o") + (*arguments ? ", " : "") + arguments + ")";
            if (luaL_loadstring(L, call.c_str()) != 0) {
                ADD_FAILURE() << lua_tostring(L, -1);
            } else {
                EXPECT_EQ(lua_pcall(L, 0, LUA_MULTRET, 0), 0) << lua_tostring(L, -1);
                EXPECT_GE(lua_gettop(L), top + 1);
                if (lua_gettop(L) >= top + 1) {
                    EXPECT_STREQ(lua_tostring(L, top + 1), "below");
                }
            }
            lua_settop(L, top);
        }
        for (const char* self : kWrongSelves) {
            SCOPED_TRACE(self);
            const std::string call = std::string("return select('#', f(") + self + ", 1, 2, 3))";
            if (luaL_dostring(L, call.c_str()) != 0) {
                ADD_FAILURE() << lua_tostring(L, -1);
            } else {
                EXPECT_EQ(lua_tonumber(L, -1), 0);
            }
            lua_settop(L, top);
        }
    }
    lua_pushnil(L);
    lua_setglobal(L, "o");
    lua_pushnil(L);
    lua_setglobal(L, "f");
    return true;
}

}  // namespace KivoTest
