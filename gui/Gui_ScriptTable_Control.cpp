// The "Control" script table (45 methods), whose methods every control table
// shares: geometry, appearance, tab order, the tree, user data and the
// rectangles.

#include "Gui_Control.h"
#include "Gui_Graphics.h"
#include "Gui_HUD.h"
#include "Gui_ScriptTables.h"

#include <cassert>
#include <cstring>

namespace GUI::ScriptTables {

using namespace Script::Binding;

namespace {

// A point that cannot be read at index 2 leaves the control as it was. Every setter here returns 0
// results.
int SetPosition(lua_State* L) {
    Control* self = Self<Control>(L);
    Math::Point2D position;
    if (self && ReadPoint(L, 2, position)) self->SetPosition(position);
    return 0;
}

// One coordinate, the other kept.
template <float Math::Point2D::*Axis>
int SetPositionAxis(lua_State* L) {
    // For example, SetPositionX(5) on a control at (3,4) moves it to (5,4).
    Control* self = Self<Control>(L);
    float value = 0.0f;
    if (!self || !ReadNumber(L, 2, value)) return 0;
    Math::Point2D position = self->GetPosition();
    position.*Axis = value;
    self->SetPosition(position);
    return 0;
}

int GetPosition(lua_State* L) {
    Control* self = Self<Control>(L);
    return self ? PushPoint(L, self->GetPosition()) : 0;
}

template <float Math::Point2D::*Axis>
int GetPositionAxis(lua_State* L) {
    Control* self = Self<Control>(L);
    return self ? PushNumber(L, self->GetPosition().*Axis) : 0;
}

// Negative extents are refused, so SetWidth(-1) does nothing.
bool ReadExtent(lua_State* L, int index, float& value) { return ReadNumber(L, index, value) && value >= 0.0f; }

int SetWidth(lua_State* L) {
    Control* self = Self<Control>(L);
    float width = 0.0f;
    // The current height is kept, so only the width changes.
    if (self && ReadExtent(L, 2, width)) self->SetControlSize(width, self->GetHeight());
    return 0;
}

int SetHeight(lua_State* L) {
    Control* self = Self<Control>(L);
    float height = 0.0f;
    if (self && ReadExtent(L, 2, height)) self->SetControlSize(self->GetWidth(), height);
    return 0;
}

int SetControlSize(lua_State* L) {
    Control* self = Self<Control>(L);
    float width = 0.0f, height = 0.0f;
    // Both extents must be non-negative, or neither is applied.
    if (self && ReadSize(L, 2, width, height) && width >= 0.0f && height >= 0.0f) self->SetControlSize(width, height);
    return 0;
}

int GetControlSize(lua_State* L) {
    Control* self = Self<Control>(L);
    return self ? PushSize(L, self->GetWidth(), self->GetHeight()) : 0;
}

// Skin and font names: plain names under their folders, else nothing.
template <bool (Control::*Set)(std::string_view)>
int SetResourceName(lua_State* L) {
    Control* self = Self<Control>(L);
    Core::String name;
    // A name that IsPlainName rejects is ignored, so the skin or font stays as it was.
    if (self && ReadText(L, 2, name) && IsPlainName(name.View())) (self->*Set)(name.View());
    return 0;
}

int SetTabIndex(lua_State* L) {
    Control* self = Self<Control>(L);
    std::int32_t index = 0;
    if (self && ReadInt(L, 2, index)) self->SetTabIndex(index);
    return 0;
}

int Destroy(lua_State* L) {
    Control* self = Self<Control>(L);
    HUD* hud = HUD::GetInstance();
    // The destroy is deferred through the HUD's queue. With no HUD instance, nothing happens.
    if (self && hud) hud->QueueDestroy(self);
    return 0;
}

template <const NRectangle& (Control::*Get)() const>
int GetRectangleOf(lua_State* L) {
    Control* self = Self<Control>(L);
    return self ? PushRectangle(L, (self->*Get)()) : 0;
}

// Any Core object already held elsewhere; not the control itself or one of
// its ancestors (which would hold the control through itself).
int SetUserData(lua_State* L) {
    Control* self = Self<Control>(L);
    Core::Object* data = Script::GetObject<Core::Object>(L, 2);
    // The object must already carry a reference, and self must exist.
    if (!self || !data || data->GetRefCount() <= 0) return 0;
    auto* control = dynamic_cast<Control*>(data);
    // A control's ancestor as its user data would hold the control through itself, so it is
    // refused.
    if (control && control->IsAncestorOf(self)) return 0;
    self->SetUserData(data);
    return 0;
}

template <Core::Object* (*Get)(const Control&)>
int GetObjectOf(lua_State* L) {
    Control* self = Self<Control>(L);
    Core::Object* object = self ? Get(*self) : nullptr;
    // No object, or no control, pushes nothing and returns 0 results.
    return object ? PushObject(L, object) : 0;
}

Core::Object* UserDataOf(const Control& control) { return control.GetUserData(); }
Core::Object* ParentOf(const Control& control) { return control.GetParent(); }

int AddControl(lua_State* L) {
    Control* self = Self<Control>(L);
    Control* child = Script::GetObject<Control>(L, 2);
    // The child must already be held. The SmartPointer gives the parent its own reference.
    if (self && child && child->GetRefCount() > 0) self->AddControl(Core::SmartPointer<Control>(child));
    return 0;
}

// The list ends with a null entry, because Find and ControlTable stop at the first null name.
const Script::Method kControlMethods[] = {
    {"SetPosition", &SetPosition},
    {"SetPositionX", &SetPositionAxis<&Math::Point2D::x>},
    {"SetPositionY", &SetPositionAxis<&Math::Point2D::y>},
    {"GetPosition", &GetPosition},
    {"GetPositionX", &GetPositionAxis<&Math::Point2D::x>},
    {"GetPositionY", &GetPositionAxis<&Math::Point2D::y>},
    {"SetWidth", &SetWidth},
    {"GetWidth", &GetNumberOf<Control, &Control::GetWidth>},
    {"SetHeight", &SetHeight},
    {"GetHeight", &GetNumberOf<Control, &Control::GetHeight>},
    {"SetControlSize", &SetControlSize},
    {"GetControlSize", &GetControlSize},
    {"SetSkin", &SetResourceName<&Control::SetSkin>},
    {"GetSkin", &GetTextOf<Control, &Control::GetSkin>},
    {"SetText", &SetTextOf<Control, &Control::SetText>},
    {"GetText", &GetTextOf<Control, &Control::GetText>},
    {"SetVisible", &SetFlagOf<Control, &Control::SetVisible>},
    {"GetVisible", &GetFlagOf<Control, &Control::GetVisible>},
    {"SetFont", &SetResourceName<&Control::SetFont>},
    {"GetFont", &GetTextOf<Control, &Control::GetFontName>},
    {"SetModulationColor", &SetColorOf<Control, &Control::SetModulationColor>},
    {"GetModulationColor", &GetColorOf<Control, &Control::GetModulationColor>},
    {"SetTextModulationColor", &SetColorOf<Control, &Control::SetTextModulationColor>},
    {"GetTextModulationColor", &GetColorOf<Control, &Control::GetTextModulationColor>},
    {"SetOpacity", &SetNumberOf<Control, &Control::SetOpacity>},
    {"GetOpacity", &GetNumberOf<Control, &Control::GetOpacity>},
    {"SetEnabled", &SetFlagOf<Control, &Control::SetEnabled>},
    {"GetEnabled", &GetFlagOf<Control, &Control::GetEnabled>},
    {"SetName", &SetTextOf<Control, &Control::SetName>},
    {"GetName", &GetTextOf<Control, &Control::GetName>},
    {"SetTabStop", &SetFlagOf<Control, &Control::SetTabStop>},
    {"GetTabStop", &GetFlagOf<Control, &Control::GetTabStop>},
    {"SetTabIndex", &SetTabIndex},
    {"GetTabIndex", &GetNumberOf<Control, &Control::GetTabIndex>},
    {"Destroy", &Destroy},
    {"GetRectangle", &GetRectangleOf<&Control::GetRectangle>},
    {"GetClientRectangle", &GetRectangleOf<&Control::GetClientRectangle>},
    {"GetFocused", &GetFlagOf<Control, &Control::GetFocused>},
    {"SetUserData", &SetUserData},
    {"GetUserData", &GetObjectOf<&UserDataOf>},
    {"AddControl", &AddControl},
    {"GetControl", &GetIndexedOrNamed<Control, &Control::GetControl, &Control::FindControl>},
    {"GetParent", &GetObjectOf<&ParentOf>},
    {"GetControlsCount", &GetNumberOf<Control, &Control::GetControlsCount>},
    {"UpdatePosition", &CallOf<Control, &Control::UpdatePosition>},
    {nullptr, nullptr},
};

const Script::ScriptClassRecord kRecord("Control", kControlMethods);

// Linear search by exact name. A null list or an unknown name gives nullptr.
const Script::Method* Find(const Script::Method* methods, const char* name) {
    for (const Script::Method* m = methods; m && m->name; ++m)
        if (std::strcmp(m->name, name) == 0) return m;
    return nullptr;
}

}  // namespace

// The table is built in three steps. First the head names in order, each taken from own if
// present, else from the control methods. Then own methods not named in head. Then control methods
// named in neither head nor leftOut. For example, a head of six control names with no own methods
// yields those six, then the other 39, 45 in all.
std::vector<Script::Method> ControlTable(std::initializer_list<const char*> head, const Script::Method* own,
                                         std::initializer_list<const char*> leftOut) {
    std::vector<Script::Method> table;
    for (const char* name : head) {
        const Script::Method* method = Find(own, name);
        if (!method) method = Find(kControlMethods, name);
        // In builds without asserts, an unknown head name is simply dropped.
        assert(method && "a control table names a method nobody has");
        if (method) table.push_back(*method);
    }
    const auto named = [](std::initializer_list<const char*> names, const char* name) {
        for (const char* n : names)
            if (std::strcmp(n, name) == 0) return true;
        return false;
    };
    for (const Script::Method* m = own; m && m->name; ++m)
        if (!named(head, m->name)) table.push_back(*m);
    // leftOut filters only the shared control methods; own methods are never left out.
    for (const Script::Method* m = kControlMethods; m->name; ++m)
        if (!named(head, m->name) && !named(leftOut, m->name)) table.push_back(*m);
    // Terminator, so the resulting table can be walked like kControlMethods.
    table.push_back({nullptr, nullptr});
    return table;
}

}  // namespace GUI::ScriptTables
