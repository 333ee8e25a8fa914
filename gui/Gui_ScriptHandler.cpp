/*
 * ScriptHandler wraps a script and a global function name as a Control::Handler. Invoke pushes the
 * control, plus button, x and y when mouse arguments are given, and calls the function by name.
 * AddScriptHandler checks the name and registers the handler. It passes the script and the name's
 * bytes as the handler's identity, and Matches compares against that identity.
 */
#include "Gui_ScriptHandler.h"

#include "Core_SmartPointer.h"
#include "Script_LuaScript.h"
#include "Script_ProtectedCall.h"

#include <lua.hpp>

#include <cstring>
#include <memory>
#include <string>

namespace GUI {

namespace {

class ScriptHandler final : public Control::Handler {
public:
    ScriptHandler(LuaScript* script, std::string_view function) : script_(script), function_(function) {}

    void Invoke(Control* sender, const MouseEventArgs* args) override {
        lua_State* L = script_->GetState();
        // Four stack slots are needed: the control, then button, x and y.
        if (!L || script_->IsNotLoaded() || !Script::CheckStack(L, 4)) return;
        // The push allocates: protected, as the call itself is.
        if (Script::CallProtected(L, [sender](lua_State* state) { return sender->PushToLua(state); }, 0, 1) != 0)
            return;
        // After the protected push, the control is the one value on the stack and the first
        // argument.
        int count = 1;
        if (args) {
            lua_pushinteger(L, args->button);
            lua_pushnumber(L, args->x);
            lua_pushnumber(L, args->y);
            count = 4;
        }
        script_->CallFunction(function_.c_str(), count, 0);
    }

    bool Matches(const void* object, const void* function, std::size_t functionSize) const override {
        // The identity is the script pointer and the name's bytes. Sizes are compared first, so
        // memcmp never reads past either name.
        return object == script_.Get() && functionSize == function_.size() &&
               std::memcmp(function, function_.data(), functionSize) == 0;
    }

private:
    Core::SmartPointer<LuaScript> script_;
    std::string function_;
};

}  // namespace

bool AddScriptHandler(Control& control, Control::Event event, LuaScript* script, std::string_view function) {
    // A name with an embedded NUL is refused, because the call receives it as a C string that
    // would end at the NUL.
    if (!script || function.empty() || function.find('\0') != std::string_view::npos) return false;
    return control.AddHandler(event, std::make_unique<ScriptHandler>(script, function), script, function.data(),
                              function.size());
}

}  // namespace GUI
