// The "KivGroup" script table: a group's name, id, owner and players.
// Players are named by id (a number) or by name (a string).

#include "Kivo_KivGroup.h"
#include "Kivo_ScriptBinding.h"
#include "Kivo_ScriptNetwork.h"

#include <lua.hpp>

namespace Kivo {

namespace {
// The key shared by PushToLua and the method record, so a pushed group finds the methods below.
constexpr const char* kKey = "KivGroup";
}  // namespace

int KivGroup::PushToLua(lua_State* state) { return Core::PushScriptObject(state, this, kKey); }

namespace ScriptBinding {

// A string argument means a name and anything else is read as an integer id. `byName` tells the
// caller which of the two outputs was filled, and the return value is the result of that read. For
// example, "Ann" fills `name`, and 3 fills `id`.
bool ReadPlayerKey(lua_State* L, int index, std::int32_t& id, Core::String& name, bool& byName) {
    byName = lua_type(L, index) == LUA_TSTRING;
    return byName ? ReadText(L, index, name) : ReadInt(L, index, id);
}

namespace {

int GetOwner(lua_State* L) {
    KivGroup* self = Self<KivGroup>(L);
    // Pushes whatever GetOwner returns, or no value when argument 1 is not a group.
    return self ? PushObject(L, self->GetOwner()) : 0;
}

int AddPlayer(lua_State* L) {
    KivGroup* self = Self<KivGroup>(L);
    KivPlayer* player = Script::GetObject<KivPlayer>(L, 2);
    // Needs both a group and a player at argument 2, and answers AddPlayer's result as a flag.
    return self && player ? PushFlag(L, self->AddPlayer(player)) : 0;
}

int RemovePlayer(lua_State* L) {
    KivGroup* self = Self<KivGroup>(L);
    std::int32_t id = 0;
    Core::String name;
    bool byName = false;
    if (!self || !ReadPlayerKey(L, 2, id, name, byName)) return 0;
    // Removal goes by name or by id, depending on the kind of argument 2.
    return PushFlag(L, byName ? self->RemovePlayerByName(name) : self->RemovePlayer(id));
}

int QueryPlayer(lua_State* L) {
    KivGroup* self = Self<KivGroup>(L);
    std::int32_t id = 0;
    Core::String name;
    bool byName = false;
    if (!self || !ReadPlayerKey(L, 2, id, name, byName)) return 0;
    // The lookup follows the same name-or-id choice as RemovePlayer, and the found player is
    // passed straight to PushObject.
    return PushObject(L, byName ? self->FindPlayerByName(name) : self->FindPlayer(id));
}

const Script::Method kMethods[] = {
    {"GetName", &GetTextOf<KivGroup, &KivGroup::GetName>},
    {"GetID", &GetNumberOf<KivGroup, &KivGroup::GetID>},
    {"GetOwner", &GetOwner},
    {"AddPlayer", &AddPlayer},
    {"RemovePlayer", &RemovePlayer},
    {"QueryPlayer", &QueryPlayer},
    {"GetSize", &GetNumberOf<KivGroup, &KivGroup::GetSize>},
    {nullptr, nullptr},
};

const Script::ScriptClassRecord kRecord(kKey, kMethods);

}  // namespace
}  // namespace ScriptBinding

}  // namespace Kivo
