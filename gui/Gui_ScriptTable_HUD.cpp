// The "HUD" script table (5 methods): the cursor flag, adding forms, finding
// them by index or name, and the loading flag.

#include "Gui_Form.h"
#include "Gui_HUD.h"
#include "Gui_ScriptTables.h"

namespace GUI::ScriptTables {

using namespace Script::Binding;

namespace {

int AddForm(lua_State* L) {
    HUD* self = Self<HUD>(L);
    Form* form = Script::GetObject<Form>(L, 2);
    if (self && form && form->GetRefCount() > 0) self->AddForm(Core::SmartPointer<Control>(form));
    return 0;
}

const Script::Method kMethods[] = {
    {"ShowCursor", &SetFlagOf<HUD, &HUD::ShowCursor>},
    {"IsCursorVisible", &GetFlagOf<HUD, &HUD::IsCursorVisible>},
    {"AddForm", &AddForm},
    {"GetForm", &GetIndexedOrNamed<HUD, &HUD::GetForm, &HUD::FindForm>},
    {"IsLoading", &GetFlagOf<HUD, &HUD::IsLoading>},
    {nullptr, nullptr},
};

const Script::ScriptClassRecord kRecord("HUD", kMethods);

}  // namespace

}  // namespace GUI::ScriptTables
