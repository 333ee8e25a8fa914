// Script tables of the keyboard ("KeyboardImp") and the mouse ("MouseImp").
// Methods that need an argument return nothing without one.

#include "Input_Keyboard.h"
#include "Input_Mouse.h"
#include "Script_ClassTable.h"
#include "Script_Values.h"

#include <lua.hpp>

namespace {

using Input::Keyboard;
using Input::Mouse;
using Script::GetObject;

// Wraps a keyboard query that takes a key code: argument 1 must resolve to a Keyboard and argument
// 2 must pass lua_isnumber (numeric strings do too); the code is narrowed to int and the answer
// returned as a boolean.
template <bool (Keyboard::*Query)(int) const>
int KeyQuery(lua_State* L) {
    Keyboard* keyboard = GetObject<Keyboard>(L, 1);
    if (!keyboard || !lua_isnumber(L, 2)) return 0;
    lua_pushboolean(L, (keyboard->*Query)(static_cast<int>(lua_tointeger(L, 2))) ? 1 : 0);
    return 1;
}

int AnyKey(lua_State* L) {
    Keyboard* keyboard = GetObject<Keyboard>(L, 1);
    if (!keyboard) return 0;
    lua_pushboolean(L, keyboard->AnyKey() ? 1 : 0);
    return 1;
}

// The engine code, or no result when no key qualifies.
template <bool (Keyboard::*Find)(int&) const>
int KeyFind(lua_State* L) {
    // Only a successful Find pushes a result, so the starting 0 never reaches a script.
    Keyboard* keyboard = GetObject<Keyboard>(L, 1);
    int code = 0;
    if (!keyboard || !(keyboard->*Find)(code)) return 0;
    lua_pushinteger(L, code);
    return 1;
}

// Answers the character as an integer, not as a string.
int GetKeyAsChar(lua_State* L) {
    Keyboard* keyboard = GetObject<Keyboard>(L, 1);
    if (!keyboard || !lua_isnumber(L, 2)) return 0;
    lua_pushinteger(L, keyboard->GetKeyAsChar(static_cast<int>(lua_tointeger(L, 2))));
    return 1;
}

// Script-visible names, ended by the null pair; every entry binds its name to one instantiation of
// the wrappers above.
const Script::Method kKeyboardMethods[] = {
    {"IsPressed", &KeyQuery<&Keyboard::IsPressed>},
    {"IsTriggered", &KeyQuery<&Keyboard::IsTriggered>},
    {"IsDown", &KeyQuery<&Keyboard::IsDown>},
    {"IsUp", &KeyQuery<&Keyboard::IsUp>},
    {"AnyKey", &AnyKey},
    {"GetPressed", &KeyFind<&Keyboard::GetPressed>},
    {"GetTriggered", &KeyFind<&Keyboard::GetTriggered>},
    {"GetKeyAsChar", &GetKeyAsChar},
    {nullptr, nullptr},
};

// Once a mouse is found, exactly one value is returned: the point from PushScriptPoint2D, or nil
// when that push fails.
int GetPosition(lua_State* L) {
    Mouse* mouse = GetObject<Mouse>(L, 1);
    if (!mouse) return 0;
    const Math::Point2D p = mouse->GetPosition();
    if (!PushScriptPoint2D(L, p.x, p.y)) lua_pushnil(L);
    return 1;
}

// One wrapper serves every parameterless integer getter, such as GetPositionX and GetPositionY.
template <int (Mouse::*Get)() const>
int MouseNumber(lua_State* L) {
    Mouse* mouse = GetObject<Mouse>(L, 1);
    if (!mouse) return 0;
    lua_pushinteger(L, (mouse->*Get)());
    return 1;
}

template <bool (Mouse::*Get)() const>
int MouseFlag(lua_State* L) {
    Mouse* mouse = GetObject<Mouse>(L, 1);
    if (!mouse) return 0;
    lua_pushboolean(L, (mouse->*Get)() ? 1 : 0);
    return 1;
}

// Same checks as KeyQuery, with argument 2 taken as a button number instead of a key code.
template <bool (Mouse::*Query)(int) const>
int ButtonQuery(lua_State* L) {
    Mouse* mouse = GetObject<Mouse>(L, 1);
    if (!mouse || !lua_isnumber(L, 2)) return 0;
    lua_pushboolean(L, (mouse->*Query)(static_cast<int>(lua_tointeger(L, 2))) ? 1 : 0);
    return 1;
}

// IsPressed, IsTriggered, IsDown and IsUp share their names with the keyboard table, but here they
// query buttons.
const Script::Method kMouseMethods[] = {
    {"GetPosition", &GetPosition},
    {"GetPositionX", &MouseNumber<&Mouse::GetPositionX>},
    {"GetPositionY", &MouseNumber<&Mouse::GetPositionY>},
    {"IsInWindow", &MouseFlag<&Mouse::IsInWindow>},
    {"IsMoved", &MouseFlag<&Mouse::IsMoved>},
    {"IsPressed", &ButtonQuery<&Mouse::IsPressed>},
    {"IsTriggered", &ButtonQuery<&Mouse::IsTriggered>},
    {"IsDown", &ButtonQuery<&Mouse::IsDown>},
    {"IsUp", &ButtonQuery<&Mouse::IsUp>},
    {"IsCursorVisible", &MouseFlag<&Mouse::IsCursorVisible>},
    {nullptr, nullptr},
};

// Namespace-scope records built during static initialisation, each pairing a class name with its
// method table.
const Script::ScriptClassRecord kKeyboardRecord("KeyboardImp", kKeyboardMethods);
const Script::ScriptClassRecord kMouseRecord("MouseImp", kMouseMethods);

}  // namespace
