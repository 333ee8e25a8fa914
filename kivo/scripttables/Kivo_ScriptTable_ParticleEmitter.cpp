// The "ParticleEmitter" script table and the methods that every emitter
// kind's table shares: the emitter's own script, its placement of a particle,
// copies and managed objects.

#include "Kivo_ScriptTable_ParticleEmitter.h"

#include "Kivo_ParticleEmitter.h"
#include "Script_LuaScript.h"

#include <lua.hpp>

namespace Kivo::ScriptBinding {

namespace {

int EmitterObjectFunction(lua_State* L) {
    ParticleEmitter* self = Self<ParticleEmitter>(L);
    return self ? CallOwnScript(L, self->GetScript()) : 0;
}

int EmitterGetPositionAndDirection(lua_State* L) {
    ParticleEmitter* self = Self<ParticleEmitter>(L);
    float dt = 0.0f;
    if (!self || !ReadNumber(L, 2, dt)) return 0;
    Math::Point2D position;
    Math::Vector2D direction;
    // A script asking its own emitter would call itself without end, and
    // emitters asking each other stop at a fixed depth.
    if (self->GetScript() && self->GetScript()->GetState() == L) return 0;
    const NestedScriptCall nested;
    if (!nested.Allowed()) return 0;
    self->GetPositionAndDirection(dt, position, direction);
    lua_checkstack(L, 2);
    PushPoint(L, position);
    PushVector(L, direction);
    return 2;
}

int EmitterClone(lua_State* L) {
    ParticleEmitter* self = Self<ParticleEmitter>(L);
    if (!self) return 0;
    Core::Object* copy = self->Clone();
    auto* emitter = dynamic_cast<ParticleEmitter*>(copy);
    if (!emitter) {
        delete copy;
        return 0;
    }
    // The copy is held by the pushed value before its script can see it.
    PushHeldObject(L, emitter);
    emitter->LoadClonedScript(*self);
    return 1;
}

int EmitterSetScript(lua_State* L) {
    ParticleEmitter* self = Self<ParticleEmitter>(L);
    Core::String name;
    if (self && ReadText(L, 2, name)) self->SetScriptName(name);
    return 0;
}

int EmitterRunScript(lua_State* L) {
    ParticleEmitter* self = Self<ParticleEmitter>(L);
    // A loaded script is not started again (its thread may be calling). A
    // name from a script is a plain name under the script folder.
    if (self && !(self->GetScript() && !self->GetScript()->IsNotLoaded())) self->RunScript(true);
    return 0;
}

const Script::ScriptClassRecord kRecord("ParticleEmitter", kParticleEmitterMethods);

}  // namespace

const Script::Method kParticleEmitterMethods[] = {
    {"ObjectFunction", &EmitterObjectFunction},
    {"GetPositionAndDirection", &EmitterGetPositionAndDirection},
    {"Clone", &EmitterClone},
    {"SetScript", &EmitterSetScript},
    {"RunScript", &EmitterRunScript},
    {"AddManagedObject", &AddManagedObjectTo<ParticleEmitter>},
    {nullptr, nullptr},
};

}  // namespace Kivo::ScriptBinding
