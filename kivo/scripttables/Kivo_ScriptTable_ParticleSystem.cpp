// The "ParticleSystem" script table: the game-object entries of the classes
// that carry network data (with "AddManagedObject" behind the tile-map
// queries and "SaveNetworkData" and "LoadNetworkData" behind "RunScript"),
// then the particle system's own: drawing (blend factors, HUD, local
// coordinates, viewports), the emitter, the simulation's ranges, Reset,
// Clone and WarmUp.

#include "Kivo_ParticleEmitter.h"
#include "Kivo_ParticleSystem.h"
#include "Kivo_ScriptBinding.h"
#include "Kivo_Viewport.h"
#include "Renderer_Enumerations.h"

#include <lua.hpp>

#include <algorithm>
#include <cstdint>
#include <type_traits>

namespace Kivo::ScriptBinding {

namespace {

using Params = ParticleParameters;

// The blend factors the renderer draws with: every factor as the source;
// "source alpha saturate" is a source factor only.
bool IsBlendFactor(std::int32_t factor, bool destination) {
    const std::int32_t last = destination ? Renderer::kBlendOneMinusDestinationAlpha : Renderer::kBlendSourceAlphaSaturate;
    return factor >= Renderer::kBlendZero && factor <= last;
}

template <void (ParticleSystemBase::*Set)(std::int32_t), bool Destination>
int SetBlendFactor(lua_State* L) {
    ParticleSystem* self = Self<ParticleSystem>(L);
    std::int32_t factor = 0;
    if (self && ReadInt(L, 2, factor) && IsBlendFactor(factor, Destination)) (self->*Set)(factor);
    return 0;
}

int IsInViewport(lua_State* L) {
    ParticleSystem* self = Self<ParticleSystem>(L);
    if (!self) return 0;
    if (Viewport* viewport = Script::GetObject<Viewport>(L, 2)) return PushFlag(L, self->IsInViewport(viewport));
    std::int32_t index = 0;
    if (!ReadInt(L, 2, index) || index < 0) return 0;
    return PushFlag(L, self->IsInViewport(static_cast<std::uint32_t>(index)));
}

int SetEmitter(lua_State* L) {
    ParticleSystem* self = Self<ParticleSystem>(L);
    ParticleEmitter* emitter = Script::GetObject<ParticleEmitter>(L, 2);
    // The system takes a counted reference: only emitters the engine holds
    // by counted references already.
    if (self && emitter && emitter->GetRefCount() > 0) self->SetEmitter(emitter);
    return 0;
}

int GetEmitter(lua_State* L) {
    ParticleSystem* self = Self<ParticleSystem>(L);
    ParticleEmitter* emitter = self ? self->GetEmitter() : nullptr;
    return emitter ? PushObject(L, emitter) : 0;
}

int SetGravity(lua_State* L) {
    ParticleSystem* self = Self<ParticleSystem>(L);
    Math::Vector2D gravity;
    if (self && ReadVector(L, 2, gravity)) self->SetGravity(gravity);
    return 0;
}

int GetGravity(lua_State* L) {
    ParticleSystem* self = Self<ParticleSystem>(L);
    return self ? PushVector(L, self->GetGravity()) : 0;
}

// Ranges: two values in and out, each a number (minimum, maximum), a colour
// table or a vector table.
bool ReadValue(lua_State* L, int index, float& value) { return ReadNumber(L, index, value); }
bool ReadValue(lua_State* L, int index, Math::Color& value) { return ReadColor(L, index, value); }
bool ReadValue(lua_State* L, int index, Math::Vector2D& value) { return ReadVector(L, index, value, false); }
int PushValue(lua_State* L, float value) { return PushNumber(L, value); }
int PushValue(lua_State* L, const Math::Color& value) { return PushColor(L, value); }
int PushValue(lua_State* L, const Math::Vector2D& value) { return PushVector(L, value); }

template <typename Setter>
struct RangeOf;
template <typename T>
struct RangeOf<void (ParticleSystem::*)(T, T)> {
    using Value = std::remove_cv_t<std::remove_reference_t<T>>;
};

template <auto Set>
int SetRange(lua_State* L) {
    ParticleSystem* self = Self<ParticleSystem>(L);
    typename RangeOf<decltype(Set)>::Value a{}, b{};
    if (self && ReadValue(L, 2, a) && ReadValue(L, 3, b)) (self->*Set)(a, b);
    return 0;
}

template <auto A, auto B>
int GetRange(lua_State* L) {
    ParticleSystem* self = Self<ParticleSystem>(L);
    if (!self) return 0;
    PushValue(L, self->GetParameters().*A);
    return 1 + PushValue(L, self->GetParameters().*B);
}

int SetParticleDirection(lua_State* L) {
    ParticleSystem* self = Self<ParticleSystem>(L);
    std::int32_t mode = 0;
    if (self && ReadInt(L, 2, mode)) self->SetParticleDirection(mode);
    return 0;
}

int GetParticleDirection(lua_State* L) {
    ParticleSystem* self = Self<ParticleSystem>(L);
    return self ? PushNumber(L, self->GetParameters().directionMode) : 0;
}

// The longest warm-up a script gets (in seconds): every particle the content
// uses has lived and died many times over by then, and a script's
// WarmUp(1e30) finishes instead of holding the game.
constexpr float kLongestWarmUp = 60.0f;

int WarmUp(lua_State* L) {
    // A warm-up started while one runs (from a script's "Update" that the
    // warm-up calls) is not made: it would start over without end.
    static bool warming = false;
    ParticleSystem* self = Self<ParticleSystem>(L);
    float seconds = 0.0f;
    if (!self || warming || !ReadNumber(L, 2, seconds) || !(seconds > 0.0f)) return 0;
    // A script may let go of the system meanwhile (a layer removing it).
    const Core::SmartPointer<ParticleSystem> hold(self->GetRefCount() > 0 ? self : nullptr);
    warming = true;
    self->WarmUp(std::min(seconds, kLongestWarmUp));
    warming = false;
    return 0;
}

const Script::Method kParticleSystemMethods[] = {
    {"SetSrcBlendFactor", &SetBlendFactor<&ParticleSystemBase::SetSrcBlendFactor, false>},
    {"GetSrcBlendFactor", &GetNumberOf<ParticleSystem, &ParticleSystem::GetSrcBlendFactor>},
    {"SetDstBlendFactor", &SetBlendFactor<&ParticleSystemBase::SetDstBlendFactor, true>},
    {"GetDstBlendFactor", &GetNumberOf<ParticleSystem, &ParticleSystem::GetDstBlendFactor>},
    {"IsInViewport", &IsInViewport},
    {"SetHUDObject", &SetFlagOf<ParticleSystem, &ParticleSystem::SetHUDObject>},
    {"IsHUDObject", &GetFlagOf<ParticleSystem, &ParticleSystem::IsHUDObject>},
    {"SetUseLocalCoordinates", &SetFlagOf<ParticleSystem, &ParticleSystem::SetUseLocalCoordinates>},
    {"GetUseLocalCoordinates", &GetFlagOf<ParticleSystem, &ParticleSystem::GetUseLocalCoordinates>},
    {"SetEmitter", &SetEmitter},
    {"GetEmitter", &GetEmitter},
    {"SetGravity", &SetGravity},
    {"GetGravity", &GetGravity},
    {"SetEmissionRate", &SetRange<&ParticleSystem::SetEmissionRate>},
    {"GetEmissionRate", &GetRange<&Params::rateMin, &Params::rateMax>},
    {"SetRecycleParticles", &SetFlagOf<ParticleSystem, &ParticleSystem::SetRecycleParticles>},
    {"GetRecycleParticles", &GetFlagOf<ParticleSystem, &ParticleSystem::GetRecycleParticles>},
    {"SetDestroyIfNotRecycling", &SetFlagOf<ParticleSystem, &ParticleSystem::SetDestroyIfNotRecycling>},
    {"GetDestroyIfNotRecycling", &GetFlagOf<ParticleSystem, &ParticleSystem::GetDestroyIfNotRecycling>},
    {"SetParticleStartingColor", &SetRange<&ParticleSystem::SetParticleStartingColor>},
    {"GetParticleStartingColor", &GetRange<&Params::startingColorA, &Params::startingColorB>},
    {"SetParticleEndingColor", &SetRange<&ParticleSystem::SetParticleEndingColor>},
    {"GetParticleEndingColor", &GetRange<&Params::endingColorA, &Params::endingColorB>},
    {"SetParticleLifeTime", &SetRange<&ParticleSystem::SetParticleLifeTime>},
    {"GetParticleLifeTime", &GetRange<&Params::lifeMin, &Params::lifeMax>},
    {"SetParticleRotationSpeed", &SetRange<&ParticleSystem::SetParticleRotationSpeed>},
    {"GetParticleRotationSpeed", &GetRange<&Params::rotationMin, &Params::rotationMax>},
    {"SetParticleSpeed", &SetRange<&ParticleSystem::SetParticleSpeed>},
    {"GetParticleSpeed", &GetRange<&Params::speedMin, &Params::speedMax>},
    {"SetParticleStartingScale", &SetRange<&ParticleSystem::SetParticleStartingScale>},
    {"GetParticleStartingScale", &GetRange<&Params::startingScaleA, &Params::startingScaleB>},
    {"SetParticleEndingScale", &SetRange<&ParticleSystem::SetParticleEndingScale>},
    {"GetParticleEndingScale", &GetRange<&Params::endingScaleA, &Params::endingScaleB>},
    {"SetParticleDirection", &SetParticleDirection},
    {"GetParticleDirection", &GetParticleDirection},
    {"Reset", &CallOf<ParticleSystem, &ParticleSystem::Reset>},
    {"Clone", &Clone},
    {"WarmUp", &WarmUp},
    {nullptr, nullptr},
};

const Script::Method* ParticleSystemTable() {
    static const std::vector<Script::Method> table = [] {
        std::vector<Script::Method> shared = DataClassGameObjectMethods();
        MoveMethodBehind(shared, "AddManagedObject", "GetTileMapStaticEntries_UsingHotSpot");
        shared.push_back({"SaveNetworkData", &SaveNetworkData});
        shared.push_back({"LoadNetworkData", &LoadNetworkData});
        MoveMethodBehind(shared, "SaveNetworkData", "RunScript");
        MoveMethodBehind(shared, "LoadNetworkData", "SaveNetworkData");
        shared.push_back({nullptr, nullptr});
        return JoinMethods({shared.data(), kParticleSystemMethods});
    }();
    return table.data();
}

const Script::ScriptClassRecord kRecord("ParticleSystem", ParticleSystemTable());

}  // namespace

}  // namespace Kivo::ScriptBinding
