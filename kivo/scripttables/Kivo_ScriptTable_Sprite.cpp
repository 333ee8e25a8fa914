// The "Sprite" script table: the game-object entries, then the sprite's own
// (animation playback, frames, flips, the HUD flag, collision display,
// cloning and the script values of network records). Registered under
// "Kivo::Sprite": the engine's sprite node has the same short name.

#include "Kivo_ScriptBinding.h"
#include "Kivo_Sprite.h"
#include "Kivo_Viewport.h"

#include <lua.hpp>

#include <algorithm>
#include <cstring>

namespace Kivo::ScriptBinding {

namespace {

// Per-animation queries: the animation index as the argument.
template <std::int32_t (Sprite::*Get)(std::int32_t) const>
int GetOfAnimation(lua_State* L) {
    // A null self or a non-integer animation index pushes nothing, so the script gets no result.
    // The index goes to the sprite's getter unchecked, and the getter's value is pushed as a
    // number.
    Sprite* self = Self<Sprite>(L);
    std::int32_t animation = 0;
    if (!self || !ReadInt(L, 2, animation)) return 0;
    return PushNumber(L, (self->*Get)(animation));
}

// The flag defaults to true. So sprite:Play() and sprite:Play(nil) call Play(true), and
// sprite:Play(false) calls Play(false). A second argument that ReadFlag refuses stops the call
// entirely.
int Play(lua_State* L) {
    Sprite* self = Self<Sprite>(L);
    bool play = true;
    if (self && (lua_isnoneornil(L, 2) || ReadFlag(L, 2, play))) self->Play(play);
    return 0;
}

// Index setters: the index, then an optional force flag.
template <void (Sprite::*Set)(std::int32_t, bool)>
int SetIndex(lua_State* L) {
    // Only the index is required. ReadFlag's result is ignored, so a missing or unreadable third
    // argument still lets the setter run; force starts out false.
    Sprite* self = Self<Sprite>(L);
    std::int32_t index = 0;
    bool force = false;
    if (!self || !ReadInt(L, 2, index)) return 0;
    ReadFlag(L, 3, force);
    (self->*Set)(index, force);
    return 0;
}

// The strict string check refuses numbers, which lua_tostring would otherwise convert in place.
// The pointer lua_tostring returns stays valid only while argument 2 is on the stack, which holds
// for this call.
int SetCurrentAnimationName(lua_State* L) {
    Sprite* self = Self<Sprite>(L);
    bool force = false;
    if (!self || lua_type(L, 2) != LUA_TSTRING) return 0;
    ReadFlag(L, 3, force);
    self->SetCurrentAnimationName(lua_tostring(L, 2), force);
    return 0;
}

// The only argument is the optional force flag. Force starts out false and ReadFlag's result is
// not checked, so sprite:GoToFirstFrame() always reaches the sprite.
template <void (Sprite::*Go)(bool)>
int GoTo(lua_State* L) {
    Sprite* self = Self<Sprite>(L);
    bool force = false;
    if (!self) return 0;
    ReadFlag(L, 2, force);
    (self->*Go)(force);
    return 0;
}

// Both the animation index and the frame index are required. If either is missing or not an
// integer, nothing is pushed.
int GetFrameDelay(lua_State* L) {
    Sprite* self = Self<Sprite>(L);
    std::int32_t animation = 0, frame = 0;
    if (!self || !ReadInt(L, 2, animation) || !ReadInt(L, 3, frame)) return 0;
    return PushNumber(L, self->GetFrameDelay(animation, frame));
}

// A Viewport object is tried first, then an integer index. Negative indices are refused before the
// unsigned cast, which would otherwise turn -1 into 4294967295.
int IsInViewport(lua_State* L) {
    Sprite* self = Self<Sprite>(L);
    if (!self) return 0;
    if (Viewport* viewport = Script::GetObject<Viewport>(L, 2)) return PushFlag(L, self->IsInViewport(viewport));
    std::int32_t index = 0;
    if (!ReadInt(L, 2, index) || index < 0) return 0;
    return PushFlag(L, self->IsInViewport(static_cast<std::uint32_t>(index)));
}

// Any integer the script gives, negative ones included, is passed to the sprite. A missing
// argument does nothing.
int SetCollisionActorIndex(lua_State* L) {
    Sprite* self = Self<Sprite>(L);
    std::int32_t index = 0;
    if (self && ReadInt(L, 2, index)) self->SetCollisionActorIndex(index);
    return 0;
}

// The sprite's own entries, after the game-object entries and before "Clone".
const Script::Method kSpriteMethods[] = {
    {"SaveNetworkData", &SaveNetworkData},
    {"LoadNetworkData", &LoadNetworkData},
    {"SetFlipHorizontal", &SetFlagOf<Sprite, &Sprite::SetFlipHorizontal>},
    {"GetFlipHorizontal", &GetFlagOf<Sprite, &Sprite::GetFlipHorizontal>},
    {"SetFlipVertical", &SetFlagOf<Sprite, &Sprite::SetFlipVertical>},
    {"GetFlipVertical", &GetFlagOf<Sprite, &Sprite::GetFlipVertical>},
    {"GetCurrentFrameDelay", &GetNumberOf<Sprite, &Sprite::GetCurrentFrameDelay>},
    {"GetFrameDelay", &GetFrameDelay},
    {"GetFramesCount", &GetOfAnimation<&Sprite::GetFramesCount>},
    {"GetFrameWidth", &GetOfAnimation<&Sprite::GetFrameWidth>},
    {"GetFrameHeight", &GetOfAnimation<&Sprite::GetFrameHeight>},
    {"SetCurrentFrameIndex", &SetIndex<&Sprite::SetCurrentFrameIndex>},
    {"GetCurrentFrameIndex", &GetNumberOf<Sprite, &Sprite::GetCurrentFrameIndex>},
    {"IsEndOfAnimation", &GetFlagOf<Sprite, &Sprite::IsEndOfAnimation>},
    {"SetLoop", &SetFlagOf<Sprite, &Sprite::SetLoop>},
    {"GetLoop", &GetFlagOf<Sprite, &Sprite::GetLoop>},
    {"GoToFirstFrame", &GoTo<&Sprite::GoToFirstFrame>},
    {"GoToLastFrame", &GoTo<&Sprite::GoToLastFrame>},
    {"SetAnimationSpeed", &SetNumberOf<Sprite, &Sprite::SetAnimationSpeed>},
    {"GetAnimationSpeed", &GetNumberOf<Sprite, &Sprite::GetAnimationSpeed>},
    {"Play", &Play},
    {"Stop", &CallOf<Sprite, &Sprite::Stop>},
    {"IsPlaying", &GetFlagOf<Sprite, &Sprite::IsPlaying>},
    {"Pause", &CallOf<Sprite, &Sprite::Pause>},
    {"IsPaused", &GetFlagOf<Sprite, &Sprite::IsPaused>},
    {"GetAnimationsCount", &GetNumberOf<Sprite, &Sprite::GetAnimationsCount>},
    {"SetCurrentAnimationIndex", &SetIndex<&Sprite::SetCurrentAnimationIndex>},
    {"GetCurrentAnimationIndex", &GetNumberOf<Sprite, &Sprite::GetCurrentAnimationIndex>},
    {"SetCurrentAnimationName", &SetCurrentAnimationName},
    {"GetCurrentAnimationName", &GetTextOf<Sprite, &Sprite::GetCurrentAnimationName>},
    {"IsInViewport", &IsInViewport},
    {"SetHUDObject", &SetFlagOf<Sprite, &Sprite::SetHUDObject>},
    {"IsHUDObject", &GetFlagOf<Sprite, &Sprite::IsHUDObject>},
    {"SetCollisionActorIndex", &SetCollisionActorIndex},
    {"SetVisibleCollisionData", &SetFlagOf<Sprite, &Sprite::SetVisibleCollisionData>},
    {"GetVisibleCollisionData", &GetFlagOf<Sprite, &Sprite::GetVisibleCollisionData>},
    {"SetCollisionDataColor", &SetColorOf<Sprite, &Sprite::SetCollisionDataColor>},
    {"GetCollisionDataColor", &GetColorOf<Sprite, &Sprite::GetCollisionDataColor>},
    {"SetVisibleBoundingRectangle", &SetFlagOf<Sprite, &Sprite::SetVisibleBoundingRectangle>},
    {"GetVisibleBoundingRectangle", &GetFlagOf<Sprite, &Sprite::GetVisibleBoundingRectangle>},
    {"SetBoundingRectangleColor", &SetColorOf<Sprite, &Sprite::SetBoundingRectangleColor>},
    {"GetBoundingRectangleColor", &GetColorOf<Sprite, &Sprite::GetBoundingRectangleColor>},
    {"Clone", &Clone},
    {nullptr, nullptr},
};

// The game-object entries without "ChangeNetworkOwner" and with
// "AddManagedObject" behind "RunScript", then the sprite's own.
const Script::Method* SpriteTable() {
    // The function-local static is built once, on the first call, and never changed afterwards.
    // The pointer returned below therefore stays valid for the rest of the program.
    static const std::vector<Script::Method> table = [] {
        // The game-object entries come first and the sprite's own follow, all in one vector, so
        // the edits below act on the joined list.
        std::vector<Script::Method> methods = JoinMethods({kGameObjectMethods, kSpriteMethods});
        // The name is checked before strcmp because null-named entries, such as terminators, would
        // make strcmp read through a null pointer. Only the first "ChangeNetworkOwner" found is
        // removed.
        const auto left = std::find_if(methods.begin(), methods.end(), [](const Script::Method& m) {
            return m.name && std::strcmp(m.name, "ChangeNetworkOwner") == 0;
        });
        // When the entry is absent, nothing is erased and the table keeps every joined entry.
        if (left != methods.end()) methods.erase(left);
        MoveMethodBehind(methods, "AddManagedObject", "RunScript");
        return methods;
    }();
    return table.data();
}

// kRecord is built during static initialisation, which calls SpriteTable at that point. Scripts
// see the table under the qualified name only.
const Script::ScriptClassRecord kRecord("Kivo::Sprite", SpriteTable());

}  // namespace

}  // namespace Kivo::ScriptBinding
