#pragma once
// Helpers for the method tables that bind engine classes to scripts.
//
// A method is called as object:Name(...): the object at stack index 1, its
// arguments after it. It reads its arguments from the stack, answers no
// values when one is missing or of the wrong kind (or the object is not of
// its class, or is a dead handle), and otherwise returns the number of values
// it pushed. Points and vectors are tables with X and Y (CreatePoint,
// CreateVector), colours tables with R, G, B and A (CreateColor); objects
// are pushed through their PushToLua; lists are tables keyed 1..n. Every
// method leaves the stack as it found it apart from its results.

#include "Core_String.h"
#include "Math_Color.h"
#include "Math_Point2D.h"
#include "Math_Vector2D.h"
#include "Script_ClassTable.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <vector>

struct lua_State;
namespace Core {
class Scriptable;
}  // namespace Core

namespace Script::Binding {

// The shared empty method: does nothing, answers nothing.
int Empty(lua_State* L);

template <typename T>
T* Self(lua_State* L) {
    return Script::GetObject<T>(L, 1);
}

// Argument readers: false (and `value` untouched) for a missing argument or
// one of the wrong kind; numbers must be finite.
bool ReadNumber(lua_State* L, int index, float& value);
bool ReadFlag(lua_State* L, int index, bool& value);
// A number within the 32-bit signed range, truncated.
bool ReadInt(lua_State* L, int index, std::int32_t& value);
// A point or vector table at `index`, or two numbers at `index` and
// `index + 1` (when `pair` allows it).
bool ReadPoint(lua_State* L, int index, Math::Point2D& point, bool pair = true);
bool ReadVector(lua_State* L, int index, Math::Vector2D& vector, bool pair = true);
bool ReadColor(lua_State* L, int index, Math::Color& color);
// A size table (CreateSize: Width and Height) at `index`.
bool ReadSize(lua_State* L, int index, float& width, float& height);

// Pushers: each pushes exactly one value and returns 1.
int PushNumber(lua_State* L, double value);
int PushFlag(lua_State* L, bool value);
int PushPoint(lua_State* L, const Math::Point2D& point);
int PushVector(lua_State* L, const Math::Vector2D& vector);
int PushColor(lua_State* L, const Math::Color& color);
int PushSize(lua_State* L, float width, float height);
// The object through its PushToLua, or nil.
int PushObject(lua_State* L, Core::Scriptable* object);
int PushText(lua_State* L, const Core::String& text);
// A string argument; false for anything else.
bool ReadText(lua_State* L, int index, Core::String& text);
// A table keyed 1..n of the objects (nil entries leave holes).
template <typename Range>
int PushObjectList(lua_State* L, const Range& objects);
int PushObjectArray(lua_State* L, Core::Scriptable* const* objects, int count);
// A copy of `value` that belongs to the script: the copy lives in a userdata
// of its own, kept alive by the environment of the handle scripts see and
// collected with it (never an unowned heap copy). T is a scriptable value
// class that needs no destructor (a rectangle, a circle, a segment).
template <typename T>
int PushOwnedCopy(lua_State* L, const T& value);
// The two halves of PushOwnedCopy: storage of `size` bytes pushed as a
// userdata, then the object built in it pushed as a handle that keeps the
// storage alive, replacing the storage on the stack. Returns 1.
void* PushOwnedStorage(lua_State* L, std::size_t size);
int AdoptOwnedStorage(lua_State* L, Core::Scriptable* object);
// Ties the value below the top (storage, or an owner that must outlive the
// handle) to the handle on top, through the handle's environment, and
// leaves only the handle. Returns 1.
int TieOwnedStorage(lua_State* L);
// Ties the value on top of the stack to the object userdata just below it
// (through the userdata's environment table), so that the value lives as
// long as the userdata: the storage of a copy a script owns, or a holder
// that releases a reference when collected. Pops the value.
void KeepWithObject(lua_State* L);
// A method table of the given ones in order, ending with the null entry.
// The lists end with a null entry themselves.
std::vector<Script::Method> JoinMethods(std::initializer_list<const Script::Method*> lists);

// Wrappers of one member operation of class C: a getter pushing a number,
// a flag, a text or a colour; a setter taking one number, flag, text or
// colour; an operation without arguments.
template <typename C, auto Get>
int GetNumberOf(lua_State* L) {
    C* self = Self<C>(L);
    return self ? PushNumber(L, static_cast<double>((self->*Get)())) : 0;
}

template <typename C, auto Get>
int GetFlagOf(lua_State* L) {
    C* self = Self<C>(L);
    return self ? PushFlag(L, (self->*Get)()) : 0;
}

template <typename C, auto Get>
int GetTextOf(lua_State* L) {
    C* self = Self<C>(L);
    return self ? PushText(L, (self->*Get)()) : 0;
}

template <typename C, auto Get>
int GetColorOf(lua_State* L) {
    C* self = Self<C>(L);
    return self ? PushColor(L, (self->*Get)()) : 0;
}

template <typename C, auto Set>
int SetNumberOf(lua_State* L) {
    C* self = Self<C>(L);
    float value = 0.0f;
    if (self && ReadNumber(L, 2, value)) (self->*Set)(value);
    return 0;
}

template <typename C, auto Set>
int SetFlagOf(lua_State* L) {
    C* self = Self<C>(L);
    bool value = false;
    if (self && ReadFlag(L, 2, value)) (self->*Set)(value);
    return 0;
}

template <typename C, auto Set>
int SetTextOf(lua_State* L) {
    C* self = Self<C>(L);
    Core::String text;
    if (self && ReadText(L, 2, text)) (self->*Set)(text);
    return 0;
}

template <typename C, auto Set>
int SetColorOf(lua_State* L) {
    C* self = Self<C>(L);
    Math::Color color;
    if (self && ReadColor(L, 2, color)) (self->*Set)(color);
    return 0;
}

template <typename C, auto Do>
int CallOf(lua_State* L) {
    if (C* self = Self<C>(L)) (self->*Do)();
    return 0;
}

template <typename T>
int PushOwnedCopy(lua_State* L, const T& value) {
    static_assert(std::is_trivially_destructible_v<T>, "collected without running a destructor");
    T* copy = ::new (PushOwnedStorage(L, sizeof(T))) T(value);
    return AdoptOwnedStorage(L, copy);
}

template <typename Range>
int PushObjectList(lua_State* L, const Range& objects) {
    std::vector<Core::Scriptable*> list;
    for (const auto& object : objects) list.push_back(&*object);
    return PushObjectArray(L, list.data(), static_cast<int>(list.size()));
}

}  // namespace Script::Binding
