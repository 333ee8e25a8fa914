#include "Script_Values.h"

#include "Core_Scriptable.h"
#include "Script_Binding.h"
#include "Script_ProtectedCall.h"

#include <lua.hpp>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Relative indices shift as soon as anything is pushed.
int Absolute(lua_State* L, int index) {
    return (index > 0 || index <= LUA_REGISTRYINDEX) ? index : lua_gettop(L) + index + 1;
}

// A numeric field of the table at the absolute `index`, read raw (no
// metamethod can run, so nothing can raise an error here).
float RawNumber(lua_State* L, int index, const char* field) {
    lua_pushstring(L, field);
    lua_rawget(L, index);
    const float value = static_cast<float>(lua_tonumber(L, -1));
    lua_pop(L, 1);
    return value;
}

void SetRawNumber(lua_State* L, int table, const char* field, float value) {
    lua_pushstring(L, field);
    lua_pushnumber(L, value);
    lua_rawset(L, table);
}

// Calls the global function named by the light userdata at index 1 with the
// values after it and answers `results` of its results. Run protected: the
// lookup may fail too (a script may have given its globals an __index that
// fails).
template <int results>
int CallNamedGlobal(lua_State* L) {
    lua_getglobal(L, static_cast<const char*>(lua_touserdata(L, 1)));
    lua_replace(L, 1);
    lua_call(L, lua_gettop(L) - 1, results);
    return results;
}

// The className of the table at the absolute `index`, or null.
const char* ClassNameOf(lua_State* L, int index, char* buffer, std::size_t size) {
    lua_pushstring(L, "className");
    lua_rawget(L, index);
    const char* result = nullptr;
    if (lua_type(L, -1) == LUA_TSTRING) {
        std::size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        if (length < size) {
            std::memcpy(buffer, text, length + 1);
            result = buffer;
        }
    }
    lua_pop(L, 1);
    return result;
}

// True when both states are threads of one master (one registry), so values
// may move between them directly.
bool SameUniverse(lua_State* a, lua_State* b) {
    lua_pushvalue(a, LUA_REGISTRYINDEX);
    lua_pushvalue(b, LUA_REGISTRYINDEX);
    const bool same = lua_topointer(a, -1) == lua_topointer(b, -1);
    lua_pop(a, 1);
    lua_pop(b, 1);
    return same;
}

}  // namespace

Math::Point2D ReadScriptPoint2D(lua_State* L, int index) {
    index = Absolute(L, index);
    if (!lua_istable(L, index) || !lua_checkstack(L, 2)) return Math::Point2D();
    return Math::Point2D(RawNumber(L, index, "X"), RawNumber(L, index, "Y"));
}

Math::Vector2D ReadScriptVector2D(lua_State* L, int index) {
    index = Absolute(L, index);
    if (!lua_istable(L, index) || !lua_checkstack(L, 2)) return Math::Vector2D();
    return Math::Vector2D(RawNumber(L, index, "X"), RawNumber(L, index, "Y"));
}

Math::Color ReadScriptColor(lua_State* L, int index) {
    index = Absolute(L, index);
    if (!lua_istable(L, index) || !lua_checkstack(L, 2)) return Math::Color(0.0f, 0.0f, 0.0f, 1.0f);
    return Math::Color(RawNumber(L, index, "R"), RawNumber(L, index, "G"), RawNumber(L, index, "B"),
                       RawNumber(L, index, "A"));
}

int PushScriptConstructed(lua_State* L, const char* constructor, const char* className) {
    if (!lua_checkstack(L, 4)) return 0;
    lua_pushcfunction(L, &CallNamedGlobal<1>);
    lua_pushlightuserdata(L, const_cast<char*>(constructor));
    if (lua_pcall(L, 1, 1, 0) != 0 || !lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        if (className) {
            lua_pushstring(L, "className");
            lua_pushstring(L, className);
            lua_rawset(L, -3);
        }
    }
    return lua_gettop(L);
}

bool CallScriptGlobal(lua_State* L, const char* name, int arguments) {
    if (arguments < 0 || arguments > lua_gettop(L)) return false;
    if (!lua_checkstack(L, 2)) {
        lua_pop(L, arguments);
        return false;
    }
    lua_pushcfunction(L, &CallNamedGlobal<0>);
    lua_pushlightuserdata(L, const_cast<char*>(name));
    lua_insert(L, -arguments - 2);
    lua_insert(L, -arguments - 2);
    if (lua_pcall(L, arguments + 1, 0, 0) == 0) return true;
    lua_pop(L, 1);  // the error value
    return false;
}

int PushScriptPoint2D(lua_State* L, float x, float y) {
    const int table = PushScriptConstructed(L, "CreatePoint", "Point2D");
    if (table == 0) return 0;
    SetRawNumber(L, table, "X", x);
    SetRawNumber(L, table, "Y", y);
    return table;
}

int PushScriptVector2D(lua_State* L, float x, float y) {
    const int table = PushScriptConstructed(L, "CreateVector", "Vector2D");
    if (table == 0) return 0;
    SetRawNumber(L, table, "X", x);
    SetRawNumber(L, table, "Y", y);
    return table;
}

int PushScriptColor(lua_State* L, float r, float g, float b, float a) {
    const int table = PushScriptConstructed(L, "CreateColor", "Color");
    if (table == 0) return 0;
    SetRawNumber(L, table, "R", r);
    SetRawNumber(L, table, "G", g);
    SetRawNumber(L, table, "B", b);
    SetRawNumber(L, table, "A", a);
    return table;
}

int PushScriptSize(lua_State* L, float width, float height) {
    const int table = PushScriptConstructed(L, "CreateSize", nullptr);
    if (table == 0) return 0;
    SetRawNumber(L, table, "Width", width);
    SetRawNumber(L, table, "Height", height);
    return table;
}

int ScriptGetFloat(lua_State* L, void* field) {
    lua_pushnumber(L, *static_cast<float*>(field));
    return 1;
}

int ScriptSetFloat(lua_State* L, void* field) {
    float value = 0.0f;
    if (Script::Binding::ReadNumber(L, 3, value)) *static_cast<float*>(field) = value;
    return 0;
}

int ScriptGetBool(lua_State* L, void* field) {
    lua_pushboolean(L, *static_cast<bool*>(field) ? 1 : 0);
    return 1;
}

int ScriptSetBool(lua_State* L, void* field) {
    *static_cast<bool*>(field) = lua_toboolean(L, 3) != 0;
    return 0;
}

int ScriptGetInt(lua_State* L, void* field) {
    lua_pushinteger(L, *static_cast<int*>(field));
    return 1;
}

int ScriptSetInt(lua_State* L, void* field) {
    std::int32_t value = 0;
    if (Script::Binding::ReadInt(L, 3, value)) *static_cast<int*>(field) = value;
    return 0;
}

namespace {

// One value on its way from one script stack to another (CopyScriptValues).
struct CopiedValue {
    enum Kind { Nil, Boolean, Light, Number, Text, Point, Vector, Color, Object, Same } kind;
    int index;                  // on the source stack (Same: moved as it is)
    lua_Number number;          // Boolean, Number
    const void* pointer;        // Light, Text (the source's bytes), Object
    std::size_t length;         // Text
    float fields[4];            // Point, Vector (X, Y), Color (R, G, B, A)
};

struct CopyJob {
    int first;
    bool sameUniverse;
    std::vector<CopiedValue>* values;
};

// Runs in protected mode on the source with copies of the values to read as
// its arguments: notes what each one is. Reading a table's fields may
// allocate, which is why this runs protected. String bytes stay valid: the
// source's own stack keeps the strings.
int ReadCopiedValues(lua_State* L, void* data) {
    const auto& job = *static_cast<const CopyJob*>(data);
    const int count = lua_gettop(L);
    if (!lua_checkstack(L, 2)) return 0;
    for (int i = 1; i <= count; ++i) {
        CopiedValue value{CopiedValue::Nil, job.first + i - 1, 0, nullptr, 0, {0, 0, 0, 0}};
        switch (lua_type(L, i)) {
            case LUA_TNIL:
                break;
            case LUA_TBOOLEAN:
                value.kind = CopiedValue::Boolean;
                value.number = lua_toboolean(L, i);
                break;
            case LUA_TLIGHTUSERDATA:
                value.kind = CopiedValue::Light;
                value.pointer = lua_touserdata(L, i);
                break;
            case LUA_TNUMBER:
                value.kind = CopiedValue::Number;
                value.number = lua_tonumber(L, i);
                break;
            case LUA_TSTRING:
                value.kind = CopiedValue::Text;
                value.pointer = lua_tolstring(L, i, &value.length);
                break;
            case LUA_TTABLE: {
                char name[16];
                const char* className = ClassNameOf(L, i, name, sizeof(name));
                if (!className) continue;
                if (std::strcmp(className, "Point2D") == 0 || std::strcmp(className, "Vector2D") == 0) {
                    const Math::Point2D p = ReadScriptPoint2D(L, i);
                    value.kind = className[0] == 'P' ? CopiedValue::Point : CopiedValue::Vector;
                    value.fields[0] = p.x;
                    value.fields[1] = p.y;
                } else if (std::strcmp(className, "Color") == 0) {
                    const Math::Color c = ReadScriptColor(L, i);
                    value.kind = CopiedValue::Color;
                    value.fields[0] = c.r;
                    value.fields[1] = c.g;
                    value.fields[2] = c.b;
                    value.fields[3] = c.a;
                } else {
                    continue;
                }
                break;
            }
            case LUA_TUSERDATA: {
                // Only userdata the engine made hold an object; the standard
                // library's (file handles and the like) are skipped.
                Core::Scriptable* object = Core::ToScriptObject(L, i);
                if (!object) continue;
                // Within one master the very same value travels: whatever
                // keeps the object alive (a shape a script method made)
                // travels with it.
                value.kind = job.sameUniverse ? CopiedValue::Same : CopiedValue::Object;
                value.pointer = object;
                break;
            }
            default:
                continue;  // functions, threads
        }
        job.values->push_back(value);  // never beyond the room reserved
    }
    return 0;
}

// Runs in protected mode on the target with the values that travel as they
// are (Same) as its arguments, in order: pushes every value and answers them
// all.
int PushCopiedValues(lua_State* L, void* data) {
    const auto& values = *static_cast<const std::vector<CopiedValue>*>(data);
    const int moved = lua_gettop(L);
    if (!lua_checkstack(L, static_cast<int>(values.size()) + 4)) luaL_error(L, "stack overflow");
    int next = 1;
    for (const CopiedValue& value : values) {
        switch (value.kind) {
            case CopiedValue::Nil:
                lua_pushnil(L);
                break;
            case CopiedValue::Boolean:
                lua_pushboolean(L, value.number != 0);
                break;
            case CopiedValue::Light:
                lua_pushlightuserdata(L, const_cast<void*>(value.pointer));
                break;
            case CopiedValue::Number:
                lua_pushnumber(L, value.number);
                break;
            case CopiedValue::Text:
                lua_pushlstring(L, static_cast<const char*>(value.pointer), value.length);
                break;
            case CopiedValue::Point:
                PushScriptPoint2D(L, value.fields[0], value.fields[1]);
                break;
            case CopiedValue::Vector:
                PushScriptVector2D(L, value.fields[0], value.fields[1]);
                break;
            case CopiedValue::Color:
                PushScriptColor(L, value.fields[0], value.fields[1], value.fields[2], value.fields[3]);
                break;
            case CopiedValue::Object: {
                const int top = lua_gettop(L);
                auto* object = static_cast<Core::Scriptable*>(const_cast<void*>(value.pointer));
                if (object->PushToLua(L) != 1) lua_settop(L, top);  // skipped
                break;
            }
            case CopiedValue::Same:
                lua_pushvalue(L, next++);
                break;
        }
    }
    return lua_gettop(L) - moved;
}

}  // namespace

int CopyScriptValues(lua_State* source, lua_State* target, int skip, int last) {
    if (!source || !target) return 0;
    const int n = lua_gettop(source);
    if (skip != 0 && n <= 1) return 0;

    int first = 1;
    int end = 0;
    if (skip != 0) {
        first = skip + 2;
        end = n;
    } else if (last != 0 && last < n) {
        first = n - last + 1;
        end = n;
    } else {
        end = std::min(last, n);  // never past the top of the source
    }
    first = std::max(first, 1);
    const int count = end - first + 1;
    if (count <= 0) return 0;

    // The work on each stack runs protected on that stack: the source is
    // read in one call, the target filled in another, and neither raises an
    // error on the other.
    if (!Script::CheckStack(source, count + 1) || !Script::CheckStack(target, count + 5)) return 0;
    std::vector<CopiedValue> values;
    values.reserve(static_cast<std::size_t>(count));
    CopyJob job{first, SameUniverse(source, target), &values};
    for (int i = first; i <= end; ++i) lua_pushvalue(source, i);
    if (Script::CallProtected(source, &ReadCopiedValues, &job, count, 0) != 0) return 0;

    // The values that travel as they are go over first, as the arguments of
    // the call that fills the target.
    int moved = 0;
    for (const CopiedValue& value : values) {
        if (value.kind != CopiedValue::Same) continue;
        lua_pushvalue(source, value.index);
        lua_xmove(source, target, 1);
        ++moved;
    }
    const int top = lua_gettop(target);
    if (Script::CallProtected(target, &PushCopiedValues, &values, moved, LUA_MULTRET) != 0) return 0;
    return lua_gettop(target) - (top - moved);
}

namespace Script {

int GetArgumentCount(lua_State* L) { return lua_gettop(L); }

double CheckNumber(lua_State* L, int index) { return luaL_checknumber(L, index); }

long CheckInteger(lua_State* L, int index) { return static_cast<long>(luaL_checkinteger(L, index)); }

const char* CheckString(lua_State* L, int index) { return luaL_checkstring(L, index); }

bool CheckBoolean(lua_State* L, int index) {
    luaL_checktype(L, index, LUA_TBOOLEAN);
    return lua_toboolean(L, index) != 0;
}

Core::Scriptable* CheckObject(lua_State* L, int index) {
    Core::Scriptable* object = Core::ToScriptObject(L, index);
    if (!object) luaL_argerror(L, index, "engine object expected");
    return object;
}

bool IsNumber(lua_State* L, int index) { return lua_isnumber(L, index) != 0; }

bool IsString(lua_State* L, int index) { return lua_isstring(L, index) != 0; }

}  // namespace Script
