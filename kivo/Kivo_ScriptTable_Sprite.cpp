// The "Sprite" script table: the game-object entries, then the sprite's own
// (animation playback, frames, flips, the HUD flag, collision display,
// cloning and the script values of network records). Registered under
// "Kivo::Sprite": the engine's sprite node has the same short name.

#include "Kivo_ScriptBinding.h"
#include "Kivo_Sprite.h"
#include "Kivo_Viewport.h"

#include <lua.hpp>

namespace Kivo::ScriptBinding {

namespace {

// Runs a sprite member that takes no arguments and returns nothing to Lua; when argument 1 is not
// a sprite, nothing happens.
template <void (Sprite::*Do)()>
int Call(lua_State* L) {
    if (Sprite* self = Self<Sprite>(L)) (self->*Do)();
    return 0;
}

// The setter is only called when argument 2 reads as a flag, so a wrong argument leaves the
// setting unchanged.
template <void (Sprite::*Set)(bool)>
int SetBool(lua_State* L) {
    Sprite* self = Self<Sprite>(L);
    bool value = false;
    if (self && ReadFlag(L, 2, value)) (self->*Set)(value);
    return 0;
}

// The auto parameter lets one template take any sprite getter whose result PushFlag accepts,
// whatever its exact signature.
template <auto Get>
int GetBool(lua_State* L) {
    Sprite* self = Self<Sprite>(L);
    return self ? PushFlag(L, (self->*Get)()) : 0;
}

// The cast to double lets integer getters and float getters share this one template.
template <auto Get>
int GetNumber(lua_State* L) {
    Sprite* self = Self<Sprite>(L);
    return self ? PushNumber(L, static_cast<double>((self->*Get)())) : 0;
}

// Per-animation queries: the animation index as the argument.
template <std::int32_t (Sprite::*Get)(std::int32_t) const>
int GetOfAnimation(lua_State* L) {
    Sprite* self = Self<Sprite>(L);
    std::int32_t animation = 0;
    // A missing or non-integer index returns no values, so the script sees nil rather than a count
    // for animation 0.
    if (!self || !ReadInt(L, 2, animation)) return 0;
    return PushNumber(L, (self->*Get)(animation));
}

// With no argument or nil, the sprite plays, because play starts true; sprite:Play(false) calls
// Play(false); a non-flag argument does nothing.
int Play(lua_State* L) {
    Sprite* self = Self<Sprite>(L);
    bool play = true;
    if (self && (lua_isnoneornil(L, 2) || ReadFlag(L, 2, play))) self->Play(play);
    return 0;
}

int SetAnimationSpeed(lua_State* L) {
    Sprite* self = Self<Sprite>(L);
    float speed = 0.0f;
    if (self && ReadNumber(L, 2, speed)) self->SetAnimationSpeed(speed);
    return 0;
}

// Index setters: the index, then an optional force flag.
template <void (Sprite::*Set)(std::int32_t, bool)>
int SetIndex(lua_State* L) {
    Sprite* self = Self<Sprite>(L);
    std::int32_t index = 0;
    bool force = false;
    if (!self || !ReadInt(L, 2, index)) return 0;
    // The flag's result is not checked, so a missing third argument still lets the index be set.
    ReadFlag(L, 3, force);
    (self->*Set)(index, force);
    return 0;
}

int SetCurrentAnimationName(lua_State* L) {
    Sprite* self = Self<Sprite>(L);
    bool force = false;
    // lua_type must be a real string; a number is refused here even though lua_tostring would
    // convert it.
    if (!self || lua_type(L, 2) != LUA_TSTRING) return 0;
    ReadFlag(L, 3, force);
    self->SetCurrentAnimationName(lua_tostring(L, 2), force);
    return 0;
}

int GetCurrentAnimationName(lua_State* L) {
    Sprite* self = Self<Sprite>(L);
    if (!self) return 0;
    // Copying the name into a local makes data() and size() come from one string, and
    // lua_pushlstring keeps any zero bytes in it.
    const Core::String name = self->GetCurrentAnimationName();
    lua_pushlstring(L, name.data(), name.size());
    return 1;
}

template <void (Sprite::*Go)(bool)>
int GoTo(lua_State* L) {
    Sprite* self = Self<Sprite>(L);
    bool force = false;
    if (!self) return 0;
    // The force flag is argument 2 here, because these moves take no index.
    ReadFlag(L, 2, force);
    (self->*Go)(force);
    return 0;
}

int GetFrameDelay(lua_State* L) {
    Sprite* self = Self<Sprite>(L);
    std::int32_t animation = 0, frame = 0;
    // Both the animation index and the frame index are required; if either is missing, nothing is
    // returned.
    if (!self || !ReadInt(L, 2, animation) || !ReadInt(L, 3, frame)) return 0;
    return PushNumber(L, self->GetFrameDelay(animation, frame));
}

int IsInViewport(lua_State* L) {
    Sprite* self = Self<Sprite>(L);
    if (!self) return 0;
    // A Viewport object is tried first, then an index. A negative index returns nothing rather
    // than being cast to a huge unsigned value: -1 would become 4294967295.
    if (Viewport* viewport = Script::GetObject<Viewport>(L, 2)) return PushFlag(L, self->IsInViewport(viewport));
    std::int32_t index = 0;
    if (!ReadInt(L, 2, index) || index < 0) return 0;
    return PushFlag(L, self->IsInViewport(static_cast<std::uint32_t>(index)));
}

int SetCollisionActorIndex(lua_State* L) {
    Sprite* self = Self<Sprite>(L);
    std::int32_t index = 0;
    // The index is passed on as read; no range check is made here.
    if (self && ReadInt(L, 2, index)) self->SetCollisionActorIndex(index);
    return 0;
}

template <void (Sprite::*Set)(const Math::Color&)>
int SetColorOf(lua_State* L) {
    Sprite* self = Self<Sprite>(L);
    Math::Color color;
    if (self && ReadColor(L, 2, color)) (self->*Set)(color);
    return 0;
}

template <const Math::Color& (Sprite::*Get)() const>
int GetColorOf(lua_State* L) {
    Sprite* self = Self<Sprite>(L);
    return self ? PushColor(L, (self->*Get)()) : 0;
}

const Script::Method kSpriteMethods[] = {
    {"Clone", &Clone},
    {"SaveNetworkData", &SaveNetworkData},
    {"LoadNetworkData", &LoadNetworkData},
    {"Play", &Play},
    {"Stop", &Call<&Sprite::Stop>},
    {"Pause", &Call<&Sprite::Pause>},
    {"IsPlaying", &GetBool<&Sprite::IsPlaying>},
    {"IsPaused", &GetBool<&Sprite::IsPaused>},
    {"SetLoop", &SetBool<&Sprite::SetLoop>},
    {"GetLoop", &GetBool<&Sprite::GetLoop>},
    {"SetAnimationSpeed", &SetAnimationSpeed},
    {"GetAnimationSpeed", &GetNumber<&Sprite::GetAnimationSpeed>},
    {"SetCurrentAnimationIndex", &SetIndex<&Sprite::SetCurrentAnimationIndex>},
    {"GetCurrentAnimationIndex", &GetNumber<&Sprite::GetCurrentAnimationIndex>},
    {"SetCurrentAnimationName", &SetCurrentAnimationName},
    {"GetCurrentAnimationName", &GetCurrentAnimationName},
    {"SetCurrentFrameIndex", &SetIndex<&Sprite::SetCurrentFrameIndex>},
    {"GetCurrentFrameIndex", &GetNumber<&Sprite::GetCurrentFrameIndex>},
    {"GoToFirstFrame", &GoTo<&Sprite::GoToFirstFrame>},
    {"GoToLastFrame", &GoTo<&Sprite::GoToLastFrame>},
    {"IsEndOfAnimation", &GetBool<&Sprite::IsEndOfAnimation>},
    {"SetFlipHorizontal", &SetBool<&Sprite::SetFlipHorizontal>},
    {"GetFlipHorizontal", &GetBool<&Sprite::GetFlipHorizontal>},
    {"SetFlipVertical", &SetBool<&Sprite::SetFlipVertical>},
    {"GetFlipVertical", &GetBool<&Sprite::GetFlipVertical>},
    {"GetAnimationsCount", &GetNumber<&Sprite::GetAnimationsCount>},
    {"GetFramesCount", &GetOfAnimation<&Sprite::GetFramesCount>},
    {"GetFrameWidth", &GetOfAnimation<&Sprite::GetFrameWidth>},
    {"GetFrameHeight", &GetOfAnimation<&Sprite::GetFrameHeight>},
    {"GetFrameDelay", &GetFrameDelay},
    {"GetCurrentFrameDelay", &GetNumber<&Sprite::GetCurrentFrameDelay>},
    {"SetHUDObject", &SetBool<&Sprite::SetHUDObject>},
    {"IsHUDObject", &GetBool<&Sprite::IsHUDObject>},
    {"IsInViewport", &IsInViewport},
    {"SetCollisionActorIndex", &SetCollisionActorIndex},
    {"GetCollisionActorIndex", &GetNumber<&Sprite::GetCollisionActorIndex>},
    {"SetVisibleCollisionData", &SetBool<&Sprite::SetVisibleCollisionData>},
    {"GetVisibleCollisionData", &GetBool<&Sprite::GetVisibleCollisionData>},
    {"SetVisibleBoundingRectangle", &SetBool<&Sprite::SetVisibleBoundingRectangle>},
    {"GetVisibleBoundingRectangle", &GetBool<&Sprite::GetVisibleBoundingRectangle>},
    {"SetCollisionDataColor", &SetColorOf<&Sprite::SetCollisionDataColor>},
    {"GetCollisionDataColor", &GetColorOf<&Sprite::GetCollisionDataColor>},
    {"SetBoundingRectangleColor", &SetColorOf<&Sprite::SetBoundingRectangleColor>},
    {"GetBoundingRectangleColor", &GetColorOf<&Sprite::GetBoundingRectangleColor>},
    {nullptr, nullptr},
};

// The function-local static joins the game-object entries ahead of the sprite entries once.
// Because that vector is never changed afterwards, the pointer returned stays valid for the rest
// of the program.
const Script::Method* SpriteTable() {
    static const std::vector<Script::Method> table = JoinMethods({kGameObjectMethods, kSpriteMethods});
    return table.data();
}

// SpriteTable runs during this file's static initialisation, so the joined table exists before the
// record stores its pointer.
const Script::ScriptClassRecord kRecord("Kivo::Sprite", SpriteTable());

}  // namespace

}  // namespace Kivo::ScriptBinding
