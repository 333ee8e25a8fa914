#pragma once
// The sweep every script-table test runs: each method of a registered table
// is called on a live object of its class with every kind of wrong argument,
// with hostile numbers (not finite, or finite but beyond what the engines
// take) in each of its first argument positions after plausible ones, and
// on wrong "self" values, through the raw function and, for the dead
// handle, through the handle as a script calls it. No call may raise an
// error (but the dead handle's own "destroyed object" error), change the
// stack below its results, answer values for a wrong "self", or make the
// physics engine refuse a value (a debug build's collision engine stops at
// its refusals as well).

#include "Core_Scriptable.h"
// The tests of modules below physics sweep without its refusal handler.
#if __has_include("Physics_Globals.h")
#include "Physics_Globals.h"
#define KIVO_SWEEP_HEARS_PHYSICS 1
#endif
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
    // Numbers no engine takes, alone and as the fields of a point or
    // vector, put after every prefix of plausible arguments (a number, a
    // point) up to the third position
    static const char* const kHostileValues[] = {"0/0",   "1/0",   "-1/0",  "1e10",  "1e20",
                                                 "1e30",  "3e38",  "-3e38", "{X = 1e30, Y = 1}",
                                                 "{X = 1, Y = -3e38}", "{X = 0/0, Y = 1}"};
    // (0 rather than 1: a flag set false, a lifetime unlimited, so that the
    // object lives on for the next rows.)
    static const char* const kPrefixes[] = {"",         "0, ",       "{X = 0, Y = 0}, ",
                                            "0, 0, ",   "0, {X = 0, Y = 0}, ", "{X = 0, Y = 0}, 0, ",
                                            "{X = 0, Y = 0}, {X = 0, Y = 0}, "};
    static const char* const kWrongSelves[] = {"dead", "e", "{}", "1", "nil"};
#ifdef KIVO_SWEEP_HEARS_PHYSICS
    // A value the physics engine refuses is a failure of the row that passed it.
    const Physics2D::RefusalHandler previous =
        Physics2D::SetRefusalHandler([](const char* what) { ADD_FAILURE() << "the physics engine refused " << what; });
#endif
    const auto callWithObject = [&](const std::string& arguments) {
        SCOPED_TRACE(arguments);
        lua_pushliteral(L, "below");
        const std::string call = std::string("return f(o") + (arguments.empty() ? "" : ", ") + arguments + ")";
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
    };
    for (const Script::Method* m = record->methods; m->name; ++m) {
        SCOPED_TRACE(std::string(key) + ":" + m->name);
        if (skip && skip(m->name)) continue;
        lua_pushcfunction(L, m->function);
        lua_setglobal(L, "f");
        for (const char* arguments : kWrongArguments) callWithObject(arguments);
        for (const char* prefix : kPrefixes)
            for (const char* hostile : kHostileValues) callWithObject(std::string(prefix) + hostile);
        // The dead handle as a script holds it: a clean script error (the
        // handle names a destroyed object) or no results.
        {
            const std::string call = std::string("if dead == nil then return 0 end "
                                                 "local ok, r = pcall(function() return select('#', dead:") +
                                     m->name + "(1, 2, 3)) end) "
                                               "if ok then return r end "
                                               "return string.find(tostring(r), 'destroyed', 1, true) and 0 or tostring(r)";
            if (luaL_dostring(L, call.c_str()) != 0) {
                ADD_FAILURE() << lua_tostring(L, -1);
            } else {
                EXPECT_TRUE(lua_type(L, -1) == LUA_TNUMBER && lua_tonumber(L, -1) == 0)
                    << "dead:" << m->name << "() answered " << lua_tostring(L, -1);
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
#ifdef KIVO_SWEEP_HEARS_PHYSICS
    Physics2D::SetRefusalHandler(previous);
#endif
    lua_pushnil(L);
    lua_setglobal(L, "o");
    lua_pushnil(L);
    lua_setglobal(L, "f");
    return true;
}

}  // namespace KivoTest
