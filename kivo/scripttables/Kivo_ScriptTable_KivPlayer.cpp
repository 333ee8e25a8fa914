// The "KivPlayer" script table: a session player's name, flags, id and
// ping time.

#include "Kivo_KivPlayer.h"
#include "Kivo_ScriptBinding.h"

namespace Kivo {

namespace {
constexpr const char* kKey = "KivPlayer";
}  // namespace

int KivPlayer::PushToLua(lua_State* state) { return Core::PushScriptObject(state, this, kKey); }

namespace ScriptBinding {
namespace {

const Script::Method kMethods[] = {
    {"GetName", &GetTextOf<KivPlayer, &KivPlayer::GetName>},
    {"IsLocal", &GetFlagOf<KivPlayer, &KivPlayer::IsLocal>},
    {"IsHost", &GetFlagOf<KivPlayer, &KivPlayer::IsHost>},
    {"GetID", &GetNumberOf<KivPlayer, &KivPlayer::GetID>},
    {"GetPingTime", &GetNumberOf<KivPlayer, &KivPlayer::GetPingTime>},
    {nullptr, nullptr},
};

const Script::ScriptClassRecord kRecord(kKey, kMethods);

}  // namespace
}  // namespace ScriptBinding

}  // namespace Kivo
