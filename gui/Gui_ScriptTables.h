#pragma once
// What the GUI's script tables share: the control methods every control
// table is built from, and the rectangles handed to scripts.
//
// The tables: "HUD", "Control", "Form", "Button", "RadioButton" and
// "NRectangle" (each control class pushes under its short class name). A
// method answers nothing for a missing or wrong argument, a self of another
// class or a dead handle. Skin, font and picture names are plain names
// under their resource folders; sizes and borders are finite and not
// negative. Controls given to scripts' AddControl, AddForm and SetUserData
// must already be held by a counted reference (the tree or the user data
// shares it, never takes it over).

#include "Gui_Control.h"
#include "Gui_Rectangle.h"
#include "Script_Binding.h"

#include <lua.hpp>

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace GUI::ScriptTables {

// A rectangle owned by a script: a copy held in the script's own storage
// (collected with its userdata), pushed as an "NRectangle".
class ScriptRectangle final : public NRectangle, public Core::Scriptable {
public:
    explicit ScriptRectangle(const NRectangle& rectangle) : NRectangle(rectangle) {}
    int PushToLua(lua_State* state) override;
};

int PushRectangle(lua_State* L, const NRectangle& rectangle);

// A table that starts with the methods `head` names, each from `own` when
// it has it, else the control method of that name, and goes on with the
// rest of `own`, then the other control methods in their order but those
// `leftOut` names (ended by a null entry).
std::vector<Script::Method> ControlTable(std::initializer_list<const char*> head, const Script::Method* own = nullptr,
                                         std::initializer_list<const char*> leftOut = {});

// "GetControl" and "GetForm": the argument is a 0-based index (its integer
// part) or a name; the control found is pushed, nothing outside the list,
// for a name no control has, or for an argument of another kind.
template <typename Owner, Control* (Owner::*At)(int) const, Control* (Owner::*Named)(std::string_view) const>
int GetIndexedOrNamed(lua_State* L) {
    Owner* self = Script::Binding::Self<Owner>(L);
    if (!self) return 0;
    Control* found = nullptr;
    std::int32_t index = 0;
    Core::String name;
    if (lua_type(L, 2) == LUA_TNUMBER) {
        if (Script::Binding::ReadInt(L, 2, index)) found = (self->*At)(index);
    } else if (Script::Binding::ReadText(L, 2, name)) {
        found = (self->*Named)(name.View());
    }
    return found ? Script::Binding::PushObject(L, found) : 0;
}

}  // namespace GUI::ScriptTables
