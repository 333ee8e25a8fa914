// The script tables of sound objects, jukeboxes and the multiplayer side
// (players, groups, heard sessions and the manager's functions), and the
// physics tables driven from a running game's script.

#include "KivoPhysicsTestSupport.h"
#include "KivoScriptFixture.h"
#include "KivoScriptSweep.h"
#include "KivoSoundSupport.h"

#include "Engine_Sprite.h"
#include "Kivo_JukeBox.h"
#include "Kivo_KivNet.h"
#include "Kivo_ScriptBinding.h"
#include "Kivo_ScriptNetwork.h"
#include "Kivo_Sound.h"
#include "Physics_Force.h"
#include "Physics_Globals.h"
#include "Script_LuaScript.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace KivoTest;

class ScriptSoundNetTest : public KivoScriptFixture {
protected:
    // How many values `call` answers, and whether the first is true.
    std::pair<int, bool> Answer(const std::string& call) {
        // The call text appears twice in this chunk, so it runs twice. The first copy sits inside
        // select('#', ...) and counts its results. The parentheses around the second copy keep
        // only its first result, or nil if there is none. Rows that use this helper should
        // therefore give the same answer on a repeat call.
        Do("__n = select('#', " + call + "); __v = (" + call + ")");
        lua_getglobal(L, "__n");
        lua_getglobal(L, "__v");
        // After the two lookups __n is at -2 and __v at -1. For example, a call that returns
        // nothing gives __n == 0 and a nil __v, which reads as false, so the pair is (0, false).
        const std::pair<int, bool> answer(static_cast<int>(lua_tonumber(L, -2)), lua_toboolean(L, -1) != 0);
        // Both globals are popped so the stack is left as the helper found it.
        lua_pop(L, 2);
        return answer;
    }
};

// The record's method array ends at the first entry whose name is null, and names are collected in
// table order up to it.
std::vector<std::string> Names(const Script::ScriptClassRecord& record) {
    std::vector<std::string> names;
    for (const Script::Method* m = record.methods; m->name; ++m) names.emplace_back(m->name);
    return names;
}

// Entries with a null name are skipped rather than ending the walk, so any entry after a
// null-named one is still counted.
std::vector<std::string> Names(const std::vector<Script::Method>& methods) {
    std::vector<std::string> names;
    for (const Script::Method& m : methods)
        if (m.name) names.emplace_back(m.name);
    return names;
}

// Each row names a class record and gives its expected entry count and its first and last method
// names.
TEST_F(ScriptSoundNetTest, TableSizesAndOrder) {
    const struct {
        const char* key;
        int entries;
        const char* first;
        const char* last;
    } rows[] = {
        {"JukeBox", 17, "PlayMusic", "PreviousTrack"},
        {"KivPlayer", 5, "GetName", "GetPingTime"},
        {"KivGroup", 7, "GetName", "GetSize"},
        {"KivBroadcast", 5, "GetNetworkID", "IsPasswordProtected"},
        {"KivNet", 14, "AddBaseNetObject", "GetBroadcastTimeOut"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.key);
        // An ASSERT inside the loop ends the whole test at the first class that has no record.
        const Script::ScriptClassRecord* record = FindClassRecord(row.key);
        ASSERT_NE(record, nullptr);
        const std::vector<std::string> names = Names(*record);
        // The size is asserted before front() and back() are read, so neither is ever called on an
        // empty vector.
        ASSERT_EQ(static_cast<int>(names.size()), row.entries);
        EXPECT_EQ(names.front(), row.first);
        EXPECT_EQ(names.back(), row.last);
        // A set of the names is only as large as the vector when no name appears twice.
        EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
    }

    // The sound: the shared data-class entries ("AddManagedObject" behind the
    // tile-map queries, the network-record values behind "RunScript"), then
    // its own fifteen.
    const Script::ScriptClassRecord* sound = FindClassRecord("Sound");
    ASSERT_NE(sound, nullptr);
    const std::vector<std::string> names = Names(*sound);
    const std::vector<std::string> own = {"GetFileName", "Play",         "Stop",         "Pause",     "Rewind",
                                          "IsPlaying",   "SetVolume",    "GetVolume",    "SetPitch",  "GetPitch",
                                          "SetIntensity", "GetIntensity", "SetLooping",  "GetLooping", "Clone"};
    std::vector<std::string> shared = Names(Kivo::ScriptBinding::DataClassGameObjectMethods());
    // The extra 2 are "SaveNetworkData" and "LoadNetworkData", checked just below. For example, 40
    // shared entries would require 40 + 2 + 15 = 57 names.
    ASSERT_EQ(names.size(), shared.size() + 2 + own.size());
    // The last fifteen names must match the sound's own list in exactly this order.
    EXPECT_EQ(std::vector<std::string>(names.end() - 15, names.end()), own);
    // The lambda returns a name's index, or names.size() when the name is missing. The checks
    // below rely on that value to mean "absent".
    const auto at = [&](const char* name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
    EXPECT_EQ(names.front(), "ObjectFunction");
    EXPECT_EQ(at("SaveNetworkData"), at("RunScript") + 1);
    EXPECT_EQ(at("LoadNetworkData"), at("RunScript") + 2);
    const auto hotSpot = at("GetTileMapStaticEntries_UsingHotSpot");
    // The hot-spot query may be missing from the table, and only when it is present must
    // "AddManagedObject" follow it directly.
    if (hotSpot < static_cast<long>(names.size())) {
        EXPECT_EQ(at("AddManagedObject"), hotSpot + 1);
    }
    // None of these three may appear in the sound's table, so for each of them at() must equal the
    // table's size.
    for (const char* absent : {"ChangeNetworkOwner", "GetCollidedCircleData", "GetCollidedSpriteData"})
        EXPECT_EQ(at(absent), static_cast<long>(names.size())) << absent;
}

// A sound and a jukebox in a running game on the null backend: played,
// paused and stopped from a script, "IsPlaying" following each step.
TEST_F(ScriptSoundNetTest, SoundAndJukeBoxPlayAndStop) {
    RunningGame running;
    // L is pointed at the master state so that the script calls below run in the same state as the
    // game.
    L = Script::GetMasterState();
    // The returned path is set as a script global and compared with what GetFileName answers.
    const Core::String path = WriteTone("Sounds", "door.wav", 2.0, 0.5f);
    Core::SmartPointer<Kivo::Sound> sound(ENGINE_NEW Kivo::Sound(path, 0, 10.0f, false, 0.0f, false));
    running.Layer().AddGameObject(sound.Get());
    // Without a loaded buffer the play and stop rows would have nothing to check, so the test
    // stops here.
    ASSERT_NE(sound->GetBuffer(), nullptr);
    Core::SmartPointer<Kivo::JukeBox> jukeBox(ENGINE_NEW Kivo::JukeBox(WriteTracks(2, 2.0)));
    SetGlobal("s", sound.Get());
    SetGlobal("j", jukeBox.Get());
    lua_pushstring(L, path.c_str());
    lua_setglobal(L, "path");

    // A wrong argument kind gives no return values at all. A volume of -1, a missing volume and a
    // pitch of 0 leave the last accepted values of 0.5 and 2 in place. An intensity of -4 is kept
    // as given.
    const struct {
        const char* what;
        const char* truth;
    } soundRows[] = {
        {"silent at first", "s:IsPlaying() == false and s:GetFileName() == path"},
        {"plays", "s:Play() == true and s:IsPlaying()"},
        {"already playing", "s:Play() == false and s:IsPlaying()"},
        {"a restart flag of the wrong kind", "select('#', s:Play('yes')) == 0 and s:IsPlaying()"},
        {"paused", "(function() s:Pause(); return s:IsPlaying() == false end)()"},
        {"restarted", "s:Play(true) and s:IsPlaying()"},
        {"stopped", "(function() s:Stop(); return s:IsPlaying() == false end)()"},
        {"volume and its limit", "(function() s:SetVolume(0.5); s:SetVolume(-1); s:SetVolume(); "
                                 "return s:GetVolume() == 0.5 end)()"},
        {"pitch and its limit", "(function() s:SetPitch(2); s:SetPitch(0); return s:GetPitch() == 2 end)()"},
        {"intensity and looping", "(function() s:SetIntensity(-4); s:SetLooping(true); "
                                  "return s:GetIntensity() == -4 and s:GetLooping() end)()"},
        {"plays again after stopping", "s:Play() and s:IsPlaying()"},
        {"a clone of the same file", "(function() local c = s:Clone(); return c:GetFileName() == path "
                                     "and c:GetVolume() == 0.5 and c:IsPlaying() == false end)()"},
    };
    // The rows run in order and depend on one another; "already playing", for example, needs the
    // row before it to have started the sound. Each row is followed by one 1/60 s game step so the
    // game handles the change.
    for (const auto& row : soundRows) {
        SCOPED_TRACE(row.what);
        EXPECT_TRUE(Truth(row.truth));
        running.game.Step(1.0f / 60.0f);
    }
    // The last row left the sound playing, so it is stopped here and one frame is stepped before
    // the voice is checked.
    Do("s:Stop()");
    running.game.Step(1.0f / 60.0f);
    EXPECT_EQ(sound->GetVoice(), nullptr);  // handed back in the frame after the stop

    // With two tracks, NextTrack on track 1 stays on 1, and PlayMusic(7) falls back to track 0. A
    // stopped jukebox reports track -1. SetShuffle() with no argument leaves shuffle on.
    const struct {
        const char* what;
        const char* truth;
    } jukeBoxRows[] = {
        {"stopped at first", "j:IsPlaying() == false and j:GetCurrentTrack() == -1 and j:GetMusicVolume() == 0"},
        {"an index of the wrong kind", "select('#', j:PlayMusic('x')) == 0 and j:IsPlaying() == false"},
        {"the first track", "j:PlayMusic() and j:IsPlaying() and j:GetCurrentTrack() == 0"},
        {"the next track", "(function() j:NextTrack(); return j:GetCurrentTrack() == 1 and j:IsPlaying() end)()"},
        {"none after the last", "(function() j:NextTrack(); return j:GetCurrentTrack() == 1 end)()"},
        {"the previous track", "(function() j:PreviousTrack(); return j:GetCurrentTrack() == 0 end)()"},
        {"paused", "(function() j:PauseMusic(); return j:IsPlaying() == false and j:GetCurrentTrack() == 0 end)()"},
        {"an index out of range starts the first", "j:PlayMusic(7) and j:GetCurrentTrack() == 0 and j:IsPlaying()"},
        {"stopped", "(function() j:StopMusic(); return j:IsPlaying() == false and j:GetCurrentTrack() == -1 end)()"},
        {"an unknown playlist", "j:SetCurrentPlaylist('none') == false and select('#', j:SetCurrentPlaylist(3)) == 0"},
        {"the default playlist", "j:SetCurrentPlaylist('Default') == true"},
        {"fade time never negative", "(function() j:SetFadeTime(-3); return j:GetFadeTime() == 0 end)()"},
        {"flags", "(function() j:SetRepeat(true); j:SetShuffle(true); j:SetShuffle(); "
                  "return j:GetRepeat() and j:GetShuffle() end)()"},
        {"a track by index", "j:PlayMusic(1) and j:GetCurrentTrack() == 1"},
        {"a volume of the wrong kind", "select('#', j:SetMusicVolume(0.25, 'soon')) == 0"},
    };
    // The jukebox is not added to any layer, so it is updated directly after each row instead of
    // through game steps.
    for (const auto& row : jukeBoxRows) {
        SCOPED_TRACE(row.what);
        EXPECT_TRUE(Truth(row.truth));
        jukeBox->Update(1.0f / 60.0f);
    }
    Do("j:SetMusicVolume(0.25)");
    // One update runs after setting the volume and before reading it back. The read is compared
    // with a tolerance because the value is a float passed through Lua's numbers.
    jukeBox->Update(1.0f / 60.0f);
    EXPECT_NEAR(Number("j:GetMusicVolume()"), 0.25, 1e-6);
    EXPECT_TRUE(Truth("(function() j:StopMusic(); return j:IsPlaying() == false end)()"));
    jukeBox->Unload();
}

// Every manager function while no manager is current: false for those with
// a flag result, nothing for the others. Then the same value on a current
// manager (a host side without a session), and again after it shut down.
TEST_F(ScriptSoundNetTest, ManagerFunctionsNeedACurrentManager) {
    // No manager may be current at the start. The rows below also rely on a constructed but
    // unopened KivNet not becoming current.
    ASSERT_EQ(Kivo::KivNet::GetCurrent(), nullptr);
    Kivo::KivNet net;
    Core::SmartPointer<Kivo::KivPlayer> player(ENGINE_NEW Kivo::KivPlayer(7));
    Core::SmartPointer<Kivo::KivGroup> group(ENGINE_NEW Kivo::KivGroup("team", nullptr));
    Core::SmartPointer<Kivo::GameObject> object(ENGINE_NEW Kivo::GameObject());
    // The template name is recorded so the test can show that a failed AddBaseNetObject leaves the
    // object unchanged.
    const Core::String unnamed = object->GetNetworkTemplateName();
    SetGlobal("n", &net);
    SetGlobal("p", player.Get());
    SetGlobal("gr", group.Get());
    SetGlobal("o", object.Get());

    // kFalse means exactly one value, which is false, and kNothing means no values at all.
    enum Expect { kFalse, kNothing };
    const struct {
        const char* name;
        const char* call;
        Expect expect;
    } rows[] = {
        {"AddBaseNetObject", "n:AddBaseNetObject(o, 'box')", kFalse},
        {"RemoveNetObjectsControlledBy", "n:RemoveNetObjectsControlledBy(p)", kNothing},
        {"CreateGroup", "n:CreateGroup(gr)", kFalse},
        {"DestroyGroup", "n:DestroyGroup(gr)", kFalse},
        {"SendTextMessage", "n:SendTextMessage(true, 'hi')", kFalse},
        {"SendTextMessage", "n:SendTextMessage(true, 'hi', gr, true)", kFalse},
        {"SendTextMessageToPlayer", "n:SendTextMessageToPlayer(false, 'hi', p)", kFalse},
        {"SendDataMessage", "n:SendDataMessage(1, 'data')", kNothing},
        {"SendDataMessageToPlayer", "n:SendDataMessageToPlayer(1, 'data', p)", kNothing},
        {"QueryPlayer", "n:QueryPlayer(1)", kNothing},
        {"QueryPlayer", "n:QueryPlayer('host')", kNothing},
        {"QueryGroup", "n:QueryGroup(1)", kNothing},
        {"QueryGroup", "n:QueryGroup('All_Players', p)", kNothing},
        {"GetSessionPlayers", "n:GetSessionPlayers()", kNothing},
        {"GetSessionPlayersNumber", "n:GetSessionPlayersNumber()", kNothing},
        {"GetLocalPlayer", "n:GetLocalPlayer()", kNothing},
        {"GetBroadcastTimeOut", "n:GetBroadcastTimeOut()", kNothing},
    };
    // Several rows share one function name, so the set gathers each name once.
    std::set<std::string> called;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.call);
        called.insert(row.name);
        const std::pair<int, bool> answer = Answer(row.call);
        // For example, "n:QueryPlayer(1)" with no manager answers (0, false), which matches
        // kNothing.
        EXPECT_EQ(answer.first, row.expect == kFalse ? 1 : 0);
        EXPECT_FALSE(answer.second);
    }
    const std::vector<std::string> names = Names(*FindClassRecord("KivNet"));
    // The set of called names must equal the KivNet table's names. A function added to the table
    // without a row here makes this check fail.
    EXPECT_EQ(called, std::set<std::string>(names.begin(), names.end()));
    EXPECT_EQ(object->GetNetworkTemplateName(), unnamed);

    // Current: the functions reach the manager, whichever manager was pushed.
    Kivo::KivNet host;
    // The session opened here gives a local player "host" with id 1 and an All_Players group with
    // id 1, which the rows below expect.
    ASSERT_TRUE(host.OpenHostSide(nullptr, "host", Network::Kiv_Address("127.0.0.1", 5000)));
    const struct {
        const char* what;
        const char* truth;
    } current[] = {
        {"the local player", "n:GetLocalPlayer():GetName() == 'host' and n:GetLocalPlayer():IsHost()"},
        {"the session's players", "n:GetSessionPlayersNumber() == 1 and #n:GetSessionPlayers() == 1 "
                                  "and n:GetSessionPlayers()[1]:IsLocal()"},
        {"players by id and name", "n:QueryPlayer(1):GetName() == 'host' and n:QueryPlayer('host'):GetID() == 1 "
                                   "and n:QueryPlayer(9) == nil"},
        {"All_Players by id and name", "n:QueryGroup(1):GetName() == 'All_Players' and "
                                       "n:QueryGroup('All_Players'):GetSize() == 1 and n:QueryGroup('x') == nil"},
        {"All_Players is kept already", "n:CreateGroup(n:QueryGroup(1)) == false"},
        {"a group kept once and dropped", "n:CreateGroup(gr) and n:CreateGroup(gr) == false and "
                                          "n:QueryGroup('team'):GetID() == gr:GetID() and n:DestroyGroup(gr) and "
                                          "n:QueryGroup('team') == nil"},
        {"a prototype name once", "n:AddBaseNetObject(o, 'box') and n:AddBaseNetObject(o, 'box') == false"},
        {"texts go out", "n:SendTextMessage(true, 'hi') and n:SendTextMessageToPlayer(true, 'hi', p)"},
        {"the time-out", "n:GetBroadcastTimeOut() == 0.5"},
        {"no owner of the wrong kind", "select('#', n:QueryGroup(1, 'x')) == 0"},
    };
    // Rows run in order. The group row creates "team" and destroys it again, and AddBaseNetObject
    // is accepted only the first time for the same name.
    for (const auto& row : current) {
        SCOPED_TRACE(row.what);
        EXPECT_TRUE(Truth(row.truth));
    }
    // The AddBaseNetObject call accepted while the host was current gave the object the template
    // name "box".
    EXPECT_EQ(object->GetNetworkTemplateName(), "box");
    ASSERT_TRUE(host.Shutdown());
    // After the shutdown no manager is current, so GetLocalPlayer returns no values and
    // CreateGroup answers false.
    EXPECT_TRUE(Truth("select('#', n:GetLocalPlayer()) == 0 and n:CreateGroup(gr) == false"));
}

// Players, groups and heard sessions through their own tables.
TEST_F(ScriptSoundNetTest, PlayersGroupsAndSessions) {
    Core::SmartPointer<Kivo::KivPlayer> ann(
        ENGINE_NEW Kivo::KivPlayer("ann", true, false, Network::Kiv_Address("127.0.0.1", 4000)));
    ann->SetID(3);
    ann->SetPingTime(12.5);
    Core::SmartPointer<Kivo::KivPlayer> bob(ENGINE_NEW Kivo::KivPlayer(2));
    bob->SetName("bob");
    Core::SmartPointer<Kivo::KivGroup> group(ENGINE_NEW Kivo::KivGroup("team", nullptr));
    // This group is owned by ann, so its GetOwner returns a player whose id is 3.
    Core::SmartPointer<Kivo::KivGroup> owned(ENGINE_NEW Kivo::KivGroup("mine", ann.Get()));
    SetGlobal("a", ann.Get());
    SetGlobal("b", bob.Get());
    SetGlobal("g", group.Get());
    SetGlobal("m", owned.Get());
    Kivo::KivBroadcast heard;
    heard.hostName = "Cellar";
    heard.networkId = "cogsley";
    heard.maxPlayers = 4;
    heard.players = 2;
    heard.passwordRequired = true;
    Kivo::ScriptBinding::PushBroadcast(L, heard);
    lua_setglobal(L, "h");
    heard.hostName = "changed";  // the script holds its own copy

    const struct {
        const char* what;
        const char* truth;
    } rows[] = {
        {"a player", "a:GetName() == 'ann' and a:IsLocal() and not a:IsHost() and a:GetID() == 3 "
                     "and a:GetPingTime() == 12.5"},
        {"a group", "g:GetName() == 'team' and g:GetSize() == 0 and g:GetOwner() == nil and m:GetOwner():GetID() == 3"},
        {"players join once", "g:AddPlayer(a) and g:AddPlayer(b) and g:AddPlayer(a) == false and g:GetSize() == 2"},
        {"found by id and name", "g:QueryPlayer(2):GetName() == 'bob' and g:QueryPlayer('ann'):GetID() == 3 and g:QueryPlayer(5) == nil"},
        {"a key of the wrong kind", "select('#', g:QueryPlayer({})) == 0 and select('#', g:RemovePlayer(true)) == 0"},
        {"removed by name and id", "g:RemovePlayer('ann') and g:RemovePlayer(2) and g:RemovePlayer(2) == false "
                                   "and g:GetSize() == 0"},
        {"a heard session", "h:GetHostName() == 'Cellar' and h:GetNetworkID() == 'cogsley' and "
                            "h:GetSessionMaxPlayers() == 4 and h:GetSessionPlayersNumber() == 2 and "
                            "h:IsPasswordProtected()"},
    };
    // The rows depend on order: players are added before they are queried and removed, and
    // removing id 2 a second time answers false.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_TRUE(Truth(row.truth));
    }
    lua_getglobal(L, "h");
    // ToBroadcast returns the copy for the value in h. For the globals table, which holds no
    // broadcast, it returns null.
    const Kivo::KivBroadcast* copy = Kivo::ScriptBinding::ToBroadcast(L, -1);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->hostName, "Cellar");
    EXPECT_EQ(Kivo::ScriptBinding::ToBroadcast(L, LUA_GLOBALSINDEX), nullptr);
    // This pops the value of h pushed above, leaving the stack as it was before the lookup.
    lua_pop(L, 1);
    // The copy lives while the script holds it (the sanitizer build sees a
    // leak or a use after free otherwise).
    Do("h = nil");
    // A full collection runs here, so the copy dropped by "h = nil" is freed within this test.
    lua_gc(L, LUA_GCCOLLECT, 0);
}

// A body driven by forces from a script: added through the game object's
// methods and the physics engine's own tables, it moves as the game runs.
TEST_F(ScriptSoundNetTest, ForcesFromAScriptMoveABody) {
    RunningGame running;
    L = Script::GetMasterState();
    Core::SmartPointer<Kivo::Sprite> box(ENGINE_NEW Kivo::Sprite());
    running.Layer().AddGameObject(box.Get());
    Physics2D::MassProperties mass(1.0f, 1.0f, {});
    Core::SmartPointer<Physics2D::Force> push(
        ENGINE_NEW Physics2D::ConstantForce(Math::Vector2D(10.0f, 0.0f), 100.0f));
    Core::SmartPointer<Physics2D::Force> lift(
        ENGINE_NEW Physics2D::ConstantForce(Math::Vector2D(0.0f, 10.0f), 100.0f));
    SetGlobal("s", box.Get());
    SetGlobal("g", &running.game);
    SetGlobal("mass", &mass);
    SetGlobal("push", push.Get());
    SetGlobal("lift", lift.Get());

    const auto run = [&](int frames) {
        for (int i = 0; i < frames; ++i) running.game.Step(1.0f / 60.0f);
    };
    // AddForce fails until the sprite has physical properties. AddPhysicalProperties then gives it
    // a physics id greater than zero.
    EXPECT_TRUE(Truth("s:AddForce(push) == false and s:AddPhysicalProperties(mass) and s:GetPhysicsId() > 0"));
    EXPECT_TRUE(Truth("s:AddForce(push)"));
    // Thirty steps of 1/60 s make 0.5 s of simulated time under the push.
    run(30);
    // Pushed along x only: moving right, not up.
    EXPECT_TRUE(Truth("s:GetPositionX() > 0.5 and math.abs(s:GetPositionY()) < 1e-3 and s:GetVelocity().X > 2"));
    // The same motion is read through the engine's rigid body for the sprite's physics id, so the
    // sprite and its body must agree.
    EXPECT_TRUE(Truth("(function() local b = g:GetPhysicsEngine():GetRigidBody(s:GetPhysicsId()); "
                      "return b:GetVelocity().X > 2 and b:GetPosition().X > 0.5 end)()"));

    // Every force off and the body stopped: it stays where it is.
    EXPECT_TRUE(Truth("s:RemoveAllForces() and s:SetVelocity(CreateVector(0, 0))"));
    const double x = Number("s:GetPositionX()");
    run(10);
    EXPECT_NEAR(Number("s:GetPositionX()"), x, 1e-4);

    // A force added through the body's own table lifts it.
    EXPECT_TRUE(Truth("g:GetPhysicsEngine():GetRigidBody(s:GetPhysicsId()):AddForce(lift) >= 0"));
    run(30);
    EXPECT_TRUE(Truth("s:GetPositionY() > 0.5 and s:GetVelocity().Y > 2"));
    // The lift acts along y only and the x velocity was zeroed, so x holds within 1e-3.
    EXPECT_NEAR(Number("s:GetPositionX()"), x, 1e-3);

    // The physics tables of this game's world, its body and forces, with
    // wrong arguments and wrong selves.
    Core::SmartPointer<Engine::Sprite> node(ENGINE_NEW Engine::Sprite());
    // A group and an engine-side sprite are handed to the sweep as selves of the wrong class.
    SetWrongSelves(new Kivo::KivGroup("gone", nullptr), node.Get());
    Physics2D::PhysicsEngine* world = running.game.GetPhysicsEngine();
    // The body is looked up by the sprite's physics id, converted to the engine's unsigned id
    // type.
    const Core::SmartPointer<Physics2D::RigidBody> body =
        world->GetRigidBody(static_cast<std::uint32_t>(box->GetPhysicsId()));
    ASSERT_NE(body.Get(), nullptr);
    const struct {
        const char* key;
        Core::Scriptable* object;
    } tables[] = {{"RigidBody", body.Get()},
                  {"ConstantForce", push.Get()},
                  {"MassProperties", &mass},
                  {"PhysicsEngine", world}};  // last: it may take the body away
    // Values out of the engine's range never reach it from a script.
    const Physics2D::RefusalHandler previous =
        Physics2D::SetRefusalHandler([](const char* what) { ADD_FAILURE() << "the engine refused " << what; });
    for (const auto& table : tables) EXPECT_TRUE(SweepMethods(L, table.key, table.object));
    Physics2D::SetRefusalHandler(previous);
    // Two more frames run so the world steps with whatever state the sweep left behind.
    run(2);
}

// Every method of the tables above with wrong arguments and wrong selves.
TEST_F(ScriptSoundNetTest, EveryMethodSurvivesWrongArguments) {
    ScriptFiles::Table()["x"] = "";  // what "SetScript" names before "RunScript"
    RunningGame running;
    L = Script::GetMasterState();
    Core::SmartPointer<Kivo::Sound> sound(
        ENGINE_NEW Kivo::Sound(WriteTone("Sounds", "hum.wav", 0.5, 0.5f), 0, 10.0f, true, 0.0f, false));
    running.Layer().AddGameObject(sound.Get());
    Core::SmartPointer<Kivo::JukeBox> jukeBox(ENGINE_NEW Kivo::JukeBox(WriteTracks(2, 0.5)));
    Core::SmartPointer<Kivo::KivPlayer> player(ENGINE_NEW Kivo::KivPlayer(2));
    Core::SmartPointer<Kivo::KivGroup> group(ENGINE_NEW Kivo::KivGroup("team", player.Get()));
    // The player both owns the group and belongs to it, so the sweep works on a group that is not
    // empty.
    group->AddPlayer(player.Get());
    // A copy of a default broadcast serves as self for the KivBroadcast table.
    Core::SmartPointer<Kivo::ScriptBinding::BroadcastCopy> session(
        ENGINE_NEW Kivo::ScriptBinding::BroadcastCopy(Kivo::KivBroadcast()));
    Kivo::KivNet net;
    Core::SmartPointer<Engine::Sprite> node(ENGINE_NEW Engine::Sprite());
    SetWrongSelves(new Kivo::KivGroup("gone", nullptr), node.Get());

    const struct {
        const char* key;
        Core::Scriptable* object;
    } tables[] = {{"Sound", sound.Get()},         {"JukeBox", jukeBox.Get()}, {"KivPlayer", player.Get()},
                  {"KivGroup", group.Get()},      {"KivBroadcast", session.Get()}, {"KivNet", &net}};
    // This first pass sweeps every table while no manager is current, since net is never opened.
    for (const auto& table : tables) EXPECT_TRUE(SweepMethods(L, table.key, table.object));
    // The manager's functions once more on a current manager.
    Kivo::KivNet host;
    ASSERT_TRUE(host.OpenHostSide(nullptr, "host", Network::Kiv_Address("127.0.0.1", 5000)));
    // The KivNet table is swept again while the host session is current, so its calls reach a
    // manager.
    EXPECT_TRUE(SweepMethods(L, "KivNet", &net));
    EXPECT_TRUE(host.Shutdown());
    // Sweeping the sound's methods must not leave the sound marked for destruction.
    EXPECT_FALSE(sound->IsDestroyRequested());
    jukeBox->Unload();
    // The stack is cleared and a full collection runs, so values left by the sweeps are released
    // before the test's objects go out of scope.
    lua_settop(L, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
}

}  // namespace
