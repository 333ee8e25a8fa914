// The particle system's and the emitters' script tables: a system driven
// from Lua in a running game, emitters handed over and back, the emitter
// tables' shared entries, and every method of the eight tables called with
// wrong arguments.

#include "KivoPhysicsTestSupport.h"
#include "KivoScriptSweep.h"

#include "Engine_Sprite.h"
#include "Kivo_ParticleSystem.h"
#include "Kivo_ScriptBinding.h"
#include "Kivo_Sprite.h"
#include "Script_LuaScript.h"
#include "ScriptTestSupport.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace KivoTest;

// Scripts named by their file name under the game's script folder.
bool ReadScriptByFileName(const char* path, std::string& contents) {
    std::string name = path;
    const std::size_t cut = name.find_last_of("\\/");
    return ScriptFiles::Read(cut == std::string::npos ? path : name.substr(cut + 1).c_str(), contents);
}

class ScriptParticlesTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        Script::SetFileReader(&ReadScriptByFileName);
        ScriptFiles::Table()["x"] = "";  // what the sweep's "SetScript" names before "RunScript"
    }
    void TearDown() override {
        // No script ended the program or showed an error box.
        EXPECT_FALSE(QuitWasPosted());
        EXPECT_TRUE(Boxes().empty());
        ScriptTest::TearDown();
    }
    // Whether the value of the Lua expression has the metatable registered
    // under `key`.
    bool HasMetatable(const std::string& expression, const char* key) {
        Do("__value = " + expression);
        lua_getglobal(L, "__value");
        const bool has = lua_getmetatable(L, -1) != 0;
        luaL_getmetatable(L, key);
        const bool same = has && lua_rawequal(L, -1, -2);
        lua_settop(L, 0);
        Do("__value = nil");
        return same;
    }
    void SetGlobal(const char* name, Core::Scriptable* object) {
        object->PushToLua(L);
        lua_setglobal(L, name);
    }
    // A running game's system of `count` particles in its first layer.
    static SmartPointer<Kivo::ParticleSystem> AddSystem(RunningGame& running, std::uint32_t count) {
        SmartPointer<Kivo::ParticleSystem> system(ENGINE_NEW Kivo::ParticleSystem("", count, 256.0f, {0.0f, 0.0f}));
        EXPECT_TRUE(running.Layer().AddGameObject(system.Get()));
        return system;
    }
};

// The names of a registered table, in order.
std::vector<std::string> MethodNames(const char* key) {
    std::vector<std::string> names;
    if (const Script::ScriptClassRecord* record = FindClassRecord(key)) {
        for (const Script::Method* m = record->methods; m->name; ++m) names.emplace_back(m->name);
    }
    return names;
}

std::ptrdiff_t IndexOf(const std::vector<std::string>& names, const char* name) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) return static_cast<std::ptrdiff_t>(i);
    }
    return -1;
}

// Set from Lua, read back from Lua, then seen in the particles a few frames
// later: colours, gravity and the emission rate reach the simulation.
TEST_F(ScriptParticlesTest, ParametersFromLuaReachTheParticles) {
    RunningGame running;
    L = Script::GetMasterState();
    SmartPointer<Kivo::ParticleSystem> system = AddSystem(running, 32);
    SetGlobal("ps", system.Get());

    const struct {
        const char* what;
        const char* statement;
        const char* check;
    } rows[] = {
        {"emission rate", "ps:SetEmissionRate(40, 60)",
         "(function() local a, b = ps:GetEmissionRate(); return a == 40 and b == 60 end)()"},
        {"one number is not a range", "ps:SetEmissionRate(5)",
         "(function() local a, b = ps:GetEmissionRate(); return a == 40 and b == 60 end)()"},
        {"life time", "ps:SetParticleLifeTime(10, 10)", "select(2, ps:GetParticleLifeTime()) == 10"},
        {"speed", "ps:SetParticleSpeed(0, 0)", "select('#', ps:GetParticleSpeed()) == 2"},
        {"rotation speed", "ps:SetParticleRotationSpeed(-2, 3)", "select(2, ps:GetParticleRotationSpeed()) == 3"},
        {"starting colours", "ps:SetParticleStartingColor(CreateColor(1, 0, 0, 1), CreateColor(1, 0, 0, 1))",
         "(function() local a, b = ps:GetParticleStartingColor(); return a.R == 1 and a.G == 0 and b.A == 1 end)()"},
        {"ending colours", "ps:SetParticleEndingColor(CreateColor(1, 0, 0, 1), CreateColor(1, 0, 0, 1))",
         "(function() local a, b = ps:GetParticleEndingColor(); return b.R == 1 and b.B == 0 end)()"},
        {"one colour is not a pair", "ps:SetParticleEndingColor(CreateColor(0, 1, 0, 1))",
         "ps:GetParticleEndingColor().G == 0"},
        {"gravity", "ps:SetGravity(CreateVector(0, -100))", "ps:GetGravity().X == 0 and ps:GetGravity().Y == -100"},
        {"gravity that is not finite", "ps:SetGravity(CreateVector(0, 0/0))", "ps:GetGravity().Y == -100"},
        {"scales", "ps:SetParticleStartingScale(CreateVector(2, 2), CreateVector(3, 3))",
         "select(2, ps:GetParticleStartingScale()).X == 3"},
        {"scales are two vectors, not numbers", "ps:SetParticleEndingScale(4, 4)",
         "ps:GetParticleEndingScale().X == 1"},
        {"direction mode", "ps:SetParticleDirection(1)", "ps:GetParticleDirection() == 1"},
        {"recycling", "ps:SetRecycleParticles(false)", "ps:GetRecycleParticles() == false"},
        {"recycling again", "ps:SetRecycleParticles(true)", "ps:GetRecycleParticles()"},
        {"destroy if not recycling", "ps:SetDestroyIfNotRecycling(false)", "not ps:GetDestroyIfNotRecycling()"},
        {"source blend factor", "ps:SetSrcBlendFactor(1)", "ps:GetSrcBlendFactor() == 1"},
        {"source factor past the last", "ps:SetSrcBlendFactor(11)", "ps:GetSrcBlendFactor() == 1"},
        {"negative source factor", "ps:SetSrcBlendFactor(-1)", "ps:GetSrcBlendFactor() == 1"},
        {"saturate is a source factor", "ps:SetSrcBlendFactor(10)", "ps:GetSrcBlendFactor() == 10"},
        {"and not a destination factor", "ps:SetDstBlendFactor(10)", "ps:GetDstBlendFactor() == 7"},
        {"destination blend factor", "ps:SetDstBlendFactor(1)", "ps:GetDstBlendFactor() == 1"},
        {"HUD", "ps:SetHUDObject(true)", "ps:IsHUDObject()"},
        {"HUD off", "ps:SetHUDObject(false)", "not ps:IsHUDObject()"},
        {"local coordinates", "ps:SetUseLocalCoordinates(false)", "not ps:GetUseLocalCoordinates()"},
        {"a viewport past the last", "", "ps:IsInViewport(99) == false"},
        {"a viewport by index", "", "type(ps:IsInViewport(0)) == 'boolean'"},
        {"no warm-up for nothing", "ps:WarmUp(0); ps:WarmUp(-1); ps:WarmUp(0/0); ps:WarmUp()", "ps:GetAge() == 0"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Do(row.statement);
        EXPECT_TRUE(Truth(row.check));
    }
    Do("ps:SetParticleDirection(0); ps:SetSrcBlendFactor(6); ps:SetDstBlendFactor(7)");
    Do("ps:SetUseLocalCoordinates(true)");

    // Four frames of 0.05 s at 40 to 60 per second: 2 or 3 particles each.
    for (int i = 0; i < 4; ++i) running.game.Step(0.05f);
    EXPECT_GE(system->GetAliveCount(), 8u);
    EXPECT_LE(system->GetAliveCount(), 12u);
    Kivo::ParticleSystem::DrawingRecord* drawing = system->GetDrawingRecords();
    for (std::size_t i = 0; i < system->GetParticles().size(); ++i) {
        const Kivo::Particle& particle = system->GetParticles()[i];
        if (!particle.alive) continue;
        SCOPED_TRACE(i);
        EXPECT_EQ(particle.startingColor.r, 1.0f);
        EXPECT_EQ(particle.startingColor.g, 0.0f);
        EXPECT_EQ(drawing[i].red, 1.0f);
        EXPECT_EQ(drawing[i].green, 0.0f);
        // No speed: gravity alone moves them, downwards.
        EXPECT_LT(particle.position.y, particle.birthPosition.y);
        EXPECT_EQ(particle.position.x, particle.birthPosition.x);
    }
}

// A warm-up a script asks for is bounded (a minute of updates at most), and
// one asked for by a script that the warm-up's own updates call (here the
// emitter's "Update") is not made: it would start over without end.
TEST_F(ScriptParticlesTest, WarmUpIsBoundedAndNotNested) {
    ScriptFiles::Table()["warm.lua"] = "updates = 0\n"
                                       "function Update(dt) updates = updates + 1; if target then target:WarmUp(1) end end\n"
                                       "function Updates() return updates end\n";
    RunningGame running;
    L = Script::GetMasterState();
    SmartPointer<Kivo::ParticleSystem> system = AddSystem(running, 4);
    system->SetLifeTime(1e6f);  // its age counts the updates
    SetGlobal("ps", system.Get());
    Do("ps:WarmUp(1e30)");
    EXPECT_NEAR(system->GetAge(), 60.0f, 0.1f);

    SmartPointer<Kivo::ParticleEmitter> emitter(ENGINE_NEW Kivo::PointEmitter());
    system->SetEmitter(emitter.Get());
    SetGlobal("em", emitter.Get());
    Do("em:SetScript('warm.lua'); em:RunScript()");
    ASSERT_NE(emitter->GetScript(), nullptr);
    emitter->GetScript()->SetGlobalObject("target", system.Get());
    Do("ps:ResetAge(); ps:WarmUp(0.5)");
    EXPECT_NEAR(system->GetAge(), 0.5f, 0.001f);
    EXPECT_EQ(Number("em:ObjectFunction('Updates', 1)"), 50);
    // From a frame: one warm-up of 100 updates, not one per update it makes.
    Do("ps:ResetAge()");
    running.game.Step(0.05f);
    EXPECT_NEAR(system->GetAge(), 1.05f, 0.01f);
    EXPECT_EQ(Number("em:ObjectFunction('Updates', 1)"), 50 + 101);
}

// "SetEmitter" takes an emitter userdata and keeps it counted; "GetEmitter"
// answers it, or nothing without one.
TEST_F(ScriptParticlesTest, EmitterRoundTrip) {
    RunningGame running;
    L = Script::GetMasterState();
    SmartPointer<Kivo::ParticleSystem> system = AddSystem(running, 8);
    system->SetEmissionRate(100.0f, 100.0f);
    SetGlobal("ps", system.Get());
    SmartPointer<Kivo::ParticleEmitter> line(ENGINE_NEW Kivo::LineEmitter({0.0f, 5.0f}, {10.0f, 5.0f}));
    SetGlobal("line", line.Get());
    SmartPointer<Kivo::Sprite> sprite(ENGINE_NEW Kivo::Sprite());
    SetGlobal("sprite", sprite.Get());

    EXPECT_TRUE(HasMetatable("ps:GetEmitter()", "PointEmitter"));
    Do("ps:SetEmitter(line)");
    EXPECT_EQ(system->GetEmitter(), line.Get());
    EXPECT_TRUE(Truth("(function() local p, d = ps:GetEmitter():GetPositionAndDirection(0); "
                      "return p.Y == 5 and d.X == 0 and d.Y == 1 end)()"));
    EXPECT_TRUE(HasMetatable("ps:GetEmitter()", "LineEmitter"));
    for (const char* wrong : {"ps:SetEmitter(sprite)", "ps:SetEmitter(1)", "ps:SetEmitter()", "ps:SetEmitter(ps)"}) {
        Do(wrong);
        EXPECT_EQ(system->GetEmitter(), line.Get()) << wrong;
    }
    // A clone only the script holds stays with the system once the script
    // lets go of it.
    Do("ps:SetEmitter(line:Clone())");
    lua_gc(L, LUA_GCCOLLECT, 0);
    ASSERT_NE(system->GetEmitter(), line.Get());
    EXPECT_NE(dynamic_cast<Kivo::LineEmitter*>(system->GetEmitter()), nullptr);
    EXPECT_EQ(system->GetEmitter()->GetRefCount(), 1);
    running.game.Step(0.05f);
    EXPECT_GT(system->GetAliveCount(), 0u);
    EXPECT_EQ(system->GetParticles()[0].birthPosition.y, 5.0f);

    // An emitter whose script hands the system another emitter while the
    // system is asking it lives to the end of that call.
    ScriptFiles::Table()["swap.lua"] =
        "function Update(dt) target:SetEmitter(other) end\n"
        "function GetPositionAndDirection(dt) target:SetEmitter(other); return CreatePoint(1, 1), CreateVector(0, 1) end\n";
    for (const char* when : {"update", "reset"}) {
        SCOPED_TRACE(when);
        Kivo::ParticleEmitter* swapping = ENGINE_NEW Kivo::ParticleEmitter();
        system->SetEmitter(swapping);  // the system holds it alone
        SetGlobal("swapping", swapping);
        Do("swapping:SetScript('swap.lua'); swapping:RunScript()");
        ASSERT_NE(swapping->GetScript(), nullptr);
        swapping->GetScript()->SetGlobalObject("target", system.Get());
        swapping->GetScript()->SetGlobalObject("other", line.Get());
        if (std::strcmp(when, "update") == 0) {
            system->Update(0.05f);
        } else {
            system->Reset();
        }
        EXPECT_EQ(system->GetEmitter(), line.Get());
    }

    SmartPointer<Core::Object> bare(Core::CreateObject("Kivo::ParticleSystem"));
    SetGlobal("bare", bare.Get());
    EXPECT_TRUE(Truth("select('#', bare:GetEmitter()) == 0"));
    lua_settop(L, 0);
}

// The system's "Clone" runs the system's script in the copy as itself, and
// the copy's emitter is a copy running its own script.
TEST_F(ScriptParticlesTest, CloneRunsTheScriptsAsTheCopies) {
    ScriptFiles::Table()["ps.lua"] = "function MyName() return self:GetName() end\n";
    ScriptFiles::Table()["spot.lua"] =
        "function GetPositionAndDirection(dt) return CreatePoint(7, -3), CreateVector(0, 1) end\n"
        "function Constructor() made = CreateVector(1, 2) end\n"
        "function OnClone(source) cloned = source ~= self end\n"
        "function Cloned() return cloned end\n";
    RunningGame running;
    L = Script::GetMasterState();
    SmartPointer<Kivo::ParticleSystem> system = AddSystem(running, 4);
    system->SetName("original");
    SmartPointer<Kivo::ParticleEmitter> spot(ENGINE_NEW Kivo::ParticleEmitter());
    SmartPointer<Kivo::Sprite> managed(ENGINE_NEW Kivo::Sprite());
    system->SetEmitter(spot.Get());
    SetGlobal("ps", system.Get());
    SetGlobal("spot", spot.Get());
    SetGlobal("managed", managed.Get());
    Do("ps:SetScript('ps.lua'); ps:RunScript(); spot:SetScript('spot.lua'); spot:RunScript()");
    Do("spot:AddManagedObject(managed, 'helper'); spot:AddManagedObject(managed); spot:AddManagedObject(spot, 'me')");
    ASSERT_EQ(spot->GetManagedObjectCount(), 1u);

    Do("copy = ps:Clone(); copy:SetName('copy')");
    EXPECT_TRUE(Truth("copy:ObjectFunction('MyName', 1) == 'copy' and ps:ObjectFunction('MyName', 1) == 'original'"));
    lua_getglobal(L, "copy");
    auto* copy = Script::GetObject<Kivo::ParticleSystem>(L, -1);
    lua_pop(L, 1);
    ASSERT_NE(copy, nullptr);
    Kivo::ParticleEmitter* copied = copy->GetEmitter();
    ASSERT_NE(copied, nullptr);
    ASSERT_NE(copied, spot.Get());
    ASSERT_NE(copied->GetScript(), nullptr);
    EXPECT_TRUE(copied->IsScriptCloned());
    // Its managed object is a copy, stored under its name in its script.
    ASSERT_EQ(copied->GetManagedObjectCount(), 1u);
    EXPECT_NE(copied->GetManagedObjects().GetEntries()[0].object.Get(), managed.Get());
    lua_State* T = copied->GetScript()->GetState();
    lua_getglobal(T, "helper");
    EXPECT_EQ(Script::GetObject<Kivo::Sprite>(T, -1), copied->GetManagedObjects().GetEntries()[0].object.Get());
    lua_getglobal(T, "cloned");
    EXPECT_TRUE(lua_toboolean(T, -1));
    lua_settop(T, 0);
    copy->SetEmissionRate(100.0f, 100.0f);
    copy->Update(0.05f);
    ASSERT_GT(copy->GetAliveCount(), 0u);
    EXPECT_EQ(copy->GetParticles()[0].birthPosition.x, 7.0f);
    Do("copy = nil");

    // A copy whose "OnClone" copies its source again: copies of copies stop
    // at a fixed depth.
    ScriptFiles::Table()["again.lua"] = "function OnClone(source) source:Clone() end\n";
    SmartPointer<Kivo::ParticleEmitter> again(ENGINE_NEW Kivo::CircleEmitter());
    SetGlobal("again", again.Get());
    Do("again:SetScript('again.lua'); again:RunScript(); again:Clone()");
    lua_gc(L, LUA_GCCOLLECT, 0);
}

// The seven emitter tables hold the same six entries, each emitter reaches
// its own kind's table, and the entries work on every kind.
TEST_F(ScriptParticlesTest, EveryEmitterTableHasItsSixEntries) {
    ScriptFiles::Table()["tick.lua"] = "ticks = 0\nfunction Update(dt) ticks = ticks + 1 end\n"
                                       "function Ticks(add) return ticks + (add or 0) end\n";
    const std::vector<std::string> six = {"ObjectFunction", "GetPositionAndDirection", "Clone",
                                          "SetScript",      "RunScript",               "AddManagedObject"};
    const struct {
        const char* key;
        SmartPointer<Kivo::ParticleEmitter> emitter;
        float x, y;  // where the kind places a particle (the base emitter: left alone)
    } rows[] = {
        {"ParticleEmitter", SmartPointer<Kivo::ParticleEmitter>(ENGINE_NEW Kivo::ParticleEmitter()), 0, 0},
        {"PointEmitter", SmartPointer<Kivo::ParticleEmitter>(ENGINE_NEW Kivo::PointEmitter({3, 4}, 90, 90)), 3, 4},
        {"LineEmitter", SmartPointer<Kivo::ParticleEmitter>(ENGINE_NEW Kivo::LineEmitter({2, 2}, {2, 2})), 2, 2},
        {"CircleEmitter", SmartPointer<Kivo::ParticleEmitter>(ENGINE_NEW Kivo::CircleEmitter({5, 5}, 0)), 5, 5},
        {"DiskEmitter", SmartPointer<Kivo::ParticleEmitter>(ENGINE_NEW Kivo::DiskEmitter({-1, 1}, 0)), -1, 1},
        {"RectangleEmitter", SmartPointer<Kivo::ParticleEmitter>(ENGINE_NEW Kivo::RectangleEmitter(6, 6, 0, 0)), 6, 6},
        {"FilledRectangleEmitter",
         SmartPointer<Kivo::ParticleEmitter>(ENGINE_NEW Kivo::FilledRectangleEmitter(8, 9, 0, 0)), 8, 9},
    };
    SmartPointer<Kivo::Sprite> managed(ENGINE_NEW Kivo::Sprite());
    SetGlobal("managed", managed.Get());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(MethodNames(row.key), six);
        SetGlobal("em", row.emitter.Get());
        EXPECT_TRUE(HasMetatable("em", row.key));
        Do("p = em:GetPositionAndDirection(0)");
        EXPECT_TRUE(Truth("p.X == " + std::to_string(row.x) + " and p.Y == " + std::to_string(row.y)));
        EXPECT_TRUE(HasMetatable("em:Clone()", row.key));
        EXPECT_TRUE(Truth("select('#', em:ObjectFunction('Ticks', 1)) == 0"));  // no script yet
        Do("em:SetScript('tick.lua'); em:RunScript()");
        ASSERT_NE(row.emitter->GetScript(), nullptr);
        row.emitter->Update(0.1f);
        EXPECT_EQ(Number("em:ObjectFunction('Ticks', 1, 10)"), 11);
        Do("em:AddManagedObject(managed, 'helper')");
        EXPECT_EQ(row.emitter->GetManagedObjectCount(), 1u);
    }
    // A script name that leaves the script folder is not run.
    SmartPointer<Kivo::ParticleEmitter> stray(ENGINE_NEW Kivo::PointEmitter());
    SetGlobal("stray", stray.Get());
    Do("stray:SetScript('../tick.lua'); stray:RunScript()");
    EXPECT_FALSE(stray->IsScripted());
    lua_settop(L, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
}

// The particle system's table: the shared game-object entries of the
// data-carrying classes, rearranged, then its own 38 in their order.
TEST_F(ScriptParticlesTest, ParticleSystemTableOrder) {
    const std::vector<std::string> names = MethodNames("ParticleSystem");
    const std::vector<std::string> own = {
        "SetSrcBlendFactor", "GetSrcBlendFactor", "SetDstBlendFactor", "GetDstBlendFactor",
        "IsInViewport", "SetHUDObject", "IsHUDObject", "SetUseLocalCoordinates", "GetUseLocalCoordinates",
        "SetEmitter", "GetEmitter", "SetGravity", "GetGravity", "SetEmissionRate", "GetEmissionRate",
        "SetRecycleParticles", "GetRecycleParticles", "SetDestroyIfNotRecycling", "GetDestroyIfNotRecycling",
        "SetParticleStartingColor", "GetParticleStartingColor", "SetParticleEndingColor",
        "GetParticleEndingColor", "SetParticleLifeTime", "GetParticleLifeTime", "SetParticleRotationSpeed",
        "GetParticleRotationSpeed", "SetParticleSpeed", "GetParticleSpeed", "SetParticleStartingScale",
        "GetParticleStartingScale", "SetParticleEndingScale", "GetParticleEndingScale", "SetParticleDirection",
        "GetParticleDirection", "Reset", "Clone", "WarmUp"};
    const std::vector<std::string> shared = MethodNames("GameObject");
    std::size_t leftOut = 0;
    for (const char* absent : {"ChangeNetworkOwner", "GetCollidedCircleData", "GetCollidedLineSegmentData",
                               "GetCollidedTileMapData", "GetCollidedSpriteData"}) {
        EXPECT_EQ(IndexOf(names, absent), -1) << absent;
        leftOut += IndexOf(shared, absent) >= 0 ? 1 : 0;
    }
    ASSERT_EQ(names.size(), shared.size() - leftOut + 2 + own.size());
    EXPECT_EQ(std::vector<std::string>(names.end() - static_cast<std::ptrdiff_t>(own.size()), names.end()), own);
    EXPECT_EQ(IndexOf(names, "SaveNetworkData"), IndexOf(names, "RunScript") + 1);
    EXPECT_EQ(IndexOf(names, "LoadNetworkData"), IndexOf(names, "RunScript") + 2);
    if (IndexOf(names, "GetTileMapStaticEntries_UsingHotSpot") >= 0) {
        EXPECT_EQ(IndexOf(names, "AddManagedObject"), IndexOf(names, "GetTileMapStaticEntries_UsingHotSpot") + 1);
    }
    // Apart from those moves, the shared entries keep the game object's order.
    std::vector<std::string> rest;
    for (const std::string& name : shared) {
        if (IndexOf(names, name.c_str()) >= 0 && name != "AddManagedObject") rest.push_back(name);
    }
    std::vector<std::string> seen;
    for (std::size_t i = 0; i + own.size() < names.size(); ++i) {
        if (names[i] != "AddManagedObject" && names[i] != "SaveNetworkData" && names[i] != "LoadNetworkData")
            seen.push_back(names[i]);
    }
    EXPECT_EQ(seen, rest);
}

// Every method of the eight tables, with every kind of wrong argument and
// on wrong selves: no error, no values, the stack unchanged.
TEST_F(ScriptParticlesTest, EveryMethodSurvivesWrongArguments) {
    RunningGame running;
    L = Script::GetMasterState();
    SmartPointer<Kivo::ParticleSystem> system = AddSystem(running, 8);
    system->SetParticleLifeTime(0.5f, 2.0f);
    running.game.Step(0.05f);
    SmartPointer<Core::Object> bare(Core::CreateObject("Kivo::ParticleSystem"));
    SmartPointer<Engine::Sprite> other(ENGINE_NEW Engine::Sprite());
    SetGlobal("e", other.Get());
    auto* dead = new Kivo::PointEmitter();
    dead->PushToLua(L);
    lua_setglobal(L, "dead");
    delete dead;

    const struct {
        const char* key;
        SmartPointer<Core::Object> object;
    } tables[] = {
        {"ParticleSystem", SmartPointer<Core::Object>(system.Get())},
        {"ParticleSystem", bare},  // made by class name: no node, particles or emitter
        {"ParticleEmitter", SmartPointer<Core::Object>(ENGINE_NEW Kivo::ParticleEmitter())},
        {"PointEmitter", SmartPointer<Core::Object>(ENGINE_NEW Kivo::PointEmitter())},
        {"LineEmitter", SmartPointer<Core::Object>(ENGINE_NEW Kivo::LineEmitter({0, 0}, {4, 4}))},
        {"CircleEmitter", SmartPointer<Core::Object>(ENGINE_NEW Kivo::CircleEmitter())},
        {"DiskEmitter", SmartPointer<Core::Object>(ENGINE_NEW Kivo::DiskEmitter())},
        {"RectangleEmitter", SmartPointer<Core::Object>(ENGINE_NEW Kivo::RectangleEmitter())},
        {"FilledRectangleEmitter", SmartPointer<Core::Object>(ENGINE_NEW Kivo::FilledRectangleEmitter())},
    };
    for (const auto& table : tables) EXPECT_TRUE(SweepMethods(L, table.key, table.object.Get())) << table.key;
    EXPECT_FALSE(system->IsDestroyRequested());
    running.game.Step(0.05f);  // still a sound system after all that
    lua_settop(L, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
}

}  // namespace
