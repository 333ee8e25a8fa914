#pragma once
// Values crossing between the engine and scripts.
//
// Points and vectors are tables with the fields X and Y, colours tables with
// R, G, B and A; they are made by the script globals CreatePoint,
// CreateVector and CreateColor and carry a className field ("Point2D",
// "Vector2D", "Color") that identifies them when values are copied from one
// script stack to another. Sizes (CreateSize) have Width and Height.
//
// Every reader and pusher here leaves the stack as it found it, apart from
// the one value a pusher adds, and raises no script error of its own. They
// allocate, though, and a failed allocation raises the memory error: they
// are for script methods, which run inside their script's protected call.
// Engine code working on a script thread from outside a call running on it
// uses them inside Script::CallProtected (Script_ProtectedCall.h) on that
// thread.

#include "Math_Color.h"
#include "Math_Point2D.h"
#include "Math_Vector2D.h"

struct lua_State;
namespace Core {
class Scriptable;
}

// The table at `index` read as a point / vector; (0, 0) for anything else.
// Missing or non-numeric fields read as 0.
Math::Point2D ReadScriptPoint2D(lua_State* state, int index);
Math::Vector2D ReadScriptVector2D(lua_State* state, int index);
// The table at `index` read as a colour; (0, 0, 0, 1) for anything else.
Math::Color ReadScriptColor(lua_State* state, int index);

// Push a new table made by the matching global constructor and filled in.
// When the constructor is missing or fails, a plain table with the className
// field is pushed instead. Return the new table's (absolute) stack index, or
// 0 when the stack has no room (nothing pushed).
int PushScriptPoint2D(lua_State* state, float x, float y);
int PushScriptVector2D(lua_State* state, float x, float y);
int PushScriptColor(lua_State* state, float r, float g, float b, float a);
int PushScriptSize(lua_State* state, float width, float height);

// A new table made by the global function `constructor` (called protected,
// without arguments); a plain table (with the className field when
// `className` is not null) when it is missing, fails or answers no table.
// Returns the table's (absolute) stack index, or 0 when the stack has no
// room (nothing pushed).
int PushScriptConstructed(lua_State* state, const char* constructor, const char* className);
// Calls the global function `name`, protected and without results, with the
// `arguments` values on the top of the stack; the values are popped in any
// case. False when the function is missing or fails.
bool CallScriptGlobal(lua_State* state, const char* name, int arguments);

// Typed property accessors over a field of an object. Getters push the value
// and return 1; setters take the value at stack index 3 (the value argument
// of an assignment metamethod) and return 0. The float and int setters leave
// the field as it is for a value that is not a number, a float that is not
// finite (or beyond the float range) and an int beyond 32 bits; the bool
// setter takes the value's truth.
int ScriptGetFloat(lua_State* state, void* field);
int ScriptSetFloat(lua_State* state, void* field);
int ScriptGetBool(lua_State* state, void* field);
int ScriptSetBool(lua_State* state, void* field);
int ScriptGetInt(lua_State* state, void* field);
int ScriptSetInt(lua_State* state, void* field);

// Copies values from the source stack onto the target stack and returns how
// many were pushed. With n values on the source: when `skip` is not 0, the
// values skip + 2 to n (nothing when n <= 1); else the last `last` values
// when 0 < last < n; else values 1 to `last`. Nil, booleans, light userdata,
// numbers and strings are copied as they are; point, vector and colour tables
// are rebuilt with the target's constructors; engine objects are pushed
// again; anything else (other tables, functions, threads, userdata the
// engine did not make) is skipped. The source stack is left unchanged. The
// work on each stack runs protected on that stack, so either may be a script
// that is running or one that is not: when a stack cannot take the work (the
// memory is spent), nothing is copied and 0 is returned.
int CopyScriptValues(lua_State* source, lua_State* target, int skip, int last);

namespace Script {

// Checked readers for script methods: a value of the wrong type raises the
// script's argument error (the method's caller sees it as a failed call).
int GetArgumentCount(lua_State* state);
double CheckNumber(lua_State* state, int index);
long CheckInteger(lua_State* state, int index);
const char* CheckString(lua_State* state, int index);
bool CheckBoolean(lua_State* state, int index);
// The engine object held by the userdata at `index`; an error for anything
// else (including userdata the engine did not make).
Core::Scriptable* CheckObject(lua_State* state, int index);

bool IsNumber(lua_State* state, int index);
bool IsString(lua_State* state, int index);

}  // namespace Script
