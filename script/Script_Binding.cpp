// Helpers for the method tables that bind engine classes to scripts.

#include "Script_Binding.h"

#include "Core_Scriptable.h"
#include "Script_Values.h"

#include <lua.hpp>

#include <cmath>

namespace Script::Binding {

// Returning 0 tells Lua that no results were pushed.
int Empty(lua_State*) { return 0; }

// Uses lua_type rather than lua_isnumber, so numeric strings such as "1.5" are rejected instead of
// converted.
bool ReadNumber(lua_State* L, int index, float& value) {
    if (lua_type(L, index) != LUA_TNUMBER) return false;
    const lua_Number n = lua_tonumber(L, index);
    // Rejects NaN, infinities and magnitudes above 3.0e38, just under the float maximum of about
    // 3.4e38, so the cast cannot overflow; 1e39 returns false.
    if (!std::isfinite(n) || std::fabs(n) > 3.0e38) return false;
    value = static_cast<float>(n);
    return true;
}

// Any non-zero number, even 0.5, reads as true; other types return false.
bool ReadFlag(lua_State* L, int index, bool& value) {
    if (lua_type(L, index) == LUA_TBOOLEAN) {
        value = lua_toboolean(L, index) != 0;
        return true;
    }
    if (lua_type(L, index) == LUA_TNUMBER) {
        value = lua_tonumber(L, index) != 0;
        return true;
    }
    return false;
}

bool ReadInt(lua_State* L, int index, std::int32_t& value) {
    if (lua_type(L, index) != LUA_TNUMBER) return false;
    const lua_Number n = lua_tonumber(L, index);
    // The negated comparison also rejects NaN; -2147483648.9 passes and truncates to -2147483648,
    // while 2147483648.0 fails.
    if (!(n > -2147483649.0 && n < 2147483648.0)) return false;
    value = static_cast<std::int32_t>(n);
    return true;
}

namespace {

// Stops at the first missing or non-numeric field, so earlier slots may already be written; each
// field is popped before the next, and `index` must be absolute because lua_getfield pushes.
bool ReadFields(lua_State* L, int index, const char* const* names, float* values, int count) {
    if (!lua_istable(L, index) || !lua_checkstack(L, 1)) return false;
    for (int i = 0; i < count; ++i) {
        lua_getfield(L, index, names[i]);
        const bool ok = ReadNumber(L, -1, values[i]);
        lua_pop(L, 1);
        if (!ok) return false;
    }
    return true;
}

bool ReadPair(lua_State* L, int index, bool pair, float& x, float& y) {
    static const char* const kNames[2] = {"X", "Y"};
    float values[2] = {0.0f, 0.0f};
    if (lua_istable(L, index)) {
        // A relative index is made absolute first: with three values on the stack, -1 becomes 3.
        if (!ReadFields(L, index < 0 ? lua_gettop(L) + index + 1 : index, kNames, values, 2)) return false;
    } else if (!pair || !ReadNumber(L, index, values[0]) || !ReadNumber(L, index + 1, values[1])) {
        return false;
    }
    // Assigned only after both components were read, so a failure leaves x and y as they were.
    x = values[0];
    y = values[1];
    return true;
}

}  // namespace

bool ReadPoint(lua_State* L, int index, Math::Point2D& point, bool pair) {
    return ReadPair(L, index, pair, point.x, point.y);
}

bool ReadVector(lua_State* L, int index, Math::Vector2D& vector, bool pair) {
    return ReadPair(L, index, pair, vector.x, vector.y);
}

bool ReadColor(lua_State* L, int index, Math::Color& color) {
    static const char* const kNames[4] = {"R", "G", "B", "A"};
    float values[4];
    if (!ReadFields(L, index, kNames, values, 4)) return false;
    color = Math::Color(values[0], values[1], values[2], values[3]);
    return true;
}

bool ReadSize(lua_State* L, int index, float& width, float& height) {
    static const char* const kNames[2] = {"Width", "Height"};
    float values[2];
    if (!ReadFields(L, index, kNames, values, 2)) return false;
    width = values[0];
    height = values[1];
    return true;
}

int PushNumber(lua_State* L, double value) {
    lua_pushnumber(L, value);
    return 1;
}

int PushFlag(lua_State* L, bool value) {
    lua_pushboolean(L, value);
    return 1;
}

int PushPoint(lua_State* L, const Math::Point2D& point) {
    // A failed push is replaced by nil so the caller still returns exactly one value.
    if (!PushScriptPoint2D(L, point.x, point.y)) lua_pushnil(L);
    return 1;
}

int PushVector(lua_State* L, const Math::Vector2D& vector) {
    if (!PushScriptVector2D(L, vector.x, vector.y)) lua_pushnil(L);
    return 1;
}

int PushColor(lua_State* L, const Math::Color& color) {
    if (!PushScriptColor(L, color.r, color.g, color.b, color.a)) lua_pushnil(L);
    return 1;
}

int PushSize(lua_State* L, float width, float height) {
    if (!PushScriptSize(L, width, height)) lua_pushnil(L);
    return 1;
}

int PushObject(lua_State* L, Core::Scriptable* object) {
    if (object) {
        object->PushToLua(L);
    } else {
        lua_pushnil(L);
    }
    return 1;
}

int PushText(lua_State* L, const Core::String& text) {
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

bool ReadText(lua_State* L, int index, Core::String& text) {
    if (lua_type(L, index) != LUA_TSTRING) return false;
    std::size_t length = 0;
    const char* data = lua_tolstring(L, index, &length);
    text.assign(data, length);
    return true;
}

int PushObjectArray(lua_State* L, Core::Scriptable* const* objects, int count) {
    lua_checkstack(L, 4);
    lua_createtable(L, count, 0);
    for (int i = 0; i < count; ++i) {
        // Null entries are skipped without shifting later ones: objects {a, null, c} give the
        // table {1 = a, 3 = c}.
        if (!objects[i]) continue;
        objects[i]->PushToLua(L);
        lua_rawseti(L, -2, i + 1);
    }
    return 1;
}

// The caller constructs its object in the returned memory, left as a userdata on top of the stack,
// then calls AdoptOwnedStorage.
void* PushOwnedStorage(lua_State* L, std::size_t size) {
    lua_checkstack(L, 6);
    return lua_newuserdata(L, size);
}

// Pushes the handle above the storage; TieOwnedStorage swaps them so the storage ends up in the
// handle's environment.
int AdoptOwnedStorage(lua_State* L, Core::Scriptable* object) {
    object->PushToLua(L);  // storage, handle
    return TieOwnedStorage(L);
}

int TieOwnedStorage(lua_State* L) {
    lua_insert(L, -2);  // handle, storage
    KeepWithObject(L);
    return 1;
}

// Null lists are skipped and only one terminator is appended: lists of 2 and 3 methods give 6
// entries.
std::vector<Script::Method> JoinMethods(std::initializer_list<const Script::Method*> lists) {
    std::vector<Script::Method> joined;
    for (const Script::Method* list : lists) {
        for (; list && list->name; ++list) joined.push_back(*list);
    }
    joined.push_back({nullptr, nullptr});
    return joined;
}

// Makes a one-slot table, moves it under the value, stores the value at key 1, then sets the table
// as the userdata's environment, replacing any earlier one.
void KeepWithObject(lua_State* L) {
    lua_createtable(L, 1, 0);
    lua_insert(L, -2);
    lua_rawseti(L, -2, 1);
    lua_setfenv(L, -2);
}

}  // namespace Script::Binding
