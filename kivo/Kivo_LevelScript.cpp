// The level script: loading it, and the level hooks that call it.

#include "Kivo_Game.h"
#include "Kivo_GameObject.h"
#include "Kivo_Level.h"
#include "Script_LuaScript.h"
#include "Script_ProtectedCall.h"

#include <lua.hpp>

#include <algorithm>
#include <cstdio>

namespace Kivo {

void Level::OnStart() { CallScriptFunction("OnStart"); }

void Level::OnEnd() { CallScriptFunction("OnEnd"); }

// The step length is the script's one argument; nothing is pushed without a loaded script or
// without room for one more slot.
void Level::Update(float dt) {
    lua_State* L = script_ && !script_->IsNotLoaded() ? script_->GetState() : nullptr;
    if (!L || !Script::CheckStack(L, 1)) return;
    lua_pushnumber(L, dt);
    CallScriptFunction("Update", 1);
}

// True once the script is loaded and its "Constructor" has run. With fromOutside (a name taken
// from a record) only a plain name runs and failures are reported; an existing script object is
// reused.
bool Level::RunScript(bool fromOutside) {
    if (scriptName_.empty()) return false;
    if (fromOutside && !GameObject::IsPlainScriptName(scriptName_)) {
        std::fprintf(stderr, "Kivo::Level: script name \"%s\" refused\n", scriptName_.c_str());
        return false;
    }
    if (!script_) script_ = CreateLuaScript().Get();  // the registry holds it
    script_->SetGlobalObject("self", this);
    const Core::String path = Game::GetDirectory() + "\\Resources\\Scripts\\" + scriptName_;
    if (fromOutside) {
        script_->RunReported(path.c_str());
    } else {
        script_->Run(path.c_str());
    }
    if (script_->IsNotLoaded()) return false;
    CallScriptFunction("Constructor");
    return true;
}

void Level::CallScriptFunction(const char* name, int argumentCount) {
    lua_State* L = script_ ? script_->GetState() : nullptr;
    if (!L) return;
    // The height under the arguments: with 3 slots, 1 of them an argument, top is 2, and settop
    // drops that argument even when the function is absent.
    const int top = std::max(0, lua_gettop(L) - argumentCount);
    if (!script_->IsNotLoaded() && script_->HasFunction(name)) script_->CallFunction(name, argumentCount, 0);
    lua_settop(L, top);
}

void Level::RemoveScript() {
    if (!script_) return;
    RemoveLuaScript(script_);
    script_ = nullptr;
}

}  // namespace Kivo
