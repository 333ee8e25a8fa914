#pragma once
// What scripts see of the multiplayer side besides the players and groups:
// heard sessions ("KivBroadcast") and the manager's script functions
// ("KivNet", see Kivo_KivNet.h).
//
// A heard session reaches a script as a copy the script owns: the lists the
// sessions come from are rebuilt every frame, so a script may keep its value
// as long as it likes.

#include "Core_Object.h"
#include "Core_String.h"
#include "Kivo_KivBroadcast.h"

#include <cstdint>

struct lua_State;

namespace Kivo::ScriptBinding {

// A heard session held for scripts, with the metatable "KivBroadcast".
class BroadcastCopy : public Core::Object {
public:
    explicit BroadcastCopy(const KivBroadcast& session) : session_(session) {}
    const KivBroadcast& GetSession() const { return session_; }
    int PushToLua(lua_State* state) override;

private:
    KivBroadcast session_;
};

// Pushes a new copy of `session` that lives while the script holds it.
int PushBroadcast(lua_State* L, const KivBroadcast& session);
// The session of a "KivBroadcast" value at `index`, or null.
const KivBroadcast* ToBroadcast(lua_State* L, int index);

// A player named by id (a number, into `id`) or by name (a string, into
// `name`; `byName` set) at `index`; false for anything else.
bool ReadPlayerKey(lua_State* L, int index, std::int32_t& id, Core::String& name, bool& byName);

}  // namespace Kivo::ScriptBinding
