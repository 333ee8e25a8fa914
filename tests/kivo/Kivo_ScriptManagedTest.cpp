// Managed objects (held by counted references, cloned with their holder,
// saved inside its record and read past when its script does not load), the
// level script across a save, the viewport's background from a script, and
// the rows of the game, level and viewport tables.

#include "KivoPhysicsTestSupport.h"
#include "KivoScriptFixture.h"
#include "KivoScriptSweep.h"

#include "Core_ClassRegistry.h"
#include "Core_MemoryFile.h"
#include "Kivo_ParticleEmitter.h"
#include "Kivo_ScriptBinding.h"
#include "Kivo_Sprite.h"
#include "Kivo_Viewport.h"
#include "Script_LuaScript.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <functional>
#include <utility>
#include <string>
#include <vector>

namespace ManagedProbe {

// A record that is nothing but a managed-object block.
class Nest : public Core::Object {
    CORE_DECLARE_CLASS(Nest)
public:
    void Load(Core::File& file) override { managed.Load(file, false); }
    Kivo::ManagedObjects managed;
};

}  // namespace ManagedProbe

CORE_IMPLEMENT_CLASS(ManagedProbe::Nest, "ManagedProbe::Nest")

namespace {

using namespace KivoTest;

class ScriptManagedTest : public KivoScriptTest {};

constexpr std::uint32_t kMarker = 0xC0FFEEu;

// The record of `object` with a marker behind it.
std::vector<unsigned char> SavedBeforeMarker(Core::Object* object) {
    Core::MemoryFile out;
    out << object;
    out << kMarker;
    return out.GetBuffer().bytes;
}

// Reads a T and the marker behind it: the stream must have stayed in step.
template <typename T>
Core::SmartPointer<T> ReadBeforeMarker(const std::vector<unsigned char>& bytes) {
    Core::MemoryFile in(bytes);
    Core::SmartPointer<T> object;
    std::uint32_t marker = 0;
    in >> object >> marker;
    EXPECT_FALSE(in.HasFailed());
    EXPECT_EQ(marker, kMarker);
    return object;
}

bool IsLoaded(LuaScript* script) { return script && !script->IsNotLoaded(); }

// An object that counts the live ones of its kind.
struct Tracked : Core::Object {
    static int live;
    Tracked() { ++live; }
    Tracked(const Tracked&) : Core::Object() { ++live; }
    ~Tracked() override { --live; }
    Core::Object* Clone() const override { return ENGINE_NEW Tracked(*this); }
};
int Tracked::live = 0;

// A holder of managed objects reached from a script as "h", and the way it
// lets go of them.
struct Holder {
    const char* what;
    std::function<Core::Scriptable*()> make;
    std::function<void()> letGo;
    std::function<std::size_t()> count;
};

// "AddManagedObject" on every holder: the holder keeps a counted reference,
// so an object someone else holds too outlives the holder's letting go (no
// second delete), and an object only the holder keeps lives until then.
TEST_F(ScriptManagedTest, ManagedObjectsAreCountedReferences) {
    RunningGame running;
    L = Script::GetMasterState();
    Core::SmartPointer<Kivo::Level> level;
    Core::SmartPointer<Kivo::Sprite> sprite;
    Core::SmartPointer<Kivo::ParticleEmitter> emitter;
    const Holder holders[] = {
        {"game", [&] { return &running.game; }, [&] { running.game.Shutdown(); },
         [&] { return running.game.GetManagedObjectsCount(); }},
        {"level", [&] { return (level = ENGINE_NEW Kivo::Level()).Get(); }, [&] { level->Clear(); },
         [&] { return level->GetManagedObjectsCount(); }},
        {"game object", [&] { return (sprite = ENGINE_NEW Kivo::Sprite()).Get(); }, [&] { sprite->Detach(); },
         [&] { return sprite->GetManagedObjectsCount(); }},
        {"emitter", [&] { return (emitter = ENGINE_NEW Kivo::PointEmitter({0.0f, 0.0f}, 0.0f, 1.0f)).Get(); },
         [&] { emitter = nullptr; }, [&] { return emitter ? emitter->GetManagedObjectCount() : 0u; }},
    };
    for (const Holder& holder : holders) {
        SCOPED_TRACE(holder.what);
        Tracked::live = 0;
        SetGlobal("h", holder.make());
        Core::SmartPointer<Tracked> shared(ENGINE_NEW Tracked());
        Core::SmartPointer<Tracked> handedOver(ENGINE_NEW Tracked());
        Tracked owned;  // count 0: a value nobody counts is never taken
        SetGlobal("shared", shared.Get());
        SetGlobal("handed", handedOver.Get());
        SetGlobal("owned", &owned);
        EXPECT_TRUE(Truth("select('#', h:AddManagedObject(shared, 'shared')) == 0"));
        Do("h:AddManagedObject(handed, 'handed'); h:AddManagedObject(owned, 'owned'); "
            "h:AddManagedObject(h, 'self'); h:AddManagedObject(shared)");
        EXPECT_EQ(holder.count(), 2u);
        EXPECT_EQ(shared->GetRefCount(), 2);
        EXPECT_EQ(owned.GetRefCount(), 0);
        Tracked* const handedRaw = handedOver.Get();
        handedOver = nullptr;
        EXPECT_EQ(Tracked::live, 3);  // the holder keeps the one handed over
        EXPECT_EQ(handedRaw->GetRefCount(), 1);
        holder.letGo();
        EXPECT_EQ(holder.count(), 0u);
        EXPECT_EQ(Tracked::live, 2);  // the shared one and the stack one
        EXPECT_EQ(shared->GetRefCount(), 1);
        shared = nullptr;
        EXPECT_EQ(Tracked::live, 1);
        Do("h = nil; shared = nil; handed = nil; owned = nil");
        lua_gc(L, LUA_GCCOLLECT, 0);
    }
}

// A copy of a scripted object has clones of its managed objects, and its
// script sees its own ones under their names.
TEST_F(ScriptManagedTest, ClonesTakeClonesOfTheirManagedObjects) {
    Scripts::Files()["keeper.lua"] = "function Helper() return helper end\n";
    Core::SmartPointer<Kivo::Sprite> sprite(ENGINE_NEW Kivo::Sprite());
    Core::SmartPointer<Kivo::Sprite> helper(ENGINE_NEW Kivo::Sprite());
    helper->SetName("helper");
    sprite->SetScriptName("keeper.lua");
    ASSERT_TRUE(sprite->LoadScript());
    sprite->AddManagedObject(helper.Get(), "helper");
    Core::SmartPointer<Kivo::ParticleEmitter> emitter(ENGINE_NEW Kivo::PointEmitter({0.0f, 0.0f}, 0.0f, 1.0f));
    emitter->SetScriptName("keeper.lua");
    ASSERT_TRUE(emitter->RunScript());
    emitter->AddManagedObject(helper.Get(), "helper");
    SetGlobal("s", sprite.Get());
    SetGlobal("em", emitter.Get());
    SetGlobal("helper", helper.Get());
    const struct {
        const char* what;
        const char* expression;
    } rows[] = {
        {"the source sees its own", "s:ObjectFunction('Helper', 1):GetID() == helper:GetID()"},
        {"a sprite's clone sees a clone", "(function() local c = s:Clone(); local h = c:ObjectFunction('Helper', 1); "
                                          "return h ~= nil and h:GetID() ~= helper:GetID() and h:GetName() == 'helper' end)()"},
        {"an emitter's clone sees a clone", "(function() local c = em:Clone(); local h = c:ObjectFunction('Helper', 1); "
                                            "return h ~= nil and h:GetID() ~= helper:GetID() and h:GetName() == 'helper' end)()"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_TRUE(Truth(row.expression));
    }
    Core::SmartPointer<Kivo::Sprite> copy(static_cast<Kivo::Sprite*>(sprite->Clone()));
    ASSERT_EQ(copy->GetManagedObjectsCount(), 1u);
    EXPECT_NE(copy->GetManagedObjects().GetEntries()[0].object.Get(), helper.Get());
    EXPECT_EQ(helper->GetRefCount(), 3);  // the test, the sprite and the emitter
    // An unscripted emitter's copy has none.
    Core::SmartPointer<Kivo::ParticleEmitter> plain(ENGINE_NEW Kivo::PointEmitter({0.0f, 0.0f}, 0.0f, 1.0f));
    plain->AddManagedObject(helper.Get(), "helper");
    Core::SmartPointer<Core::Object> plainCopy(plain->Clone());
    EXPECT_EQ(static_cast<Kivo::ParticleEmitter*>(plainCopy.Get())->GetManagedObjectCount(), 0u);
    copy->Detach();
    sprite->Detach();
    lua_gc(L, LUA_GCCOLLECT, 0);

    // Objects that manage each other are copied a few levels deep, not
    // without end; letting go of the copy frees every level of it.
    Tracked::live = 0;
    {
        Core::SmartPointer<Kivo::GameObject> a(ENGINE_NEW Kivo::GameObject());
        Core::SmartPointer<Kivo::GameObject> b(ENGINE_NEW Kivo::GameObject());
        a->AddManagedObject(b.Get(), "b");
        b->AddManagedObject(a.Get(), "a");
        a->AddManagedObject(ENGINE_NEW Tracked(), "t");
        Core::SmartPointer<Core::Object> deep(a->Clone());
        EXPECT_GT(Tracked::live, 1);
        EXPECT_LT(Tracked::live, 16);
        deep = nullptr;
        EXPECT_EQ(Tracked::live, 1);
        a->Detach();
        b->Detach();
    }
    EXPECT_EQ(Tracked::live, 0);
}

// A level saved with its script runs it again on load: "Constructor", the
// managed objects' records, then "Load". A save naming a script that does
// not compile, or a name that is not plain, leaves the level without a
// script, and its managed records are read past: what follows in the
// stream is read in step. The same for a scripted emitter, whose managed
// records come before its own fields.
TEST_F(ScriptManagedTest, SavedManagedRecordsLoadOnlyWithTheirScript) {
    const char* const good =
        "calls = ''\n"
        "function Constructor() calls = calls .. 'C'; local v = self.GetViewport and self:GetViewport('spare')\n"
        "  if v then self:AddManagedObject(v, 'spare') end\n"
        "  if self.GetPositionAndDirection then self:AddManagedObject(self:Clone(), 'twin') end end\n"
        "function Save() calls = calls .. 'S' end\n"
        "function Load() calls = calls .. 'L' end\n"
        "function Calls() return calls end\n";
    const struct {
        const char* name;
        const char* atLoad;  // the script file when the save is read
        bool loaded;
    } rows[] = {{"keep.lua", good, true}, {"keep.lua", "function (", false}, {"..\\keep.lua", good, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.name) + (row.loaded ? " loads" : " does not load"));
        Scripts::Files()["keep.lua"] = good;
        std::vector<unsigned char> levelBytes, emitterBytes;
        {
            Core::SmartPointer<Kivo::Level> level(ENGINE_NEW Kivo::Level());
            Core::SmartPointer<Kivo::Viewport> spare(ENGINE_NEW Kivo::Viewport(1, 2, 30, 40));
            spare->SetName("spare");
            level->AddViewport(spare);
            level->SetScript(row.name);
            ASSERT_TRUE(level->RunScript());
            ASSERT_EQ(level->GetManagedObjectsCount(), 1u);
            levelBytes = SavedBeforeMarker(level.Get());
            level->Clear();

            Core::SmartPointer<Kivo::ParticleEmitter> emitter(ENGINE_NEW Kivo::PointEmitter({5.0f, 6.0f}, 10.0f, 20.0f));
            emitter->SetScriptName(row.name);
            ASSERT_TRUE(emitter->RunScript());
            ASSERT_EQ(emitter->GetManagedObjectCount(), 1u);
            emitterBytes = SavedBeforeMarker(emitter.Get());
        }
        Scripts::Files()["keep.lua"] = row.atLoad;
        testing::internal::CaptureStderr();
        {
            const Core::SmartPointer<Kivo::Level> level = ReadBeforeMarker<Kivo::Level>(levelBytes);
            ASSERT_TRUE(level);
            EXPECT_EQ(IsLoaded(level->GetScript()), row.loaded);
            EXPECT_EQ(level->GetManagedObjectsCount(), row.loaded ? 1u : 0u);
            ASSERT_NE(level->GetViewport(Core::String("spare")), nullptr);
            EXPECT_EQ(level->GetViewport(Core::String("spare"))->GetWidth(), 30);
            if (row.loaded) {
                SetGlobal("l", level.Get());
                EXPECT_TRUE(Truth("l:ObjectFunction('Calls', 1) == 'CL'"));
            }
            level->Clear();
        }
        {
            const Core::SmartPointer<Kivo::ParticleEmitter> emitter =
                ReadBeforeMarker<Kivo::ParticleEmitter>(emitterBytes);
            ASSERT_TRUE(emitter);
            EXPECT_EQ(IsLoaded(emitter->GetScript()), row.loaded);
            EXPECT_EQ(emitter->GetManagedObjectCount(), row.loaded ? 1u : 0u);
            Math::Point2D position;
            Math::Vector2D direction;
            emitter->GetPositionAndDirection(0.0f, position, direction);
            EXPECT_EQ(position.x, 5.0f);  // its own fields came after the block
            EXPECT_EQ(position.y, 6.0f);
        }
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.empty(), row.loaded) << err;
        EXPECT_FALSE(QuitWasPosted());
        lua_gc(L, LUA_GCCOLLECT, 0);
    }

    // A record naming a class nobody registered cannot be read past: the
    // file fails instead of reading on out of step. Blocks nested deeper
    // than a save writes them fail too, before they exhaust the stack.
    Core::MemoryFile bad;
    bad << std::uint32_t{1} << "No::Such" << std::uint32_t{7};
    Core::MemoryFile in(bad.GetBuffer().bytes);
    Kivo::ManagedObjects managed;
    managed.Load(in, false);
    EXPECT_TRUE(in.HasFailed());
    for (const auto& [depth, fails] : {std::pair{0, false}, {8, false}, {9, true}, {5000, true}}) {
        SCOPED_TRACE(depth);
        Core::MemoryFile nested;
        for (int i = 0; i < depth; ++i) nested << std::uint32_t{1} << "ManagedProbe::Nest";
        nested << std::uint32_t{0};
        Core::MemoryFile nestedIn(nested.GetBuffer().bytes);
        Kivo::ManagedObjects outer;
        outer.Load(nestedIn, false);
        EXPECT_EQ(nestedIn.HasFailed(), fails);
    }
}

// "SetBackground" takes a plain file name in the current level's folder of
// viewport backgrounds; anything else changes nothing.
TEST_F(ScriptManagedTest, ViewportBackgroundFromAScript) {
    RunningGame running;
    L = Script::GetMasterState();
    running.game.GetCurrentLevel()->SetName("cave");
    Core::SmartPointer<Kivo::Viewport> viewport(ENGINE_NEW Kivo::Viewport(0, 0, 64, 48));
    SetGlobal("v", viewport.Get());
    const std::string folder = std::string(Kivo::Game::GetDirectory().c_str()) + "\\Resources\\Viewports Backgrounds\\";
    const struct {
        const char* call;
        std::string background;
    } rows[] = {
        {"v:SetBackground('sky.png')", folder + "cave\\sky.png"},
        {"v:SetBackground('../sky.png')", folder + "cave\\sky.png"},
        {"v:SetBackground('a\\\\b.png')", folder + "cave\\sky.png"},
        {"v:SetBackground('..')", folder + "cave\\sky.png"},
        {"v:SetBackground('c:x.png')", folder + "cave\\sky.png"},
        {"v:SetBackground('x\\0.png')", folder + "cave\\sky.png"},
        {"v:SetBackground(3)", folder + "cave\\sky.png"},
        {"v:SetBackground('')", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.call);
        Do(row.call);
        EXPECT_EQ(std::string(viewport->GetBackground().c_str()), row.background);
    }
    Do("v:SetBackground('sky.png')");
    EXPECT_TRUE(Truth("v:GetBackground():sub(-8) == '\\\\sky.png'"));
}

// The tables' rows, in their order; each one swept with wrong arguments.
TEST_F(ScriptManagedTest, TablesHoldTheirRowsInOrder) {
    const struct {
        const char* key;
        std::vector<std::string> names;
    } tables[] = {
        {"Game",
         {"ObjectFunction", "SetTitle", "GetTitle", "SetIcon", "GetIcon", "GetDirectory", "GetExecutableName",
          "GetExecutableNameNoExtension", "GetCurrentLevel", "GetCurrentLevelIndex", "GetLevelsCount", "GoToLevel",
          "GoToNextLevel", "GoToPreviousLevel", "GoToLastLevel", "GoToFirstLevel", "GoToStartingLevel",
          "RestartLevel", "Save", "Load", "GetCollisionEngine", "GetPhysicsEngine", "GetSoundEngine",
          "GetNetworkEngine", "GetSceneGraph", "SetMasterVolume", "GetMasterVolume", "GetResolutionWidth",
          "GetResolutionHeight", "AddCollisionAssets", "GetCollisionAssets", "NetworkStart", "NetworkShutdown",
          "HostNetworkGame", "JoinNetworkGame", "IsNetworkGame", "IsServer", "GetOnlineSessionsCount",
          "GetOnlineSession", "ReplayRecordingStart", "ReplayRecordingStop", "ReplayStart", "ReplayStop",
          "SetDesiredFrameRate", "LockFrameRate", "IsFrameRateLocked", "GetDesiredFrameRate",
          "GetCurrentFrameRate", "GetKeyboard", "GetMouse", "SetVSync", "IsVSync", "ToggleFullScreen",
          "IsFullScreen", "AutoToggleFullScreen", "Exit", "GetReplayFiles", "GetSavedGames", "SetOneWayCollision",
          "AddManagedObject"}},
        {"Level",
         {"ObjectFunction", "AddManagedObject", "SetName", "GetName", "AddLayer", "GetLayersCount", "GetLayer",
          "AddViewport", "RemoveViewport", "GetViewportsCount", "GetViewport", "CreateJukeBox", "GetJukeBox",
          "SetClearBackBuffer", "GetClearBackBuffer", "SetClearColor", "GetClearColor", "GetGameObjects",
          "GetGameObjectsByName", "SetScript", "RunScript"}},
        {"Viewport",
         {"GetWidth", "GetHeight", "Set", "Get", "SetWidth", "SetHeight", "SetPosition", "SetPositionX",
          "SetPositionY", "GetPosition", "GetPositionX", "GetPositionY", "SetClearColor", "GetClearColor",
          "SetCamera", "GetCamera", "SetName", "GetName", "SetBackground", "GetBackground"}},
        {"PointEmitter",
         {"ObjectFunction", "GetPositionAndDirection", "Clone", "SetScript", "RunScript", "AddManagedObject"}},
    };
    for (const auto& table : tables) {
        SCOPED_TRACE(table.key);
        const Script::ScriptClassRecord* record = FindClassRecord(table.key);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(MethodCount(*record), static_cast<int>(table.names.size()));
        std::vector<std::string> names;
        for (const Script::Method* m = record->methods; m->name; ++m) names.push_back(m->name);
        EXPECT_EQ(names, table.names);
    }
    EXPECT_EQ(MethodCount(*FindClassRecord("Game")), 60);
    EXPECT_EQ(MethodCount(*FindClassRecord("Level")), 21);
    EXPECT_EQ(MethodCount(*FindClassRecord("Viewport")), 20);
}

// Without a session the network rows answer false or nothing.
TEST_F(ScriptManagedTest, NetworkRowsWithoutASession) {
    const LoopbackNetwork loopback;
    RunningGame running;
    running.game.SetNetworkPorts(0, 0);
    L = Script::GetMasterState();
    SetGlobal("g", &running.game);
    const struct {
        const char* what;
        const char* expression;
    } rows[] = {
        {"not a network game", "g:IsNetworkGame() == false and g:IsServer() == false"},
        {"an id is a string", "select('#', g:NetworkStart(7)) == 0"},
        {"listening for sessions", "g:NetworkStart('cogsley-test') == true and g:IsNetworkGame() == false"},
        {"no sessions heard", "g:GetOnlineSessionsCount() == 0 and select('#', g:GetOnlineSession(0)) == 0"},
        {"a negative index", "select('#', g:GetOnlineSession(-1)) == 0"},
        {"joining needs a session record", "select('#', g:JoinNetworkGame('me', g, '')) == 0"},
        {"hosting needs four values", "select('#', g:HostNetworkGame('s', 'me', '')) == 0"},
        {"no players, no session", "select('#', g:HostNetworkGame('s', 'me', '', 0)) == 0"},
        {"shutting down a listener", "g:NetworkShutdown() == true and g:IsNetworkGame() == false"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_TRUE(Truth(row.expression));
    }
    lua_settop(L, 0);
}

}  // namespace
