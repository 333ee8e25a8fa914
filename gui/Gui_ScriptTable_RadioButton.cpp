// The "RadioButton" script table (47 methods): checking, then the control
// methods (the shared setters reach the radio button's own operations, which
// keep its skin in step).

#include "Gui_RadioButton.h"
#include "Gui_ScriptTables.h"

namespace GUI::ScriptTables {

using namespace Script::Binding;

namespace {

const Script::Method kRadioMethods[] = {
    {"SetChecked", &SetFlagOf<RadioButton, &RadioButton::SetChecked>},
    {"GetChecked", &GetFlagOf<RadioButton, &RadioButton::IsChecked>},
    {nullptr, nullptr},
};

const std::vector<Script::Method> kTable = ControlTable(
    {"UpdatePosition", "SetModulationColor", "SetPosition", "SetOpacity", "SetVisible", "SetEnabled"}, kRadioMethods);

const Script::ScriptClassRecord kRecord("RadioButton", kTable.data());

}  // namespace

}  // namespace GUI::ScriptTables
