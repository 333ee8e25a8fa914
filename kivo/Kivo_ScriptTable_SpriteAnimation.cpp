// The "SpriteAnimation" script table of the framework's animations,
// registered under "Kivo::SpriteAnimation" (the engine's animation has the
// same short name).

#include "Kivo_ScriptBinding.h"
#include "Kivo_SpriteAnimation.h"

#include <lua.hpp>

namespace Kivo {

int SpriteAnimation::PushToLua(lua_State* state) {
    // The type name pushed here must match the one the record below registers; otherwise script
    // calls on an animation would not find this table.
    return Core::PushScriptObject(state, this, "Kivo::SpriteAnimation");
}

}  // namespace Kivo

namespace Kivo::ScriptBinding {

namespace {

using Animation = SpriteAnimation;

int SetName(lua_State* L) {
    Animation* self = Self<Animation>(L);
    // Only a Lua string renames the animation; a number or nil leaves the name as it was.
    if (self && lua_type(L, 2) == LUA_TSTRING) self->SetName(lua_tostring(L, 2));
    return 0;
}

int GetName(lua_State* L) {
    Animation* self = Self<Animation>(L);
    if (!self) return 0;
    // lua_pushlstring is given the length, so names containing zero bytes come through whole.
    lua_pushlstring(L, self->GetName().data(), self->GetName().size());
    return 1;
}

template <std::int32_t (Animation::*Get)() const>
int GetNumber(lua_State* L) {
    Animation* self = Self<Animation>(L);
    return self ? PushNumber(L, (self->*Get)()) : 0;
}

template <void (Animation::*Set)(std::int32_t)>
int SetNumber(lua_State* L) {
    Animation* self = Self<Animation>(L);
    std::int32_t value = 0;
    if (self && ReadInt(L, 2, value)) (self->*Set)(value);
    return 0;
}

int GetFrameDelay(lua_State* L) {
    Animation* self = Self<Animation>(L);
    std::int32_t frame = 0;
    // The frame index is argument 2; an unreadable index returns nothing.
    if (!self || !ReadInt(L, 2, frame)) return 0;
    return PushNumber(L, self->GetFrameDelay(frame));
}

const Script::Method kMethods[] = {
    {"SetName", &SetName},
    {"GetName", &GetName},
    {"GetFrameWidth", &GetNumber<&Animation::GetFrameWidth>},
    {"GetFrameHeight", &GetNumber<&Animation::GetFrameHeight>},
    {"GetFramesCount", &GetNumber<&Animation::GetFramesCount>},
    {"GetFrameDelay", &GetFrameDelay},
    {"SetLoopStartingFrame", &SetNumber<&Animation::SetLoopStartingFrame>},
    {"GetLoopStartingFrame", &GetNumber<&Animation::GetLoopStartingFrame>},
    {"SetLoopEndingFrame", &SetNumber<&Animation::SetLoopEndingFrame>},
    {"GetLoopEndingFrame", &GetNumber<&Animation::GetLoopEndingFrame>},
    {nullptr, nullptr},
};

// No game-object entries are joined in, so scripts see only these ten methods.
const Script::ScriptClassRecord kRecord("Kivo::SpriteAnimation", kMethods);

}  // namespace

}  // namespace Kivo::ScriptBinding
