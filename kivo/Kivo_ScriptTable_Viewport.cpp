// The "Viewport" script table. Positions and sizes are whole pixels
// (numbers truncated); negative sizes become 0.

#include "Kivo_Camera.h"
#include "Kivo_ScriptBinding.h"
#include "Kivo_Viewport.h"

#include <lua.hpp>

#include <algorithm>

namespace Kivo::ScriptBinding {

namespace {

template <std::int32_t (Viewport::*Get)() const>
int GetInt(lua_State* L) {
    Viewport* self = Self<Viewport>(L);
    return self ? PushNumber(L, (self->*Get)()) : 0;
}

// All four numbers are required, or the viewport stays as it was. Only the sizes are clamped:
// Set(10, -20, -5, 30) becomes Set(10, -20, 0, 30).
int Set(lua_State* L) {
    Viewport* self = Self<Viewport>(L);
    std::int32_t x = 0, y = 0, w = 0, h = 0;
    if (!self || !ReadInt(L, 2, x) || !ReadInt(L, 3, y) || !ReadInt(L, 4, w) || !ReadInt(L, 5, h)) return 0;
    self->Set(x, y, std::max(w, 0), std::max(h, 0));
    return 0;
}

int Get(lua_State* L) {
    Viewport* self = Self<Viewport>(L);
    if (!self) return 0;
    // Makes room for the four values pushed below: x, y, width, then height.
    lua_checkstack(L, 4);
    for (const std::int32_t value : {self->GetX(), self->GetY(), self->GetWidth(), self->GetHeight()})
        lua_pushnumber(L, value);
    return 4;
}

template <void (Viewport::*SetSize)(std::int32_t)>
int SetSizeOf(lua_State* L) {
    Viewport* self = Self<Viewport>(L);
    std::int32_t value = 0;
    // Negative sizes become 0, so SetWidth(-8) gives a width of 0.
    if (self && ReadInt(L, 2, value)) (self->*SetSize)(std::max(value, 0));
    return 0;
}

int SetPosition(lua_State* L) {
    Viewport* self = Self<Viewport>(L);
    Math::Point2D point;
    // NaN fails both comparisons and is refused. The ±2e9 bound keeps the cast inside int32, whose
    // limit is about 2.147e9. Fractions are truncated toward zero: (3.7, -2.9) becomes (3, -2).
    if (!self || !ReadPoint(L, 2, point) || !(point.x > -2.0e9f && point.x < 2.0e9f) ||
        !(point.y > -2.0e9f && point.y < 2.0e9f))
        return 0;
    self->SetPosition(static_cast<std::int32_t>(point.x), static_cast<std::int32_t>(point.y));
    return 0;
}

int SetPositionX(lua_State* L) {
    Viewport* self = Self<Viewport>(L);
    std::int32_t x = 0;
    // Keeps the current Y, so only X moves; SetPositionY mirrors this for X.
    if (self && ReadInt(L, 2, x)) self->SetPosition(x, self->GetY());
    return 0;
}

int SetPositionY(lua_State* L) {
    Viewport* self = Self<Viewport>(L);
    std::int32_t y = 0;
    if (self && ReadInt(L, 2, y)) self->SetPosition(self->GetX(), y);
    return 0;
}

int GetPosition(lua_State* L) {
    Viewport* self = Self<Viewport>(L);
    return self ? PushPoint(L, Math::Point2D(static_cast<float>(self->GetX()), static_cast<float>(self->GetY()))) : 0;
}

int SetClearColor(lua_State* L) {
    Viewport* self = Self<Viewport>(L);
    Math::Color color;
    if (self && ReadColor(L, 2, color)) self->SetClearColor(color);
    return 0;
}

int GetClearColor(lua_State* L) {
    Viewport* self = Self<Viewport>(L);
    return self ? PushColor(L, self->GetClearColor()) : 0;
}

int SetCamera(lua_State* L) {
    Viewport* self = Self<Viewport>(L);
    Camera* camera = Script::GetObject<Camera>(L, 2);
    // A missing or non-camera argument leaves the current camera, so this call cannot clear it.
    if (self && camera) self->SetCamera(camera);
    return 0;
}

int GetCamera(lua_State* L) {
    Viewport* self = Self<Viewport>(L);
    // With no camera set, nothing is returned and the script gets nil.
    return self && self->GetCamera() ? PushObject(L, self->GetCamera()) : 0;
}

int SetName(lua_State* L) {
    Viewport* self = Self<Viewport>(L);
    if (self && lua_type(L, 2) == LUA_TSTRING) self->SetName(lua_tostring(L, 2));
    return 0;
}

int GetName(lua_State* L) {
    Viewport* self = Self<Viewport>(L);
    if (!self) return 0;
    lua_pushlstring(L, self->GetName().data(), self->GetName().size());
    return 1;
}

int GetBackground(lua_State* L) {
    Viewport* self = Self<Viewport>(L);
    if (!self) return 0;
    // The background is read-only from scripts; the table has no setter for it.
    lua_pushlstring(L, self->GetBackground().data(), self->GetBackground().size());
    return 1;
}

const Script::Method kMethods[] = {
    {"GetWidth", &GetInt<&Viewport::GetWidth>},
    {"GetHeight", &GetInt<&Viewport::GetHeight>},
    {"Set", &Set},
    {"Get", &Get},
    {"SetWidth", &SetSizeOf<&Viewport::SetWidth>},
    {"SetHeight", &SetSizeOf<&Viewport::SetHeight>},
    {"SetPosition", &SetPosition},
    {"SetPositionX", &SetPositionX},
    {"SetPositionY", &SetPositionY},
    {"GetPosition", &GetPosition},
    {"GetPositionX", &GetInt<&Viewport::GetX>},
    {"GetPositionY", &GetInt<&Viewport::GetY>},
    {"SetClearColor", &SetClearColor},
    {"GetClearColor", &GetClearColor},
    {"SetCamera", &SetCamera},
    {"GetCamera", &GetCamera},
    {"SetName", &SetName},
    {"GetName", &GetName},
    {"GetBackground", &GetBackground},
    {nullptr, nullptr},
};

const Script::ScriptClassRecord kRecord("Viewport", kMethods);

}  // namespace

}  // namespace Kivo::ScriptBinding
