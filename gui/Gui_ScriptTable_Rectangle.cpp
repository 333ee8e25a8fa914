// The "NRectangle" script table (19 methods). Every rectangle a script holds
// is its own copy (GetRectangle, GetClientRectangle, Intersect): it lives in
// the script's storage and is collected with its userdata, so it outlives
// the control it came from and is never left behind.

#include "Gui_ScriptTables.h"

#include <lua.hpp>

namespace GUI::ScriptTables {

using namespace Script::Binding;

int ScriptRectangle::PushToLua(lua_State* state) { return Core::PushScriptObject(state, this, "NRectangle"); }

int PushRectangle(lua_State* L, const NRectangle& rectangle) {
    return PushOwnedCopy(L, ScriptRectangle(rectangle));
}

namespace {

using Rect = ScriptRectangle;

int Zeroize(lua_State* L) {
    if (Rect* self = Self<Rect>(L)) static_cast<NRectangle&>(*self) = NRectangle();
    return 0;
}

int SetPosition(lua_State* L) {
    Rect* self = Self<Rect>(L);
    Math::Point2D position;
    if (self && ReadPoint(L, 2, position)) self->SetPosition(position);
    return 0;
}

int GetPosition(lua_State* L) {
    Rect* self = Self<Rect>(L);
    return self ? PushPoint(L, self->GetPosition()) : 0;
}

int SetSize(lua_State* L) {
    Rect* self = Self<Rect>(L);
    float width = 0.0f, height = 0.0f;
    if (!self || !ReadSize(L, 2, width, height)) return 0;
    self->width = width;
    self->height = height;
    return 0;
}

int GetSize(lua_State* L) {
    Rect* self = Self<Rect>(L);
    return self ? PushSize(L, self->width, self->height) : 0;
}

// Two numbers after the rectangle.
bool ReadTwo(lua_State* L, float& a, float& b) { return ReadNumber(L, 2, a) && ReadNumber(L, 3, b); }

int IsInside(lua_State* L) {
    Rect* self = Self<Rect>(L);
    float x = 0.0f, y = 0.0f;
    return self && ReadTwo(L, x, y) ? PushFlag(L, self->IsInside(x, y)) : 0;
}

int IsValid(lua_State* L) {
    Rect* self = Self<Rect>(L);
    return self ? PushFlag(L, IsValidRectangle(*self)) : 0;
}

int Translate(lua_State* L) {
    Rect* self = Self<Rect>(L);
    float dx = 0.0f, dy = 0.0f;
    if (!self || !ReadTwo(L, dx, dy)) return 0;
    self->x += dx;
    self->y += dy;
    return 0;
}

// The overlap, also when it is not valid (a negative size when the two do
// not meet).
int Intersect(lua_State* L) {
    Rect* self = Self<Rect>(L);
    Rect* other = Script::GetObject<Rect>(L, 2);
    if (!self || !other) return 0;
    NRectangle overlap;
    IntersectRectangles(overlap, *self, *other);
    return PushRectangle(L, overlap);
}

const Script::Method kMethods[] = {
    {"LuaZeroize", &Zeroize},
    {"SetPosition", &SetPosition},
    {"GetPosition", &GetPosition},
    {"SetSize", &SetSize},
    {"GetSize", &GetSize},
    {"SetLeft", &SetNumberOf<Rect, &NRectangle::SetLeft>},
    {"GetLeft", &GetNumberOf<Rect, &NRectangle::GetLeft>},
    {"SetBottom", &SetNumberOf<Rect, &NRectangle::SetBottom>},
    {"GetBottom", &GetNumberOf<Rect, &NRectangle::GetBottom>},
    {"SetWidth", &SetNumberOf<Rect, &NRectangle::SetWidth>},
    {"GetWidth", &GetNumberOf<Rect, &NRectangle::GetWidth>},
    {"SetHeight", &SetNumberOf<Rect, &NRectangle::SetHeight>},
    {"GetHeight", &GetNumberOf<Rect, &NRectangle::GetHeight>},
    {"GetRight", &GetNumberOf<Rect, &NRectangle::GetRight>},
    {"GetTop", &GetNumberOf<Rect, &NRectangle::GetTop>},
    {"IsInside", &IsInside},
    {"IsValid", &IsValid},
    {"Translate", &Translate},
    {"Intersect", &Intersect},
    {nullptr, nullptr},
};

const Script::ScriptClassRecord kRecord("NRectangle", kMethods);

}  // namespace

}  // namespace GUI::ScriptTables
