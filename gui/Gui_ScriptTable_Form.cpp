// The "Form" script table (63 methods): closing, modality, the frame's
// settings and picture, then the control methods. The shared setters reach
// the form's own operations (position, visibility, opacity) as virtual
// calls.

#include "Gui_Form.h"
#include "Gui_Graphics.h"
#include "Gui_ScriptTables.h"

namespace GUI::ScriptTables {

using namespace Script::Binding;

namespace {

// A plain name in the skins folder, else nothing.
int SetPicture(lua_State* L) {
    Form* self = Self<Form>(L);
    Core::String name;
    if (self && ReadText(L, 2, name) && IsPlainName(name.View())) self->SetPicture(name.View());
    return 0;
}

// Border sizes: finite and not negative.
template <void (Form::*Set)(float)>
int SetBorder(lua_State* L) {
    Form* self = Self<Form>(L);
    float value = 0.0f;
    if (self && ReadNumber(L, 2, value) && value >= 0.0f) (self->*Set)(value);
    return 0;
}

const Script::Method kFormMethods[] = {
    {"Close", &CallOf<Form, &Form::Close>},
    {"SetModal", &SetFlagOf<Form, &Form::SetModal>},
    {"GetModal", &GetFlagOf<Form, &Form::GetModal>},
    {"SetShowOnlyControls", &SetFlagOf<Form, &Form::SetShowOnlyControls>},
    {"GetShowOnlyControls", &GetFlagOf<Form, &Form::GetShowOnlyControls>},
    {"SetPicture", &SetPicture},
    {"GetPicture", &GetTextOf<Form, &Form::GetPicture>},
    {"SetInactiveModulationColor", &SetColorOf<Form, &Form::SetInactiveModulationColor>},
    {"GetInactiveModulationColor", &GetColorOf<Form, &Form::GetInactiveModulationColor>},
    {"SetCloseButtonVisible", &SetFlagOf<Form, &Form::SetCloseButtonVisible>},
    {"GetCloseButtonVisible", &GetFlagOf<Form, &Form::GetCloseButtonVisible>},
    {"SetCaptionHeight", &SetBorder<&Form::SetCaptionHeight>},
    {"GetCaptionHeight", &GetNumberOf<Form, &Form::GetCaptionHeight>},
    {"SetBottomBorderHeight", &SetBorder<&Form::SetBottomBorderHeight>},
    {"GetBottomBorderHeight", &GetNumberOf<Form, &Form::GetBottomBorderHeight>},
    {"SetLeftBorderWidth", &SetBorder<&Form::SetLeftBorderWidth>},
    {"GetLeftBorderWidth", &GetNumberOf<Form, &Form::GetLeftBorderWidth>},
    {"SetRightBorderWidth", &SetBorder<&Form::SetRightBorderWidth>},
    {"GetRightBorderWidth", &GetNumberOf<Form, &Form::GetRightBorderWidth>},
    {nullptr, nullptr},
};

const std::vector<Script::Method> kTable =
    ControlTable({"Close", "SetPosition", "SetOpacity", "SetVisible"}, kFormMethods, {"UpdatePosition"});

const Script::ScriptClassRecord kRecord("Form", kTable.data());

}  // namespace

}  // namespace GUI::ScriptTables
