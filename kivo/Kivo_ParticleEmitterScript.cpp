// The scripted particle emitter: its script, the script's
// "GetPositionAndDirection" and "Update", its managed objects and the script
// of a copy. The emitters' script tables are Kivo_ScriptTable_*Emitter.cpp.

#include "Core_SmartPointer.h"
#include "Kivo_Game.h"
#include "Kivo_GameObject.h"
#include "Kivo_ParticleEmitter.h"
#include "Kivo_ScriptBinding.h"
#include "Script_LuaScript.h"
#include "Script_ProtectedCall.h"
#include "Script_Values.h"

#include <lua.hpp>

#include <cmath>
#include <cstdio>

namespace Kivo {

namespace {

// The loaded script's thread with room for `slots` more values, or null.
lua_State* LoadedThread(LuaScript* script, int slots) {
    lua_State* T = script && !script->IsNotLoaded() ? script->GetState() : nullptr;
    return T && Script::CheckStack(T, slots) ? T : nullptr;
}

}  // namespace

void ParticleEmitter::GetPositionAndDirection(float dt, Math::Point2D& position, Math::Vector2D& direction) {
    lua_State* T = scripted_ ? LoadedThread(script_, 3) : nullptr;
    if (!T || !script_->HasFunction("GetPositionAndDirection")) return;
    const int top = lua_gettop(T);
    lua_pushnumber(T, dt);
    Math::Point2D p;
    Math::Vector2D d;
    // The two results are read protected: reading a table's fields may
    // allocate, and this is no call of the script's own.
    const auto read = [&p, &d](lua_State* state) {
        p = ReadScriptPoint2D(state, 1);
        d = ReadScriptVector2D(state, 2);
        return 0;
    };
    if (script_->CallFunction("GetPositionAndDirection", 1, 2) == 0 && Script::CallProtected(T, read, 2, 0) == 0) {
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

bool ParticleEmitter::LoadClonedScript(ParticleEmitter& source) {
    LuaScript* chunk = source.scripted_ ? source.script_ : nullptr;
    if (!chunk || chunk->IsNotLoaded() || chunk->GetCompiledChunk().empty()) return false;
    // The chunk and "OnClone" may clone again: copies of copies stop at a
    // fixed depth.
    const ScriptBinding::NestedScriptCall nested;
    if (!nested.Allowed()) return false;
    // The scripts that run here may let go of the source meanwhile.
    const Core::SmartPointer<ParticleEmitter> hold(source.GetRefCount() > 0 ? &source : nullptr);
    if (!script_) script_ = CreateLuaScript().Get();  // the registry holds it
    script_->SetGlobalObject("self", this);
    managed_.SetGlobals(*script_);
    script_->CloneFrom(chunk);
    if (script_->IsNotLoaded()) return false;
    scriptCloned_ = true;
    lua_State* T = LoadedThread(script_, 2);
    if (T && script_->HasFunction("OnClone")) {
        const int top = lua_gettop(T);
        // The push allocates: protected, as the call itself is.
        if (Script::CallProtected(T, [&source](lua_State* state) { return source.PushToLua(state); }, 0, 1) == 0)
            script_->CallFunction("OnClone", 1, 0);
        lua_settop(T, top);
    }
    return true;
}

}  // namespace Kivo
