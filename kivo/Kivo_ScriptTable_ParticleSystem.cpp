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

// Ranges: two numbers (minimum, maximum) in and out.
template <void (ParticleSystem::*Set)(float, float)>
int SetRange(lua_State* L) {
    ParticleSystem* self = Self<ParticleSystem>(L);
    float min = 0.0f, max = 0.0f;
    if (self && ReadNumber(L, 2, min) && ReadNumber(L, 3, max)) (self->*Set)(min, max);
    return 0;
}

template <float Params::*Min, float Params::*Max>
int GetRange(lua_State* L) {
    ParticleSystem* self = Self<ParticleSystem>(L);
    if (!self) return 0;
    PushNumber(L, self->GetParameters().*Min);
    return 1 + PushNumber(L, self->GetParameters().*Max);
}

// Colour ranges: two colour tables in and out.
template <void (ParticleSystem::*Set)(const Math::Color&, const Math::Color&)>
int SetColorRange(lua_State* L) {
    ParticleSystem* self = Self<ParticleSystem>(L);
    Math::Color a, b;
    if (self && ReadColor(L, 2, a) && ReadColor(L, 3, b)) (self->*Set)(a, b);
    return 0;
}

template <Math::Color Params::*A, Math::Color Params::*B>
int GetColorRange(lua_State* L) {
    ParticleSystem* self = Self<ParticleSystem>(L);
    if (!self) return 0;
    PushColor(L, self->GetParameters().*A);
    return 1 + PushColor(L, self->GetParameters().*B);
}

// Scale ranges: two vector tables in and out.
template <void (ParticleSystem::*Set)(const Math::Vector2D&, const Math::Vector2D&)>
int SetScaleRange(lua_State* L) {
    ParticleSystem* self = Self<ParticleSystem>(L);
    Math::Vector2D a, b;
    if (self && ReadVector(L, 2, a, false) && ReadVector(L, 3, b, false)) (self->*Set)(a, b);
    return 0;
}

template <Math::Vector2D Params::*A, Math::Vector2D Params::*B>
int GetScaleRange(lua_State* L) {
    ParticleSystem* self = Self<ParticleSystem>(L);
    if (!self) return 0;
    PushVector(L, self->GetParameters().*A);
    return 1 + PushVector(L, self->GetParameters().*B);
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
    {"SetParticleStartingColor", &SetColorRange<&ParticleSystem::SetParticleStartingColor>},
    {"GetParticleStartingColor", &GetColorRange<&Params::startingColorA, &Params::startingColorB>},
    {"SetParticleEndingColor", &SetColorRange<&ParticleSystem::SetParticleEndingColor>},
    {"GetParticleEndingColor", &GetColorRange<&Params::endingColorA, &Params::endingColorB>},
    {"SetParticleLifeTime", &SetRange<&ParticleSystem::SetParticleLifeTime>},
    {"GetParticleLifeTime", &GetRange<&Params::lifeMin, &Params::lifeMax>},
    {"SetParticleRotationSpeed", &SetRange<&ParticleSystem::SetParticleRotationSpeed>},
    {"GetParticleRotationSpeed", &GetRange<&Params::rotationMin, &Params::rotationMax>},
    {"SetParticleSpeed", &SetRange<&ParticleSystem::SetParticleSpeed>},
    {"GetParticleSpeed", &GetRange<&Params::speedMin, &Params::speedMax>},
    {"SetParticleStartingScale", &SetScaleRange<&ParticleSystem::SetParticleStartingScale>},
    {"GetParticleStartingScale", &GetScaleRange<&Params::startingScaleA, &Params::startingScaleB>},
    {"SetParticleEndingScale", &SetScaleRange<&ParticleSystem::SetParticleEndingScale>},
    {"GetParticleEndingScale", &GetScaleRange<&Params::endingScaleA, &Params::endingScaleB>},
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
