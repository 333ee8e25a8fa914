// The "SpriteAnimation" script table of the framework's animations,
// registered under "Kivo::SpriteAnimation" (the engine's animation has the
// same short name).

#include "Kivo_ScriptBinding.h"
#include "Kivo_SpriteAnimation.h"

#include <lua.hpp>

namespace Kivo {

// This name must match the one registered for this file's table, or pushed animations would not
// get these methods.
int SpriteAnimation::PushToLua(lua_State* state) {
    return Core::PushScriptObject(state, this, "Kivo::SpriteAnimation");
}

}  // namespace Kivo

namespace Kivo::ScriptBinding {

namespace {

using Animation = SpriteAnimation;

// Integer setters share this template. A missing or non-integer argument leaves the animation
// unchanged.
template <void (Animation::*Set)(std::int32_t)>
int SetNumber(lua_State* L) {
    Animation* self = Self<Animation>(L);
    std::int32_t value = 0;
    if (self && ReadInt(L, 2, value)) (self->*Set)(value);
    return 0;
}

// Unlike the sprite's GetFrameDelay, this one takes only a frame index, because the animation is
// self.
int GetFrameDelay(lua_State* L) {
    Animation* self = Self<Animation>(L);
    std::int32_t frame = 0;
    if (!self || !ReadInt(L, 2, frame)) return 0;
    return PushNumber(L, self->GetFrameDelay(frame));
}

// The table ends with a null entry, which marks its end for the registration.
const Script::Method kMethods[] = {
    // Listed twice, as scripts written against the table's positions expect.
    {"SetName", &SetTextOf<Animation, &Animation::SetName>},
    {"SetName", &SetTextOf<Animation, &Animation::SetName>},
    {"GetName", &GetTextOf<Animation, &Animation::GetName>},
    {"GetFrameWidth", &GetNumberOf<Animation, &Animation::GetFrameWidth>},
    {"GetFrameHeight", &GetNumberOf<Animation, &Animation::GetFrameHeight>},
    {"GetFramesCount", &GetNumberOf<Animation, &Animation::GetFramesCount>},
    {"GetFrameDelay", &GetFrameDelay},
    {"SetLoopStartingFrame", &SetNumber<&Animation::SetLoopStartingFrame>},
    {"GetLoopStartingFrame", &GetNumberOf<Animation, &Animation::GetLoopStartingFrame>},
    {"SetLoopEndingFrame", &SetNumber<&Animation::SetLoopEndingFrame>},
    {"GetLoopEndingFrame", &GetNumberOf<Animation, &Animation::GetLoopEndingFrame>},
    {nullptr, nullptr},
};

// The qualified name keeps this table apart from the engine animation's table of the same short
// name.
const Script::ScriptClassRecord kRecord("Kivo::SpriteAnimation", kMethods);

}  // namespace

}  // namespace Kivo::ScriptBinding
