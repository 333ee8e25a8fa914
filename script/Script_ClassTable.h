#pragma once
// Script tables of the engine's scriptable classes.
//
// A class is known to scripts by its short name ("KeyboardImp",
// "LineSegment2D"): its objects are userdata holding a Core::Scriptable*,
// with the metatable registered under that name. Indexing such a userdata
// looks up the method table first, then the property getters; assigning to it
// goes to the property setters.
//
// Classes enter with a static ScriptClassRecord; the master state registers
// every record when it is created.

#include "Core_Scriptable.h"

#include <vector>


struct lua_State;
typedef int (*lua_CFunction)(lua_State* state);

namespace Script {

// A method: called as object:Name(...), with the object at stack index 1.
// Returns the number of results it pushed.
struct Method {
    const char* name;
    lua_CFunction function;
};

// A property: a field of the object, read and written with the typed
// accessors of Script_Values.h. `field` finds the field in an object, or
// returns null when the object is not of the property's class; LocateField
// makes one from a data member.
using PropertyAccessor = int (*)(lua_State* state, void* field);
using FieldLocator = void* (*)(Core::Scriptable* object);
struct Property {
    const char* name;
    PropertyAccessor setter;  // may be null (read-only)
    PropertyAccessor getter;  // may be null (write-only)
    FieldLocator field;
};

template <typename T>
struct MemberOf;
template <typename C, typename M>
struct MemberOf<M C::*> {
    using Class = C;
};

template <auto Member>
void* LocateField(Core::Scriptable* object) {
    using Class = typename MemberOf<decltype(Member)>::Class;
    Class* owner = dynamic_cast<Class*>(object);
    return owner ? static_cast<void*>(&(owner->*Member)) : nullptr;
}

// Registers (or extends) the metatable `name` in `state` with the methods
// and properties given; both lists end with an entry whose name is null and
// either may be null. The metatable is marked as an engine metatable.
void RegisterClass(lua_State* state, const char* name, const Method* methods, const Property* properties = nullptr);

class ScriptClassRecord {
public:
    ScriptClassRecord(const char* name, const Method* methods, const Property* properties = nullptr);

    const char* name;
    const Method* methods;
    const Property* properties;
};

// Registers every class record in `state` (done once for the master state).
void RegisterAllClasses(lua_State* state);
// Every class record, in the order they were made.
const std::vector<const ScriptClassRecord*>& GetClassRecords();

// The object of class T at stack index `index`: the engine object the
// userdata holds, when it is a T; else null.
template <typename T>
T* GetObject(lua_State* state, int index) {
    Core::Scriptable* object = Core::ToScriptObject(state, index);
    return object ? dynamic_cast<T*>(object) : nullptr;
}

}  // namespace Script
