// The "Viewport" script table. Positions and sizes are whole pixels
// (numbers truncated); negative sizes become 0.

#include "Kivo_Camera.h"
#include "Kivo_Game.h"
#include "Kivo_Level.h"
#include "Kivo_ScriptBinding.h"
#include "Kivo_Viewport.h"

#include <lua.hpp>

#include <algorithm>

namespace Kivo::ScriptBinding {

namespace {

// All four arguments are required: if any one is missing, the viewport is left unchanged. Only the
// sizes are clamped, so Set(10, 20, -5, 30) becomes Set(10, 20, 0, 30), while negative positions
// pass through.
int Set(lua_State* L) {
    Viewport* self = Self<Viewport>(L);
    std::int32_t x = 0, y = 0, w = 0, h = 0;
    if (!self || !ReadInt(L, 2, x) || !ReadInt(L, 3, y) || !ReadInt(L, 4, w) || !ReadInt(L, 5, h)) return 0;
    self->Set(x, y, std::max(w, 0), std::max(h, 0));
    return 0;
}

// The four values are pushed as x, y, width, height. lua_checkstack makes room for them first.
int Get(lua_State* L) {
    Viewport* self = Self<Viewport>(L);
    if (!self) return 0;
    lua_checkstack(L, 4);
    for (const std::int32_t value : {self->GetX(), self->GetY(), self->GetWidth(), self->GetHeight()})
        lua_pushnumber(L, value);
    return 4;
}

// Width and height setters share this template. A negative value is stored as 0, for example
// SetWidth(-3) sets 0.
template <void (Viewport::*SetSize)(std::int32_t)>
int SetSizeOf(lua_State* L) {
    Viewport* self = Self<Viewport>(L);
    std::int32_t value = 0;
    if (self && ReadInt(L, 2, value)) (self->*SetSize)(std::max(value, 0));
    return 0;
}

// The ±2e9 bound keeps both coordinates inside the int32 range before the cast. NaN fails every
// comparison and is refused. The cast truncates toward zero, so 3.7 becomes 3 and -3.7 becomes -3.
int SetPosition(lua_State* L) {
    Viewport* self = Self<Viewport>(L);
    Math::Point2D point;
    if (!self || !ReadPoint(L, 2, point) || !(point.x > -2.0e9f && point.x < 2.0e9f) ||
        !(point.y > -2.0e9f && point.y < 2.0e9f))
        return 0;
    self->SetPosition(static_cast<std::int32_t>(point.x), static_cast<std::int32_t>(point.y));
    return 0;
}

// The current y is read back so that only x changes.
int SetPositionX(lua_State* L) {
    Viewport* self = Self<Viewport>(L);
    std::int32_t x = 0;
    if (self && ReadInt(L, 2, x)) self->SetPosition(x, self->GetY());
    return 0;
}

// The current x is read back so that only y changes.
int SetPositionY(lua_State* L) {
    Viewport* self = Self<Viewport>(L);
    std::int32_t y = 0;
    if (self && ReadInt(L, 2, y)) self->SetPosition(self->GetX(), y);
    return 0;
}

// Integer pixel positions are widened to floats for the point.
int GetPosition(lua_State* L) {
    Viewport* self = Self<Viewport>(L);
    return self ? PushPoint(L, Math::Point2D(static_cast<float>(self->GetX()), static_cast<float>(self->GetY()))) : 0;
}

// Nil or a non-camera argument is ignored, so a script cannot clear the camera through this call.
int SetCamera(lua_State* L) {
    Viewport* self = Self<Viewport>(L);
    Camera* camera = Script::GetObject<Camera>(L, 2);
    if (self && camera) self->SetCamera(camera);
    return 0;
}

// When there is no camera, nothing is pushed.
int GetCamera(lua_State* L) {
    Viewport* self = Self<Viewport>(L);
    return self && self->GetCamera() ? PushObject(L, self->GetCamera()) : 0;
}

// A file name in the backgrounds folder of the game's current level; only a
// plain name is taken, and an empty one clears the background.
int SetBackground(lua_State* L) {
    // Without a game or a current level, an empty level name is passed along with the file name.
    Viewport* self = Self<Viewport>(L);
    Core::String fileName;
    if (!self || !ReadText(L, 2, fileName)) return 0;
    const Game* game = Game::GetGame();
    const Level* level = game ? game->GetCurrentLevel() : nullptr;
    self->SetBackgroundFile(level ? level->GetName() : Core::String(), fileName);
    return 0;
}

// Positions and sizes pass through the wrappers above. GetPositionX and GetPositionY return the
// stored integers directly.
const Script::Method kMethods[] = {
    {"GetWidth", &GetNumberOf<Viewport, &Viewport::GetWidth>},
    {"GetHeight", &GetNumberOf<Viewport, &Viewport::GetHeight>},
    {"Set", &Set},
    {"Get", &Get},
    {"SetWidth", &SetSizeOf<&Viewport::SetWidth>},
    {"SetHeight", &SetSizeOf<&Viewport::SetHeight>},
    {"SetPosition", &SetPosition},
    {"SetPositionX", &SetPositionX},
    {"SetPositionY", &SetPositionY},
    {"GetPosition", &GetPosition},
    {"GetPositionX", &GetNumberOf<Viewport, &Viewport::GetX>},
    {"GetPositionY", &GetNumberOf<Viewport, &Viewport::GetY>},
    {"SetClearColor", &SetColorOf<Viewport, &Viewport::SetClearColor>},
    {"GetClearColor", &GetColorOf<Viewport, &Viewport::GetClearColor>},
    {"SetCamera", &SetCamera},
    {"GetCamera", &GetCamera},
    {"SetName", &SetTextOf<Viewport, &Viewport::SetName>},
    {"GetName", &GetTextOf<Viewport, &Viewport::GetName>},
    {"SetBackground", &SetBackground},
    {"GetBackground", &GetTextOf<Viewport, &Viewport::GetBackground>},
    {nullptr, nullptr},
};

// Registered under the plain name "Viewport", the name the sprite and particle-system tables'
// IsInViewport look up.
const Script::ScriptClassRecord kRecord("Viewport", kMethods);

}  // namespace

}  // namespace Kivo::ScriptBinding
