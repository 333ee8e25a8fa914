// The "KivNet" script table: the multiplayer manager's script functions.
// They act on the current manager: the value a script holds is a token for
// "the manager", not a pointer to one, so it stays safe to use after the
// manager it came from is gone. While no manager is current the functions
// that answer a flag answer false and the others answer nothing. Players are
// named by id (a number) or by name (a string).

#include "Kivo_GameObject.h"
#include "Kivo_KivNet.h"
#include "Kivo_ScriptBinding.h"
#include "Kivo_ScriptNetwork.h"

#include <lua.hpp>

namespace Kivo {

namespace {

constexpr const char* kKey = "KivNet";

// The value scripts hold for the manager; lives for the whole process.
class ManagerToken final : public Core::Scriptable {
public:
    int PushToLua(lua_State* state) override { return Core::PushScriptObject(state, this, kKey); }
};

ManagerToken g_token;

}  // namespace

int KivNet::PushToLua(lua_State* state) { return g_token.PushToLua(state); }

namespace ScriptBinding {
namespace {

bool IsManager(lua_State* L) { return Self<ManagerToken>(L) != nullptr; }

// The answer of an operation with a flag result: false without a current
// manager.
template <typename Operation>
int FlagOfCurrent(lua_State* L, Operation operation) {
    KivNet* net = KivNet::GetCurrent();
    return PushFlag(L, net && operation(*net));
}

int AddBaseNetObject(lua_State* L) {
    GameObject* object = Script::GetObject<GameObject>(L, 2);
    Core::String name;
    if (!IsManager(L) || !object || !ReadText(L, 3, name)) return 0;
    return FlagOfCurrent(L, [&](KivNet& net) { return net.AddBaseNetObject(object, name); });
}

int RemoveNetObjectsControlledBy(lua_State* L) {
    KivPlayer* player = Script::GetObject<KivPlayer>(L, 2);
    KivNet* net = KivNet::GetCurrent();
    if (IsManager(L) && player && net) net->RemoveNetObjectsControlledBy(player);
    return 0;
}

template <bool (KivNet::*Operation)(KivGroup*)>
int GroupOperation(lua_State* L) {
    KivGroup* group = Script::GetObject<KivGroup>(L, 2);
    if (!IsManager(L) || !group) return 0;
    return FlagOfCurrent(L, [&](KivNet& net) { return (net.*Operation)(group); });
}

// An optional echo flag at `index` (off when absent); false for a value of
// another kind.
bool ReadEcho(lua_State* L, int index, bool& echo) {
    echo = false;
    return lua_isnoneornil(L, index) || ReadFlag(L, index, echo);
}

// (reliable, text [, echo]) to everybody, or (reliable, text, group [, echo])
// to a group.
int SendTextMessage(lua_State* L) {
    bool reliable = false, echo = false;
    Core::String text;
    if (!IsManager(L) || !ReadFlag(L, 2, reliable) || !ReadText(L, 3, text)) return 0;
    if (KivGroup* group = Script::GetObject<KivGroup>(L, 4)) {
        if (!ReadEcho(L, 5, echo)) return 0;
        return FlagOfCurrent(L, [&](KivNet& net) { return net.SendTextMessageToGroup(reliable, text, group, echo); });
    }
    if (!ReadEcho(L, 4, echo)) return 0;
    return FlagOfCurrent(L, [&](KivNet& net) { return net.SendTextMessage(reliable, text, echo); });
}

int SendTextMessageToPlayer(lua_State* L) {
    bool reliable = false, echo = false;
    Core::String text;
    KivPlayer* player = Script::GetObject<KivPlayer>(L, 4);
    if (!IsManager(L) || !ReadFlag(L, 2, reliable) || !ReadText(L, 3, text) || !player || !ReadEcho(L, 5, echo))
        return 0;
    return FlagOfCurrent(L, [&](KivNet& net) { return net.SendTextMessageToPlayer(reliable, text, player, echo); });
}

int QueryPlayer(lua_State* L) {
    std::int32_t id = 0;
    Core::String name;
    bool byName = false;
    KivNet* net = KivNet::GetCurrent();
    if (!IsManager(L) || !ReadPlayerKey(L, 2, id, name, byName) || !net) return 0;
    return PushObject(L, byName ? net->FindPlayerByName(name) : net->FindPlayer(id));
}

// (id or name [, owner]): the group whose owner is none or the owner (the
// local player when absent).
int QueryGroup(lua_State* L) {
    std::int32_t id = 0;
    Core::String name;
    bool byName = false;
    KivPlayer* owner = Script::GetObject<KivPlayer>(L, 3);
    KivNet* net = KivNet::GetCurrent();
    if (!IsManager(L) || !ReadPlayerKey(L, 2, id, name, byName) || !net || (!owner && !lua_isnoneornil(L, 3)))
        return 0;
    return PushObject(L, byName ? net->FindGroupByName(name, owner) : net->FindGroup(id, owner));
}

// A table 1..n of the session's players; nil when there are none.
int GetSessionPlayers(lua_State* L) {
    KivNet* net = KivNet::GetCurrent();
    if (!IsManager(L) || !net) return 0;
    const KivGroup::PlayerList& players = net->GetAllPlayers()->Players();
    if (players.empty()) return PushObject(L, nullptr);
    return PushObjectList(L, players);
}

int GetSessionPlayersNumber(lua_State* L) {
    KivNet* net = KivNet::GetCurrent();
    return IsManager(L) && net ? PushNumber(L, net->GetAllPlayers()->GetSize()) : 0;
}

int GetLocalPlayer(lua_State* L) {
    KivNet* net = KivNet::GetCurrent();
    return IsManager(L) && net ? PushObject(L, net->GetLocalPlayer()) : 0;
}

int GetBroadcastTimeOut(lua_State* L) {
    KivNet* net = KivNet::GetCurrent();
    return IsManager(L) && net ? PushNumber(L, net->GetBroadcastTimeOut()) : 0;
}

const Script::Method kMethods[] = {
    {"AddBaseNetObject", &AddBaseNetObject},
    {"RemoveNetObjectsControlledBy", &RemoveNetObjectsControlledBy},
    {"CreateGroup", &GroupOperation<&KivNet::CreateGroup>},
    {"DestroyGroup", &GroupOperation<&KivNet::DestroyGroup>},
    {"SendTextMessage", &SendTextMessage},
    {"SendTextMessageToPlayer", &SendTextMessageToPlayer},
    {"SendDataMessage", &Empty},         // data messages are not sent from scripts
    {"SendDataMessageToPlayer", &Empty},
    {"QueryPlayer", &QueryPlayer},
    {"QueryGroup", &QueryGroup},
    {"GetSessionPlayers", &GetSessionPlayers},
    {"GetSessionPlayersNumber", &GetSessionPlayersNumber},
    {"GetLocalPlayer", &GetLocalPlayer},
    {"GetBroadcastTimeOut", &GetBroadcastTimeOut},
    {nullptr, nullptr},
};

const Script::ScriptClassRecord kRecord(kKey, kMethods);

}  // namespace
}  // namespace ScriptBinding

}  // namespace Kivo
