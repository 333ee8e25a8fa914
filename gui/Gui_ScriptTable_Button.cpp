// The "Button" script table (45 methods): the control methods, the first
// five of which (colour, position, opacity, visibility, enabled) reach the
// button's own operations, which keep its skin in step.

#include "Gui_Button.h"
#include "Gui_ScriptTables.h"

namespace GUI::ScriptTables {

namespace {

const std::vector<Script::Method> kTable = ControlTable(
    {"SetModulationColor", "SetPosition", "SetOpacity", "SetVisible", "SetEnabled", "UpdatePosition"});

const Script::ScriptClassRecord kRecord("Button", kTable.data());

}  // namespace

}  // namespace GUI::ScriptTables
