// The "Game" script table: titles and folders, levels, engines, volume,
// collision assets, the network sessions, frame rate and display, input
// devices, save games, replays and their file lists, managed objects.

#include "Collision_Actor.h"
#include "Collision_Engine.h"
#include "Input_Keyboard.h"
#include "Input_Mouse.h"
#include "Kivo_Game.h"
#include "Kivo_KivNet.h"
#include "Kivo_Level.h"
#include "Kivo_ScriptBinding.h"
#include "Kivo_ScriptNetwork.h"
#include "Physics_PhysicsEngine.h"

#include <lua.hpp>


namespace Kivo {

// Pushes this game as a script object of class "Game" and returns whatever PushScriptObject
// returns as the result count.
int Game::PushToLua(lua_State* state) { return Core::PushScriptObject(state, this, "Game"); }

}  // namespace Kivo

namespace Kivo::ScriptBinding {

namespace {

// Pushes the names as a 1-based Lua array, so {"a", "b"} becomes [1] = "a", [2] = "b". An empty
// list pushes nothing and returns 0, so the script gets no value instead of an empty table.
int PushNames(lua_State* L, const std::vector<Core::String>& names) {
    if (names.empty()) return 0;
    lua_checkstack(L, 3);
    lua_createtable(L, static_cast<int>(names.size()), 0);
    for (std::size_t i = 0; i < names.size(); ++i) {
        PushText(L, names[i]);
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}

// A save or replay operation on the name at index 2. A name with a NUL in
// it is refused here: the operations check the name's characters, but the
// file system would see only the part before the NUL.
template <void (Game::*Do)(const Core::String&)>
int WithFileName(lua_State* L) {
    Game* self = Self<Game>(L);
    Core::String name;
    if (self && ReadText(L, 2, name) && name.find('\0') == Core::String::npos) (self->*Do)(name);
    return 0;
}

// Runs the game's own script function through CallOwnScript. Without a game self, nothing is
// returned.
int ObjectFunctionOfGame(lua_State* L) {
    Game* self = Self<Game>(L);
    return self ? CallOwnScript(L, self->GetScript()) : 0;
}

// The getter is static on Game, yet the call still needs a Game as its first argument and returns
// nothing otherwise.
template <Core::String (*Get)()>
int GetStaticText(lua_State* L) {
    return Self<Game>(L) ? PushText(L, Get()) : 0;
}

int GetCurrentLevel(lua_State* L) {
    Game* self = Self<Game>(L);
    return self && self->GetCurrentLevel() ? PushObject(L, self->GetCurrentLevel()) : 0;
}

// A string at index 2 picks a level by name; otherwise it is read as an integer index. A negative
// index is dropped before the unsigned cast, which would otherwise turn -1 into 4294967295.
int GoToLevel(lua_State* L) {
    Game* self = Self<Game>(L);
    if (!self) return 0;
    std::int32_t index = 0;
    if (lua_type(L, 2) == LUA_TSTRING) {
        self->GoToLevel(Core::String(lua_tostring(L, 2)));
    } else if (ReadInt(L, 2, index) && index >= 0) {
        self->GoToLevel(static_cast<std::uint32_t>(index));
    }
    return 0;
}

int GetCollisionEngine(lua_State* L) {
    Game* self = Self<Game>(L);
    return self && self->GetCollisionEngine() ? PushObject(L, self->GetCollisionEngine()) : 0;
}

int GetPhysicsEngine(lua_State* L) {
    Game* self = Self<Game>(L);
    return self && self->GetPhysicsEngine() ? PushObject(L, self->GetPhysicsEngine()) : 0;
}

int SetMasterVolume(lua_State* L) {
    Game* self = Self<Game>(L);
    float volume = 0.0f;
    if (self && ReadNumber(L, 2, volume)) self->SetMasterVolume(volume);
    return 0;
}

// The actor at index 2 must be a collision actor. This function returns no value in any case.
int AddCollisionAssets(lua_State* L) {
    Game* self = Self<Game>(L);
    auto* actor = Script::GetObject<Collision2D::CollisionActor>(L, 2);
    if (!self || !actor) return 0;
    // The game deletes its assets: an actor it lists already is not taken
    // a second time.
    for (Collision2D::CollisionActor* listed : self->GetCollisionAssets())
        if (listed == actor) return 0;
    self->AddCollisionAsset(actor);
    return 0;
}

int GetCollisionAssets(lua_State* L) {
    Game* self = Self<Game>(L);
    if (!self) return 0;
    const auto& assets = self->GetCollisionAssets();
    // Copies the asset list into Scriptable pointers because PushObjectArray takes an array of
    // that base type.
    std::vector<Core::Scriptable*> list(assets.begin(), assets.end());
    return PushObjectArray(L, list.data(), static_cast<int>(list.size()));
}

int NetworkStart(lua_State* L) {
    Game* self = Self<Game>(L);
    Core::String id;
    // Returns no value (not false) when self is missing or the id is not text.
    if (!self || !ReadText(L, 2, id)) return 0;
    return PushFlag(L, self->NetworkStart(id));
}

int NetworkShutdown(lua_State* L) {
    Game* self = Self<Game>(L);
    return self ? PushFlag(L, self->NetworkShutdown()) : 0;
}

int HostNetworkGame(lua_State* L) {
    Game* self = Self<Game>(L);
    Core::String session, player, password;
    std::int32_t maxPlayers = 0;
    // All three texts are required, and a player limit below 1 is refused before the game sees the
    // request.
    if (!self || !ReadText(L, 2, session) || !ReadText(L, 3, player) || !ReadText(L, 4, password) ||
        !ReadInt(L, 5, maxPlayers) || maxPlayers < 1)
        return 0;
    return PushFlag(L, self->HostNetworkGame(session, player, password, maxPlayers));
}

int GetNetworkEngine(lua_State* L) {
    Game* self = Self<Game>(L);
    return self ? PushObject(L, self->GetNetwork()) : 0;
}

int GetOnlineSession(lua_State* L) {
    Game* self = Self<Game>(L);
    std::int32_t index = 0;
    // A negative index is refused before the size_t cast. An index past the list gives a null
    // session, and then no value.
    if (!self || !ReadInt(L, 2, index) || index < 0) return 0;
    const KivBroadcast* session = self->GetOnlineSession(static_cast<std::size_t>(index));
    return session ? PushBroadcast(L, *session) : 0;
}

int JoinNetworkGame(lua_State* L) {
    Game* self = Self<Game>(L);
    Core::String player, password;
    // The session record is read from index 3, between the player name at 2 and the password at 4.
    const KivBroadcast* session = ToBroadcast(L, 3);
    if (!self || !ReadText(L, 2, player) || !session || !ReadText(L, 4, password)) return 0;
    return PushFlag(L, self->JoinNetworkGame(player, *session, password));
}

int IsNetworkGame(lua_State* L) {
    Game* self = Self<Game>(L);
    // Without a network object the answer is false rather than no value.
    return self ? PushFlag(L, self->GetNetwork() && self->GetNetwork()->IsNetworkGame()) : 0;
}

int IsServer(lua_State* L) {
    Game* self = Self<Game>(L);
    return self ? PushFlag(L, self->GetNetwork() && self->GetNetwork()->IsServer()) : 0;
}

int SetDesiredFrameRate(lua_State* L) {
    Game* self = Self<Game>(L);
    float rate = 0.0f;
    // Only a positive rate reaches the game; zero and negative rates are dropped without a result.
    if (self && ReadNumber(L, 2, rate) && rate > 0.0f) self->SetDesiredFrameRate(rate);
    return 0;
}

int GetKeyboard(lua_State* L) {
    Game* self = Self<Game>(L);
    // The keyboard is held by a smart pointer: its truth test guards the call, and Get() gives the
    // raw device to push.
    return self && self->GetKeyboard() ? PushObject(L, self->GetKeyboard().Get()) : 0;
}

int GetMouse(lua_State* L) {
    Game* self = Self<Game>(L);
    return self && self->GetMouse() ? PushObject(L, self->GetMouse().Get()) : 0;
}

int Exit(lua_State* L) {
    // Exits the application, but only when called on a game.
    if (Self<Game>(L)) Engine::Application::Exit();
    return 0;
}

int GetReplayFiles(lua_State* L) { return Self<Game>(L) ? PushNames(L, Game::GetReplayFiles()) : 0; }

int GetSavedGames(lua_State* L) { return Self<Game>(L) ? PushNames(L, Game::GetSavedGames()) : 0; }

int SetOneWayCollision(lua_State* L) {
    bool value = false;
    // SetOneWayCollision is static on Game, yet a game self is still required and the flag at
    // index 2 must be read.
    if (Self<Game>(L) && ReadFlag(L, 2, value)) Game::SetOneWayCollision(value);
    return 0;
}

// Maps script names to handlers; the null pair ends the list. "GetSoundEngine" and "GetSceneGraph"
// map to Empty.
const Script::Method kMethods[] = {
    {"ObjectFunction", &ObjectFunctionOfGame},
    {"SetTitle", &SetTextOf<Game, &Game::SetTitle>},
    {"GetTitle", &GetTextOf<Game, &Game::GetTitle>},
    {"SetIcon", &SetTextOf<Game, &Game::SetIcon>},
    {"GetIcon", &GetTextOf<Game, &Game::GetIcon>},
    {"GetDirectory", &GetStaticText<&Game::GetDirectory>},
    {"GetExecutableName", &GetStaticText<&Game::GetExecutableName>},
    {"GetExecutableNameNoExtension", &GetStaticText<&Game::GetExecutableNameNoExtension>},
    {"GetCurrentLevel", &GetCurrentLevel},
    {"GetCurrentLevelIndex", &GetNumberOf<Game, &Game::GetCurrentLevelIndex>},
    {"GetLevelsCount", &GetNumberOf<Game, &Game::GetLevelsCount>},
    {"GoToLevel", &GoToLevel},
    {"GoToNextLevel", &CallOf<Game, &Game::GoToNextLevel>},
    {"GoToPreviousLevel", &CallOf<Game, &Game::GoToPreviousLevel>},
    {"GoToLastLevel", &CallOf<Game, &Game::GoToLastLevel>},
    {"GoToFirstLevel", &CallOf<Game, &Game::GoToFirstLevel>},
    {"GoToStartingLevel", &CallOf<Game, &Game::GoToStartingLevel>},
    {"RestartLevel", &CallOf<Game, &Game::RestartLevel>},
    {"Save", &WithFileName<&Game::SaveGame>},
    {"Load", &WithFileName<&Game::LoadGame>},
    {"GetCollisionEngine", &GetCollisionEngine},
    {"GetPhysicsEngine", &GetPhysicsEngine},
    {"GetSoundEngine", &Empty},
    {"GetNetworkEngine", &GetNetworkEngine},
    {"GetSceneGraph", &Empty},
    {"SetMasterVolume", &SetMasterVolume},
    {"GetMasterVolume", &GetNumberOf<Game, &Game::GetMasterVolume>},
    {"GetResolutionWidth", &GetNumberOf<Game, &Game::GetResolutionWidth>},
    {"GetResolutionHeight", &GetNumberOf<Game, &Game::GetResolutionHeight>},
    {"AddCollisionAssets", &AddCollisionAssets},
    {"GetCollisionAssets", &GetCollisionAssets},
    {"NetworkStart", &NetworkStart},
    {"NetworkShutdown", &NetworkShutdown},
    {"HostNetworkGame", &HostNetworkGame},
    {"JoinNetworkGame", &JoinNetworkGame},
    {"IsNetworkGame", &IsNetworkGame},
    {"IsServer", &IsServer},
    {"GetOnlineSessionsCount", &GetNumberOf<Game, &Game::GetOnlineSessionsCount>},
    {"GetOnlineSession", &GetOnlineSession},
    {"ReplayRecordingStart", &WithFileName<&Game::ReplayRecordingStart>},
    {"ReplayRecordingStop", &CallOf<Game, &Game::ReplayRecordingStop>},
    {"ReplayStart", &WithFileName<&Game::ReplayStart>},
    {"ReplayStop", &CallOf<Game, &Game::EndReplay>},
    {"SetDesiredFrameRate", &SetDesiredFrameRate},
    {"LockFrameRate", &SetFlagOf<Game, &Game::LockFrameRate>},
    {"IsFrameRateLocked", &GetFlagOf<Game, &Game::IsFrameRateLocked>},
    {"GetDesiredFrameRate", &GetNumberOf<Game, &Game::GetDesiredFrameRate>},
    {"GetCurrentFrameRate", &GetNumberOf<Game, &Game::GetCurrentFrameRate>},
    {"GetKeyboard", &GetKeyboard},
    {"GetMouse", &GetMouse},
    {"SetVSync", &SetFlagOf<Game, &Game::SetVSync>},
    {"IsVSync", &GetFlagOf<Game, &Game::IsVSync>},
    {"ToggleFullScreen", &SetFlagOf<Game, &Game::ToggleFullScreen>},
    {"IsFullScreen", &GetFlagOf<Game, &Game::IsFullScreen>},
    {"AutoToggleFullScreen", &CallOf<Game, &Game::AutoToggleFullScreen>},
    {"Exit", &Exit},
    {"GetReplayFiles", &GetReplayFiles},
    {"GetSavedGames", &GetSavedGames},
    {"SetOneWayCollision", &SetOneWayCollision},
    {"AddManagedObject", &AddManagedObjectTo<Game>},
    {nullptr, nullptr},
};

// Registers the table under the script class "Game" when this file's statics are initialised.
const Script::ScriptClassRecord kRecord("Game", kMethods);

}  // namespace

}  // namespace Kivo::ScriptBinding
