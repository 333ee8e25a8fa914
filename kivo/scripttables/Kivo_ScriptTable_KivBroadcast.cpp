// The "KivBroadcast" script table: what a heard session announced. Scripts
// hold copies of their own (see Kivo_ScriptNetwork.h).

#include "Kivo_ScriptBinding.h"
#include "Kivo_ScriptNetwork.h"

#include <type_traits>

namespace Kivo::ScriptBinding {

namespace {
// The key under which broadcast copies are pushed and under which the method table below is
// registered, so the pushed values find these methods.
constexpr const char* kKey = "KivBroadcast";
}  // namespace

int BroadcastCopy::PushToLua(lua_State* state) { return Core::PushScriptObject(state, this, kKey); }

// Allocates a BroadcastCopy of the given session and hands it to PushHeldObject, so the script
// value refers to its own copy and not to the caller's session.
int PushBroadcast(lua_State* L, const KivBroadcast& session) {
    return PushHeldObject(L, ENGINE_NEW BroadcastCopy(session));
}

// Returns a pointer into the copy held by the script value at `index`, or nullptr when that value
// is not a BroadcastCopy.
const KivBroadcast* ToBroadcast(lua_State* L, int index) {
    const BroadcastCopy* copy = Script::GetObject<BroadcastCopy>(L, index);
    return copy ? &copy->GetSession() : nullptr;
}

namespace {

// Reads one member of the session through the member pointer `Field`, and picks the push at
// compile time from the member's type: a Core::String becomes text, a bool becomes a flag, and
// anything else becomes a number. For example, passwordRequired pushes a flag and maxPlayers
// pushes a number.
template <auto Field>
int GetField(lua_State* L) {
    const KivBroadcast* self = ToBroadcast(L, 1);
    if (!self) return 0;
    const auto& value = self->*Field;
    if constexpr (std::is_same_v<std::decay_t<decltype(value)>, Core::String>) {
        return PushText(L, value);
    } else if constexpr (std::is_same_v<std::decay_t<decltype(value)>, bool>) {
        return PushFlag(L, value);
    } else {
        return PushNumber(L, value);
    }
}

const Script::Method kMethods[] = {
    {"GetNetworkID", &GetField<&KivBroadcast::networkId>},
    {"GetHostName", &GetField<&KivBroadcast::hostName>},
    {"GetSessionMaxPlayers", &GetField<&KivBroadcast::maxPlayers>},
    {"GetSessionPlayersNumber", &GetField<&KivBroadcast::players>},
    {"IsPasswordProtected", &GetField<&KivBroadcast::passwordRequired>},
    {nullptr, nullptr},
};

// Registers the getters under the same key that PushToLua uses.
const Script::ScriptClassRecord kRecord(kKey, kMethods);

}  // namespace

}  // namespace Kivo::ScriptBinding
