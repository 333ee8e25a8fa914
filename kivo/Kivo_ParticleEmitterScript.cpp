// The scripted particle emitter: its script, the script's
// "GetPositionAndDirection" and "Update", and the emitters' script tables
// ("ParticleEmitter" and one per kind, with the same methods).

#include "Kivo_Game.h"
#include "Kivo_GameObject.h"
#include "Kivo_ParticleEmitter.h"
#include "Kivo_ScriptBinding.h"
#include "Script_LuaScript.h"
#include "Script_Values.h"

#include <lua.hpp>

#include <cmath>
#include <cstdio>

namespace Kivo {

namespace {

// The loaded script's thread with room for `slots` more values, or null.
lua_State* LoadedThread(LuaScript* script, int slots) {
    lua_State* T = script && !script->IsNotLoaded() ? script->GetState() : nullptr;
    return T && lua_checkstack(T, slots) ? T : nullptr;
}

}  // namespace

void ParticleEmitter::GetPositionAndDirection(float dt, Math::Point2D& position, Math::Vector2D& direction) {
    lua_State* T = scripted_ ? LoadedThread(script_, 3) : nullptr;
    if (!T || !script_->HasFunction("GetPositionAndDirection")) return;
    const int top = lua_gettop(T);
    lua_pushnumber(T, dt);
    if (script_->CallFunction("GetPositionAndDirection", 1, 2) == 0) {
        const Math::Point2D p = ReadScriptPoint2D(T, top + 1);
        const Math::Vector2D d = ReadScriptVector2D(T, top + 2);
        // Only finite results reach the particles.
        if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(d.x) && std::isfinite(d.y)) {
            position = p;
            direction = d;
        }
    }
    lua_settop(T, top);
}

void ParticleEmitter::Update(float dt) {
    lua_State* T = scripted_ ? LoadedThread(script_, 2) : nullptr;
    if (!T || !script_->HasFunction("Update")) return;
    const int top = lua_gettop(T);
    lua_pushnumber(T, dt);
    script_->CallFunction("Update", 1, 0);
    lua_settop(T, top);
}

bool ParticleEmitter::RunScript(bool fromOutside) {
    if (scriptName_.empty()) return false;
    if (fromOutside && !GameObject::IsPlainScriptName(scriptName_)) {
        std::fprintf(stderr, "Kivo::ParticleEmitter: script name \"%s\" refused\n", scriptName_.c_str());
        return false;
    }
    if (!script_) script_ = CreateLuaScript().Get();  // the registry holds it
    const Core::String path = Game::GetDirectory() + "\\Resources\\Scripts\\" + scriptName_;
    LuaScript* source = FindLuaScript(path.c_str());
    if (source == script_ || (source && source->GetCompiledChunk().empty())) source = nullptr;
    scriptSource_ = source;
    script_->SetGlobalObject("self", this);
    if (source) {
        script_->CloneFrom(source);
    } else if (fromOutside) {
        script_->RunReported(path.c_str());
    } else {
        script_->Run(path.c_str());
    }
    if (script_->IsNotLoaded()) return false;
    CallScriptFunction("Constructor");
    scripted_ = true;
    scriptReady_ = true;
    return true;
}

void ParticleEmitter::CallScriptFunction(const char* name) {
    lua_State* T = LoadedThread(script_, 1);
    if (!T || !script_->HasFunction(name)) return;
    const int top = lua_gettop(T);
    script_->CallFunction(name, 0, 0);
    lua_settop(T, top);
}

bool ParticleEmitter::LoadClonedScript() {
    if (!scriptSource_ || scriptSource_->GetCompiledChunk().empty()) return false;
    if (!script_) script_ = CreateLuaScript().Get();
    script_->SetGlobalObject("self", this);
    managed_.SetGlobals(*script_);
    script_->CloneFrom(scriptSource_);
    if (script_->IsNotLoaded()) return false;
    scriptCloned_ = true;
    return true;
}

}  // namespace Kivo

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
    emitter->LoadClonedScript();
    PushHeldObject(L, emitter);
    return 1;
}

int EmitterSetScript(lua_State* L) {
    ParticleEmitter* self = Self<ParticleEmitter>(L);
    if (self && lua_type(L, 2) == LUA_TSTRING) self->SetScriptName(lua_tostring(L, 2));
    return 0;
}

int EmitterRunScript(lua_State* L) {
    ParticleEmitter* self = Self<ParticleEmitter>(L);
    // A loaded script is not started again (its thread may be calling).
    if (self && !(self->GetScript() && !self->GetScript()->IsNotLoaded())) self->RunScript();
    return 0;
}

const Script::Method kMethods[] = {
    {"ObjectFunction", &EmitterObjectFunction},
    {"GetPositionAndDirection", &EmitterGetPositionAndDirection},
    {"Clone", &EmitterClone},
    {"SetScript", &EmitterSetScript},
    {"RunScript", &EmitterRunScript},
    {"AddManagedObject", &AddManagedObjectTo<ParticleEmitter>},
    {nullptr, nullptr},
};

const Script::ScriptClassRecord kRecords[] = {
    {"ParticleEmitter", kMethods}, {"PointEmitter", kMethods},     {"LineEmitter", kMethods},
    {"CircleEmitter", kMethods},   {"DiskEmitter", kMethods},      {"RectangleEmitter", kMethods},
    {"FilledRectangleEmitter", kMethods},
};

}  // namespace

}  // namespace Kivo::ScriptBinding
