#pragma once
// What every scriptable engine value shares: its script instance and how it
// pushes itself onto a script stack. Core::Object, the 2D shapes and the
// collision classes derive from it, so a script userdata holds a Scriptable*
// whatever the class.
//
// Script userdata made by the engine carry a metatable with a private engine
// mark (a key scripts cannot name). Only such userdata are ever taken for
// engine objects; userdata of the standard libraries (io handles and the like)
// never are. Engine metatables are protected: getmetatable gives scripts
// `false`, so they can neither read nor change them.
//
// A script value of a Core::Object (or of any other class whose destructor
// calls ForgetScriptHandles) lives no longer than the object: when the
// object is destroyed every userdata pushed for it becomes a dead handle
// (ToScriptObject gives null, and the class tables raise a script error on
// any use).

struct lua_State;
class LuaScript;

namespace Core {

class Scriptable {
public:
    // The object's script instance, or null.
    virtual LuaScript* GetScript();
    // Pushes the object as a userdata holding its pointer, with the metatable
    // registered under its short class name. Returns the number of values
    // pushed (1).
    virtual int PushToLua(lua_State* state);

protected:
    ~Scriptable() = default;
};

// Pushes a full userdata holding `object` with the metatable registered under
// `metatableName`; a missing metatable is created empty and marked. Returns 1.
int PushScriptObject(lua_State* state, Scriptable* object, const char* metatableName);

// Creates (or fetches) the metatable registered under `name`, marks it as an
// engine metatable, protects it and leaves it on the stack.
void NewEngineMetatable(lua_State* state, const char* name);

// True when the value at `index` is a table carrying the engine mark.
bool IsEngineMetatable(lua_State* state, int index);

// Turns every script value of `object` into a dead handle (Core::Object's
// destructor calls it).
void ForgetScriptHandles(const Scriptable* object);

// True for an engine userdata whose object has been destroyed.
bool IsDeadScriptObject(lua_State* state, int index);

// True when the value at `index` is a full userdata with an engine metatable.
bool IsScriptObject(lua_State* state, int index);

// The object held by an engine userdata at `index`, or null for anything else.
Scriptable* ToScriptObject(lua_State* state, int index);

}  // namespace Core
