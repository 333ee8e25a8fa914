// Object scripts, the script values of network records, the metatable keys
// of classes that share a short name, and the framework's script tables
// called with every kind of wrong argument.

#include "KivoPhysicsTestSupport.h"
#include "KivoScriptFixture.h"
#include "KivoScriptSweep.h"

#include "Collision_Common.h"
#include "Core_MemoryFile.h"
#include "Engine_Sprite.h"
#include "Engine_SpriteAnimation.h"
#include "Kivo_JukeBox.h"
#include "Kivo_ParticleSystem.h"
#include "Kivo_ScriptBinding.h"
#include "Kivo_Sprite.h"
#include "Kivo_SpriteAnimation.h"
#include "Kivo_Viewport.h"
#include "PAL_MessagePump.h"
#include "Physics_Force.h"
#include "Script_ClassTable.h"
#include "Script_LuaScript.h"
#include "ScriptTestSupport.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

namespace {

using namespace KivoTest;

// The bytes "SaveNetworkData" writes for the Lua argument list `arguments`.
std::vector<unsigned char> Saved(lua_State* L, Kivo::GameObject& object, const std::string& arguments) {
    Core::MemoryFile out;
    object.SetNetworkFile(&out);
    const std::string code = "s:SaveNetworkData(" + arguments + ")";
    if (luaL_dostring(L, code.c_str()) != 0) {
        ADD_FAILURE() << lua_tostring(L, -1);
        lua_pop(L, 1);
    }
    object.SetNetworkFile(nullptr);
    return out.GetBuffer().bytes;
}

TEST_F(KivoScriptTest, PoseObjectFunctionAndCloneThroughTheMetatable) {
    Scripts::Files()["hero.lua"] =
        "built = 0\n"
        "function Constructor() built = built + 1 end\n"
        "function Add(a, b) return a + b end\n"
        "function Me() return self end\n"
        "function Where() return self:GetPosition() end\n";
    Core::SmartPointer<Kivo::Sprite> sprite(ENGINE_NEW Kivo::Sprite());
    sprite->SetName("hero");
    sprite->SetScriptName("hero.lua");
    ASSERT_TRUE(sprite->LoadScript());
    EXPECT_TRUE(sprite->IsScriptReady());
    SetGlobal("s", sprite.Get());

    const struct {
        const char* what;
        const char* expression;
    } rows[] = {
        {"point table", "(function() s:SetPosition(CreatePoint(3, 4)); local p = s:GetPosition(); "
                        "return p.X == 3 and p.Y == 4 and p.className == 'Point2D' end)()"},
        {"two numbers", "(function() s:SetPosition(5, 6); return s:GetPositionX() == 5 and s:GetPositionY() == 6 end)()"},
        {"not a point leaves it", "(function() s:SetPosition('x'); return s:GetPositionX() == 5 end)()"},
        {"a function of its script", "s:ObjectFunction('Add', 1, 2, 5) == 7"},
        {"no result count, no results", "select('#', s:ObjectFunction('Add', 0, 2, 5)) == 0"},
        {"a missing function", "select('#', s:ObjectFunction('Nothing', 1)) == 0"},
        {"its own self", "s:ObjectFunction('Me', 1):GetID() == s:GetID()"},
        {"a table result", "s:ObjectFunction('Where', 1).Y == 6"},
        {"constructor ran once", "s:ObjectFunction('Me', 1) ~= nil and select(1, s:ObjectFunction('Add', 1, 0, 0)) == 0"},
        {"running a loaded script again does nothing", "(function() s:RunScript(); return s:ObjectFunction('Add', 1, 1, 1) == 2 end)()"},
        {"a clone has its own self", "(function() local c = s:Clone(); local me = c:ObjectFunction('Me', 1); "
                                     "return me:GetID() == c:GetID() and c:GetID() ~= s:GetID() "
                                     "and c:GetPositionX() == 5 end)()"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_TRUE(Truth(row.expression));
    }
    lua_State* T = sprite->GetScript()->GetState();
    lua_getglobal(T, "built");
    EXPECT_EQ(lua_tonumber(T, -1), 1.0);  // the clone loads without "Constructor"
    lua_pop(T, 1);
    EXPECT_EQ(Scripts::Reads()["hero.lua"], 1);
    lua_gc(L, LUA_GCCOLLECT, 0);  // the clone goes with its last script value
    sprite->Detach();
}

TEST_F(KivoScriptTest, SameScriptSharesOneChunkButNotSelf) {
    Scripts::Files()["who.lua"] = "function Who() return self:GetName() end\n";
    Core::SmartPointer<Kivo::Sprite> a(ENGINE_NEW Kivo::Sprite());
    Core::SmartPointer<Kivo::Sprite> b(ENGINE_NEW Kivo::Sprite());
    a->SetName("a");
    b->SetName("b");
    for (auto* object : {a.Get(), b.Get()}) {
        object->SetScriptName("who.lua");
        ASSERT_TRUE(object->LoadScript());
    }
    EXPECT_EQ(Scripts::Reads()["who.lua"], 1);
    EXPECT_EQ(b->GetScriptSource(), a->GetScript());
    EXPECT_EQ(a->GetScript()->GetCompiledChunk(), b->GetScript()->GetCompiledChunk());
    SetGlobal("a", a.Get());
    SetGlobal("b", b.Get());
    EXPECT_TRUE(Truth("a:ObjectFunction('Who', 1) == 'a' and b:ObjectFunction('Who', 1) == 'b'"));
    // Two scripts calling each other without end stop at a fixed depth.
    lua_State* A = a->GetScript()->GetState();
    lua_State* B = b->GetScript()->GetState();
    b->GetScript()->SetGlobalObject("other", a.Get());
    a->GetScript()->SetGlobalObject("other", b.Get());
    for (lua_State* T : {A, B}) {
        ASSERT_EQ(luaL_dostring(T, "depth = 0\nfunction PingPong() depth = depth + 1; "
                                   "return other:ObjectFunction('PingPong', 1) end"), 0);
    }
    EXPECT_TRUE(Truth("select('#', a:ObjectFunction('PingPong', 1)) <= 1"));
    lua_getglobal(A, "depth");
    EXPECT_GT(lua_tonumber(A, -1), 1.0);
    EXPECT_LT(lua_tonumber(A, -1), 40.0);
    lua_settop(A, 0);
    a->Detach();
    b->Detach();
}

TEST_F(KivoScriptTest, ScriptValuesRoundTripPerType) {
    Core::SmartPointer<Kivo::Sprite> sprite(ENGINE_NEW Kivo::Sprite());
    SetGlobal("s", sprite.Get());
    const struct {
        const char* value;
        const char* check;  // on v, the value read back
    } rows[] = {
        {"nil", "v == nil"},
        {"true", "v == true"},
        {"false", "v == false"},
        {"2.5", "v == 2.5"},
        {"-1e300", "v == -1e300"},
        {"'a\\0b'", "v == 'a\\0b'"},
        {"CreatePoint(1, 2)", "v.className == 'Point2D' and v.X == 1 and v.Y == 2"},
        {"{className = 'Point2D', X = 1, Y = 2}", "v.className == 'Point2D' and v.X == 1 and v.Y == 2"},
        {"CreateVector(-3, 0.5)", "v.className == 'Vector2D' and v.X == -3 and v.Y == 0.5"},
        {"CreateColor(0.25, 0.5, 0.75, 1)", "v.className == 'Color' and v.R == 0.25 and v.B == 0.75 and v.A == 1"},
        {"{className = 'Other'}", "v == nil"},
        {"s", "v == nil"},
        {"function() end", "v == nil"},
        {"coroutine.create(function() end)", "v == nil"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        const std::vector<unsigned char> bytes = Saved(L, *sprite, row.value);
        ASSERT_GE(bytes.size(), 4u);
        Core::MemoryFile in(bytes);
        sprite->SetNetworkFile(&in);
        Do("local function pack(...) return select('#', ...), ... end\nn, v = pack(s:LoadNetworkData())");
        sprite->SetNetworkFile(nullptr);
        EXPECT_FALSE(in.HasFailed());
        EXPECT_EQ(in.GetRemaining(), 0u);
        EXPECT_TRUE(Truth("n == 1"));
        EXPECT_TRUE(Truth(row.check));
    }
}

TEST_F(KivoScriptTest, ScriptValueRecordsAndTheirEdges) {
    Core::SmartPointer<Kivo::Sprite> sprite(ENGINE_NEW Kivo::Sprite());
    SetGlobal("s", sprite.Get());

    // The bytes of (true, 2.5, "ab").
    std::vector<unsigned char> golden = {3, 0, 0, 0, 5, 0, 0, 0, 't', 'b', 'o', 'o', 'l', 1,
                                         4, 0, 0, 0, 't', 'n', 'u', 'm'};
    const double half = 2.5;
    unsigned char raw[8];
    std::memcpy(raw, &half, 8);
    golden.insert(golden.end(), raw, raw + 8);
    golden.insert(golden.end(), {6, 0, 0, 0, 's', 't', 'r', 'i', 'n', 'g', 2, 0, 0, 0, 'a', 'b'});
    EXPECT_EQ(Saved(L, *sprite, "true, 2.5, 'ab'"), golden);

    // No arguments: nothing at all, not even a count.
    EXPECT_TRUE(Saved(L, *sprite, "").empty());
    // A table without a class name fails before anything is written.
    {
        Core::MemoryFile out;
        sprite->SetNetworkFile(&out);
        EXPECT_NE(luaL_dostring(L, "s:SaveNetworkData(1, 'x', {})"), 0);
        lua_settop(L, 0);
        sprite->SetNetworkFile(nullptr);
        EXPECT_TRUE(out.GetBuffer().bytes.empty());
    }
    // Outside a network record both do nothing.
    EXPECT_TRUE(Truth("select('#', s:LoadNetworkData()) == 0"));

    // What the caller gets equals what was pushed: a nil in the place of
    // each record that restores nothing, and a count beyond the bytes that
    // follow is bounded by them. More values than a script can take fail
    // the file: their bytes are never read as the fields that follow.
    std::vector<unsigned char> tooMany = {0xa4, 0x1f, 0, 0};  // 8100 nil records, then a field
    for (int i = 0; i < 8100; ++i) tooMany.insert(tooMany.end(), {3, 0, 0, 0, 'n', 'i', 'l'});
    tooMany.insert(tooMany.end(), {7, 0, 0, 0});
    const struct {
        const char* what;
        std::vector<unsigned char> bytes;
        int results;
        bool fails;
    } records[] = {
        {"count 0", {0, 0, 0, 0}, 0, false},
        {"negative count", {0xff, 0xff, 0xff, 0xff}, 0, false},
        {"tuser and tfun",
         {2, 0, 0, 0, 5, 0, 0, 0, 't', 'u', 's', 'e', 'r', 4, 0, 0, 0, 't', 'f', 'u', 'n'}, 2, false},
        {"huge count, one record", {0xff, 0xff, 0xff, 0x7f, 3, 0, 0, 0, 'n', 'i', 'l'}, 1, false},
        {"cut payload", {1, 0, 0, 0, 4, 0, 0, 0, 't', 'n', 'u', 'm', 1, 2}, 0, true},
        {"8100 values", tooMany, 0, true},
    };
    for (const auto& row : records) {
        SCOPED_TRACE(row.what);
        Core::MemoryFile in(row.bytes);
        sprite->SetNetworkFile(&in);
        lua_pushinteger(L, 77);  // a value of the caller's below the call
        lua_getglobal(L, "s");
        lua_getfield(L, -1, "LoadNetworkData");
        lua_insert(L, -2);
        ASSERT_EQ(lua_pcall(L, 1, LUA_MULTRET, 0), 0);
        EXPECT_EQ(lua_gettop(L), 1 + row.results);
        for (int i = 2; i <= lua_gettop(L); ++i) EXPECT_TRUE(lua_isnil(L, i));
        EXPECT_EQ(lua_tointeger(L, 1), 77);
        EXPECT_EQ(in.HasFailed(), row.fails);
        lua_settop(L, 0);
        sprite->SetNetworkFile(nullptr);
    }
}

TEST_F(KivoScriptTest, ClassesSharingAShortNameGetTheirOwnMetatables) {
    Core::SmartPointer<Kivo::Sprite> sprite(ENGINE_NEW Kivo::Sprite());
    Core::SmartPointer<Engine::Sprite> node(ENGINE_NEW Engine::Sprite());
    Core::SmartPointer<Kivo::SpriteAnimation> animation(
        ENGINE_NEW Kivo::SpriteAnimation("none.png", 1, 1, std::vector<float>{0.5f}));
    Core::SmartPointer<Engine::SpriteAnimation> engineAnimation(ENGINE_NEW Engine::SpriteAnimation());
    const struct {
        const char* framework;
        Core::Scriptable* frameworkObject;
        const char* engine;
        Core::Scriptable* engineObject;
        const char* method;  // only the framework class has it
    } pairs[] = {
        {"Kivo::Sprite", sprite.Get(), "Engine::Sprite", node.Get(), "GetName"},
        {"Kivo::SpriteAnimation", animation.Get(), "Engine::SpriteAnimation", engineAnimation.Get(), "GetFramesCount"},
    };
    for (const auto& pair : pairs) {
        SCOPED_TRACE(pair.framework);
        SetGlobal("k", pair.frameworkObject);
        SetGlobal("e", pair.engineObject);
        pair.frameworkObject->PushToLua(L);
        lua_getmetatable(L, -1);
        luaL_getmetatable(L, pair.framework);
        EXPECT_TRUE(lua_rawequal(L, -1, -2));
        pair.engineObject->PushToLua(L);
        lua_getmetatable(L, -1);
        luaL_getmetatable(L, pair.engine);
        EXPECT_TRUE(lua_rawequal(L, -1, -2));
        EXPECT_FALSE(lua_rawequal(L, -1, -4));
        lua_settop(L, 0);
        const std::string method = pair.method;
        EXPECT_TRUE(Truth("select('#', k." + method + "(k)) == 1"));
        EXPECT_TRUE(Truth("select('#', k." + method + "(e)) == 0"));
        EXPECT_FALSE(Truth("pcall(function() return e:" + method + "() end)"));
    }
    // An animation method given a framework sprite.
    SetGlobal("s", sprite.Get());
    EXPECT_TRUE(Truth("select('#', k.GetFramesCount(s)) == 0"));

    // Registry keys are unique; the names scripts see (the part after the
    // namespace) repeat only for the classes that share a short name.
    std::set<std::string> keys;
    std::map<std::string, int> shortNames;
    for (const Script::ScriptClassRecord* record : Script::GetClassRecords()) {
        EXPECT_TRUE(keys.insert(record->name).second) << record->name;
        const std::string key = record->name;
        const std::size_t cut = key.rfind("::");
        ++shortNames[cut == std::string::npos ? key : key.substr(cut + 2)];
    }
    const std::set<std::string> shared = {"Sprite", "Text", "SpriteAnimation"};
    for (const auto& [name, count] : shortNames) {
        if (count > 1) {
            EXPECT_TRUE(shared.count(name)) << name << " seen by scripts for " << count << " classes";
        }
    }
}

// Names a save file may carry, and a save naming a script that does not
// compile: the object loads unscripted and the program goes on.
TEST_F(KivoScriptTest, ScriptNamesFromSavesAreCheckedAndLoadedWithoutQuitting) {
    const struct {
        const char* name;
        bool plain;
    } names[] = {{"enemy.lua", true}, {"a-b_c.1", true},  {"..", false},        {".", false},
                 {"", false},         {"x/y.lua", false}, {"..\\x.lua", false}, {"a b", false}};
    for (const auto& row : names) EXPECT_EQ(Kivo::GameObject::IsPlainScriptName(row.name), row.plain) << row.name;

    Scripts::Files()["good.lua"] =
        "made = 0\nfunction Constructor() made = made + 1 end\nfunction Update(dt) last = dt end\n";
    Scripts::Files()["broken.lua"] = "function (";
    const struct {
        const char* name;
        bool loaded;
        int reads;
    } saves[] = {{"good.lua", true, 1}, {"broken.lua", false, 1}, {"..\\good.lua", false, 0}, {"missing.lua", false, 1}};
    for (const auto& row : saves) {
        SCOPED_TRACE(row.name);
        Scripts::Reads().clear();
        // A record of a scripted, ready object: the script fields end it.
        Kivo::GameObject source;
        source.SetScriptName(row.name);
        Core::MemoryFile out;
        source.Save(out);
        std::vector<unsigned char> bytes = out.GetBuffer().bytes;
        const std::size_t nameBytes = std::strlen(row.name) + 4;
        ASSERT_GT(bytes.size(), nameBytes + 3);
        bytes[bytes.size() - 3 - nameBytes] = 1;  // scripted
        bytes[bytes.size() - 1] = 1;              // ready
        bytes.insert(bytes.end(), 4, 0);          // no managed objects
        Kivo::GameObject loaded;
        Core::MemoryFile in(bytes);
        testing::internal::CaptureStderr();
        loaded.Load(in);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(in.HasFailed());
        EXPECT_EQ(loaded.IsScriptLoaded(), row.loaded);
        EXPECT_TRUE(loaded.IsScripted());  // the record's flag; no hook runs unloaded
        EXPECT_EQ(Scripts::Reads()[row.name], row.reads);
        EXPECT_EQ(err.empty(), row.loaded) << err;
        EXPECT_FALSE(QuitWasPosted());
        if (row.loaded) {
            // A scripted object's script hears of every frame.
            loaded.Update(0.25f);
            lua_State* T = loaded.GetScript()->GetState();
            lua_getglobal(T, "last");
            lua_getglobal(T, "made");
            EXPECT_EQ(lua_tonumber(T, -2), 0.25);
            EXPECT_EQ(lua_tonumber(T, -1), 1.0);
            lua_settop(T, 0);
        }
    }
}

// Every method of the framework tables, called with the object and no
// arguments, with arguments of every wrong kind, and on values that are not
// its object (another class, a dead handle, plain values): never an error,
// nothing below its results touched, and no results for a wrong object.
TEST_F(KivoScriptTest, EveryMethodSurvivesWrongArguments) {
    Scripts::Files()["x"] = "";  // what "SetScript" names before "RunScript"
    const LoopbackNetwork loopback;  // "NetworkStart" listens on a port of its own
    RunningGame running;
    running.game.SetNetworkPorts(0, 0);
    L = Script::GetMasterState();
    Kivo::Layer& layer = running.Layer();
    Core::SmartPointer<Kivo::Sprite> sprite(ENGINE_NEW Kivo::Sprite());
    layer.AddGameObject(sprite.Get());
    // One with a collision object and a body, carrying a mounted one: the
    // rows' values reach both engines through it.
    Collision2D::CollisionActor* actor = AddSquareActor(running.game);
    const SmartPointer<Kivo::Sprite> bodied = AddBox(layer, actor, "bodied", {0.0f, 0.0f}, true, 0.0f);
    const SmartPointer<Kivo::Sprite> rider = AddBox(layer, actor, "rider", {0.0f, 2.0f}, true, 0.0f);
    bodied->Mount(rider.Get());
    running.game.Step(1.0f / 60.0f);
    Core::SmartPointer<Kivo::SpriteAnimation> animation(
        ENGINE_NEW Kivo::SpriteAnimation("none.png", 1, 1, std::vector<float>{0.5f}));
    Core::SmartPointer<Engine::Sprite> node(ENGINE_NEW Engine::Sprite());
    auto* dead = new Kivo::Sprite();
    dead->PushToLua(L);
    lua_setglobal(L, "dead");
    delete dead;

    SetGlobal("e", node.Get());

    Kivo::Level* level = running.game.GetCurrentLevel();
    Core::SmartPointer<Kivo::Viewport> viewport(ENGINE_NEW Kivo::Viewport(0, 0, 64, 48));
    Core::SmartPointer<Kivo::ParticleEmitter> emitter(ENGINE_NEW Kivo::PointEmitter({0.0f, 0.0f}, 0.0f, 90.0f));
    const struct {
        const char* key;
        Core::Scriptable* object;
    } tables[] = {{"Kivo::Sprite", sprite.Get()}, {"Kivo::Sprite", bodied.Get()},
                  {"Kivo::SpriteAnimation", animation.Get()}, {"Level", level}, {"Layer", &layer},
                  {"Viewport", viewport.Get()}, {"Game", &running.game}, {"PointEmitter", emitter.Get()}};
    int swept = 0;
    for (const auto& table : tables) {
        if (SweepMethods(L, table.key, table.object)) ++swept;
    }
    EXPECT_EQ(swept, 8);  // the sprite's table holds the shared game-object entries
    EXPECT_FALSE(sprite->IsDestroyRequested());
    // Whatever the rows did, the bodied pair is still in the engines' range.
    for (const Kivo::GameObject* object : {static_cast<Kivo::GameObject*>(bodied.Get()), static_cast<Kivo::GameObject*>(rider.Get())})
        EXPECT_TRUE(Physics2D::InRange(object->GetPositionX()) && Physics2D::InRange(object->GetPositionY()) &&
                    Physics2D::InRange(object->GetRotationAngle()));
    running.game.Step(1.0f / 60.0f);
    lua_settop(L, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
    running.game.NetworkShutdown();
}

// A level script: "Constructor" once, then "Update" once per frame pass with
// the frame's dt, and the level's own table reachable through "self".
TEST_F(KivoScriptTest, LevelScriptHearsEveryFrame) {
    Scripts::Files()["level.lua"] =
        "frames = {}\n"
        "function Constructor() built = self:GetName() end\n"
        "function Update(dt) frames[#frames + 1] = dt end\n"
        "function Count() return #frames, frames[#frames] end\n";
    Core::SmartPointer<Kivo::Level> level(ENGINE_NEW Kivo::Level());
    level->SetName("cave");
    level->SetScript("level.lua");
    ASSERT_TRUE(level->RunScript());
    for (int i = 0; i < 3; ++i) level->UpdateLayers(0.5f);
    SetGlobal("l", level.Get());
    EXPECT_TRUE(Truth("(function() local n, last = l:ObjectFunction('Count', 2); return n == 3 and last == 0.5 end)()"));
    lua_State* T = level->GetScript()->GetState();
    lua_getglobal(T, "built");
    EXPECT_STREQ(lua_tostring(T, -1), "cave");
    lua_settop(T, 0);
    level->Clear();
    EXPECT_EQ(level->GetScript(), nullptr);
    EXPECT_TRUE(Truth("select('#', l:ObjectFunction('Count', 2)) == 0"));

    // A name from outside: only plain names, and no quitting.
    level->SetScript("../level.lua");
    EXPECT_FALSE(level->RunScript(true));
}

// An object given its script from a script hears every frame of its layer.
TEST_F(KivoScriptTest, ObjectScriptRunFromAScriptHearsEveryFrame) {
    Scripts::Files()["ticker.lua"] =
        "ticks = 0\n"
        "function Update(dt) ticks = ticks + 1 end\n"
        "function Ticks() return ticks end\n";
    RunningGame running;
    L = Script::GetMasterState();
    Core::SmartPointer<Kivo::Sprite> sprite(ENGINE_NEW Kivo::Sprite());
    running.Layer().AddGameObject(sprite.Get());
    SetGlobal("s", sprite.Get());
    EXPECT_TRUE(Truth("(function() s:SetScript('ticker.lua'); s:RunScript(); return true end)()"));
    for (int i = 0; i < 3; ++i) running.game.Step(0.05f);
    EXPECT_TRUE(Truth("s:ObjectFunction('Ticks', 1) >= 3"));
    lua_pushnil(L);
    lua_setglobal(L, "s");
}

// A scripted emitter places the particles of a particle system; its script
// hears every frame, and a clone runs the same chunk as itself.
TEST_F(KivoScriptTest, ScriptedEmitterPlacesParticles) {
    Scripts::Files()["fountain.lua"] =
        "ticks = 0\n"
        "function Update(dt) ticks = ticks + 1 end\n"
        "function GetPositionAndDirection(dt) return CreatePoint(7, -3), CreateVector(1, 0) end\n"
        "function Ticks() return ticks end\n";
    Core::SmartPointer<Kivo::ParticleSystem> system(
        ENGINE_NEW Kivo::ParticleSystem("", 1, 100.0f, {0.0f, 0.0f}));
    system->SetParticleLifeTime(10.0f, 10.0f);
    system->SetParticleSpeed(0.0f, 0.0f);
    system->SetEmissionRate(20.0f, 20.0f);
    Core::SmartPointer<Kivo::ParticleEmitter> emitter(ENGINE_NEW Kivo::ParticleEmitter());
    system->SetEmitter(emitter.Get());
    emitter->SetScriptName("fountain.lua");
    ASSERT_TRUE(emitter->RunScript());
    EXPECT_TRUE(emitter->IsScripted());
    system->Update(0.05f);
    const Kivo::Particle& particle = system->GetParticles()[0];
    ASSERT_TRUE(particle.alive);
    EXPECT_FLOAT_EQ(particle.birthPosition.x, 7.0f);
    EXPECT_FLOAT_EQ(particle.birthPosition.y, -3.0f);

    SetGlobal("em", emitter.Get());
    const struct {
        const char* what;
        const char* expression;
    } rows[] = {
        {"from a script", "(function() local p, d = em:GetPositionAndDirection(0.1); "
                          "return p.X == 7 and p.Y == -3 and d.X == 1 and d.Y == 0 end)()"},
        {"no dt, no values", "select('#', em:GetPositionAndDirection()) == 0"},
        {"updates reach the script", "em:ObjectFunction('Ticks', 1) >= 1"},
        {"a clone runs the chunk", "(function() local c = em:Clone(); local p = c:GetPositionAndDirection(0); "
                                   "return c:ObjectFunction('Ticks', 1) == 0 and p.X == 7 end)()"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_TRUE(Truth(row.expression));
    }
    // Saved and read back by class name: the script runs again, with its
    // "Constructor" and then "Load".
    Scripts::Files()["saved.lua"] = "calls = ''\nfunction Constructor() calls = calls .. 'C' end\n"
                                    "function Load() calls = calls .. 'L' end\n"
                                    "function Calls() return calls end\n";
    Core::SmartPointer<Kivo::ParticleEmitter> point(ENGINE_NEW Kivo::PointEmitter({1.0f, 2.0f}, 0.0f, 90.0f));
    point->SetScriptName("saved.lua");
    ASSERT_TRUE(point->RunScript());
    Core::MemoryFile out;
    out << point.Get();
    Core::MemoryFile in(out.GetBuffer().bytes);
    Core::SmartPointer<Kivo::ParticleEmitter> loaded;
    in >> loaded;
    ASSERT_TRUE(loaded);
    ASSERT_NE(loaded->GetScript(), nullptr);
    SetGlobal("loaded", loaded.Get());
    EXPECT_TRUE(Truth("loaded:ObjectFunction('Calls', 1) == 'CL'"));

    // A script answering what is not a point and a vector leaves the
    // caller's values alone, and so does a script that fails.
    Scripts::Files()["odd.lua"] = "function GetPositionAndDirection() return 0/0, error('x') end\n";
    Core::SmartPointer<Kivo::ParticleEmitter> odd(ENGINE_NEW Kivo::ParticleEmitter());
    odd->SetScriptName("odd.lua");
    ASSERT_TRUE(odd->RunScript());
    Math::Point2D position(1.0f, 2.0f);
    Math::Vector2D direction(3.0f, 4.0f);
    odd->GetPositionAndDirection(0.1f, position, direction);
    EXPECT_EQ(position.x, 1.0f);
    EXPECT_EQ(direction.y, 4.0f);
    lua_gc(L, LUA_GCCOLLECT, 0);
}

// The mass properties a script asks for are its own values: asked again and
// again, nothing is left behind (the sanitizer build checks for leaks).
TEST_F(KivoScriptTest, MassPropertiesAreTheScriptsOwnValues) {
    RunningGame running;
    L = Script::GetMasterState();
    Core::SmartPointer<Kivo::Sprite> sprite(ENGINE_NEW Kivo::Sprite());
    running.Layer().AddGameObject(sprite.Get());
    Physics2D::MassProperties mass;
    mass.SetMass(2.0f);
    mass.SetInertia(3.0f);
    ASSERT_TRUE(sprite->AddPhysicalProperties(mass));
    SetGlobal("s", sprite.Get());
    EXPECT_TRUE(Truth("(function() local m; for i = 1, 1000 do m = s:GetMassProperties() end; "
                      "return m.Mass == 2 and m.Inertia == 3 and m.CenterOfMass.className == 'Point2D' end)()"));
    EXPECT_TRUE(Truth("select('#', s.GetMassProperties(e)) == 0"));
}

// A script saves and loads the game by name; names that are not plain file
// names (a NUL inside included) are refused before any request is made.
TEST_F(KivoScriptTest, GameSavesAndLoadsByName) {
    RunningGame running;
    L = Script::GetMasterState();
    SetGlobal("g", &running.game);
    EXPECT_TRUE(Truth("g:GetResolutionWidth() == " + std::to_string(running.game.GetResolutionWidth()) +
                      " and g:GetResolutionHeight() == " + std::to_string(running.game.GetResolutionHeight())));
    for (const char* name : {"'../up'", "'a/b'", "'a\\0b'", "''", "7", "{}"}) {
        SCOPED_TRACE(name);
        Do(std::string("g:Save(") + name + "); g:Load(" + name + ")");
        EXPECT_EQ(running.game.GetRequest(), Kivo::Game::kRequestIdle);
    }
    Do("g:Save('slot')");
    running.game.Step(0.01f);
    EXPECT_TRUE(Truth("(function() for _, n in ipairs(g:GetSavedGames() or {}) do "
                      "if n == 'slot' then return true end end return false end)()"));
    running.game.GoToLevel(2u);
    running.game.Step(0.01f);
    ASSERT_EQ(running.game.GetCurrentLevelIndex(), 2u);
    Do("g:Load('slot')");
    running.game.Step(0.01f);
    EXPECT_EQ(running.game.GetCurrentLevelIndex(), 0u);
}

// Values a script may pass (finite, up to 3e38) but the engines do not take:
// the methods answer nothing and change nothing, as for a value that is not
// finite, and no engine hears of them.
TEST_F(KivoScriptTest, ValuesBeyondTheEnginesAnswerNothing) {
    RunningGame running;
    L = Script::GetMasterState();
    Collision2D::CollisionActor* actor = AddSquareActor(running.game);
    const SmartPointer<Kivo::Sprite> box = AddBox(running.Layer(), actor, "box", {1.0f, 2.0f}, true, 0.0f);
    const SmartPointer<Kivo::Sprite> rider = AddBox(running.Layer(), actor, "rider", {1.0f, 4.0f}, true, 0.0f);
    box->Mount(rider.Get());
    running.game.Step(1.0f / 60.0f);
    SetGlobal("s", box.Get());
    SetGlobal("g", &running.game);
    Physics2D::MassProperties huge(1e30f, 1.0f, {});
    SetGlobal("huge", &huge);
    const Physics2D::RefusalHandler previous =
        Physics2D::SetRefusalHandler([](const char* what) { ADD_FAILURE() << "the engine refused " << what; });
    const char* const calls[] = {
        "s:SetPosition(1e30, 0)",           "s:SetPosition(CreatePoint(0, 3e38))", "s:SetPositionX(1e20)",
        "s:SetPositionY(-3e38)",            "s:SetOldPosition(1e30, 1)",           "s:SetRotationAngle(1e30)",
        "s:SetOldRotationAngle(-1e20)",     "s:SetCenter(CreatePoint(1e30, 0))",   "s:SetCenterX(3e38)",
        "s:SetVelocity(CreateVector(1e30, 0))", "s:SetVelocity(CreateVector(0, -3e38))",
        "s:SetAngularVelocity(1e30)",       "s:SetSpeed(1e30)",
        "s:SetMassProperties(huge)",
    };
    for (const char* call : calls) {
        SCOPED_TRACE(call);
        EXPECT_TRUE(Truth(std::string("select('#', ") + call + ") == 0"));
        EXPECT_EQ(box->GetPosition(), Math::Point2D(1.0f, 2.0f));
        EXPECT_EQ(rider->GetPosition(), Math::Point2D(1.0f, 4.0f));
        EXPECT_EQ(box->GetRotationAngle(), 0.0f);
        EXPECT_EQ(box->GetCenter(), Math::Point2D(0.0f, 0.0f));
        EXPECT_TRUE(Truth("s:GetPositionX() == 1 and s:GetPositionY() == 2 and s:GetVelocity().X == 0 and "
                          "s:GetVelocity().Y == 0 and s:GetAngularVelocity() == 0"));
        EXPECT_TRUE(Truth("(function() local b = g:GetPhysicsEngine():GetRigidBody(s:GetPhysicsId()); "
                          "return b:GetPosition().X == 1 and b:GetPosition().Y == 2 end)()"));
        Physics2D::MassProperties mass;
        ASSERT_TRUE(running.game.GetPhysicsEngine()->GetMassProperties(
            static_cast<std::uint32_t>(box->GetRigidBodyId()), mass));
        EXPECT_EQ(mass.GetMass(), 1.0f);
    }
    // No body is made of a mass out of range.
    ASSERT_TRUE(box->RemovePhysicalProperties());
    EXPECT_TRUE(Truth("select('#', s:AddPhysicalProperties(huge)) == 0"));
    EXPECT_EQ(box->GetRigidBodyId(), 0);
    Physics2D::SetRefusalHandler(previous);
    // Values in range still work.
    EXPECT_TRUE(Truth("select('#', s:SetPosition(5, 6)) == 0 and s:GetPositionX() == 5"));
    EXPECT_EQ(rider->GetPosition(), Math::Point2D(5.0f, 8.0f));
}

// A detached object given a script lets go of it when it goes, and one
// whose record says it was detached loads none.
TEST_F(KivoScriptTest, DetachedObjectsLeaveNoScriptBehind) {
    Scripts::Files()["idle.lua"] = "ticks = 0\n";
    const std::size_t before = Script::GetLuaScriptCount();
    Core::MemoryFile record;
    {
        SmartPointer<Kivo::GameObject> object(ENGINE_NEW Kivo::GameObject());
        object->SetScriptName("idle.lua");
        ASSERT_TRUE(object->LoadScript());
        object->Save(record);
        object->Detach();
        object->SetScriptName("idle.lua");
        ASSERT_TRUE(object->LoadScript());
        EXPECT_EQ(Script::GetLuaScriptCount(), before + 1);
    }
    EXPECT_EQ(Script::GetLuaScriptCount(), before);
    // The record of a scripted object, its detached flag set: read whole,
    // no script.
    std::vector<unsigned char> bytes = record.GetBuffer().bytes;
    Kivo::GameObject probe;
    Core::MemoryFile probeOut;
    probe.Save(probeOut);
    const std::size_t flags = probeOut.GetSize() - 7 - 4;  // destroyed, requested, transform, detached
    ASSERT_EQ(bytes[flags + 3], 0);
    bytes[flags + 3] = 1;
    {
        Kivo::GameObject loaded;
        Core::MemoryFile in(bytes);
        loaded.Load(in);
        EXPECT_FALSE(in.HasFailed());
        EXPECT_FALSE(loaded.IsScriptLoaded());
        EXPECT_EQ(Script::GetLuaScriptCount(), before);
    }
    EXPECT_EQ(Script::GetLuaScriptCount(), before);
}

// The game's table answers its collision engine's table.
TEST_F(KivoScriptTest, GameAnswersItsCollisionEngine) {
    RunningGame running;
    L = Script::GetMasterState();
    SetGlobal("g", &running.game);
    EXPECT_TRUE(Truth("(function() local c = g:GetCollisionEngine(); return c ~= nil and "
                      "c:GetMaximumInterpolationValue() == " +
                      std::to_string(Collision2D::MaximumInterpolationValue) + " end)()"));
    EXPECT_TRUE(Truth("select('#', g.GetCollisionEngine(e)) == 0"));
}

// A script hands a level a jukebox the engine holds; anything else is not
// taken.
TEST_F(KivoScriptTest, LevelTakesAJukeBox) {
    RunningGame running;
    L = Script::GetMasterState();
    Kivo::Level* level = running.game.GetCurrentLevel();
    const Core::SmartPointer<Kivo::JukeBox> jukeBox(ENGINE_NEW Kivo::JukeBox(std::vector<Core::String>{}));
    SetGlobal("l", level);
    SetGlobal("j", jukeBox.Get());
    Do("l:CreateJukeBox(l); l:CreateJukeBox({})");
    EXPECT_EQ(level->GetJukeBox().Get(), nullptr);
    EXPECT_TRUE(Truth("select('#', l:GetJukeBox()) == 0"));
    Do("l:CreateJukeBox(j)");
    EXPECT_EQ(level->GetJukeBox().Get(), jukeBox.Get());
    EXPECT_TRUE(Truth("l:GetJukeBox() ~= nil"));
}

// Static shapes, the collision grid and static-collision files through the
// Layer table; a file is read only from the game's layer-collision folder.
TEST_F(KivoScriptTest, LayerCollisionData) {
    RunningGame running;
    L = Script::GetMasterState();
    Kivo::Layer& layer = running.Layer();
    SetGlobal("l", &layer);
    const auto shown = [&] {
        layer.SetVisibleCollisionData(false);
        layer.SetVisibleCollisionData(true);
        return std::make_pair(layer.GetCircleVisuals().size(), layer.GetLineVisuals().size());
    };
    // Refused: z out of a byte, a non-finite radius, a point without Y, a
    // user id of the wrong kind, too few arguments.
    Do("l:AddCollisionData({X = 1, Y = 2}, 3, 256); l:AddCollisionData({X = 1, Y = 2}, 0/0, 0); "
       "l:AddCollisionData({X = 1}, 3, 0); l:AddCollisionData({X = 1, Y = 2}, 3, 0, 'x'); "
       "l:AddCollisionData({X = 1, Y = 2}, 3)");
    EXPECT_EQ(shown(), std::make_pair(std::size_t{0}, std::size_t{0}));
    Do("l:AddCollisionData({X = 1, Y = 2}, 3, 0); l:AddCollisionData({X = 0, Y = 0}, {X = 5, Y = 0}, 1, 7)");
    EXPECT_EQ(shown(), std::make_pair(std::size_t{1}, std::size_t{1}));

    const std::int32_t width = layer.GetGridWidth();
    Do("l:SetCollisionProperties({X = 0, Y = 0}, -5, 10); l:SetCollisionProperties({X = 0, Y = 0}, 1/0, 10)");
    EXPECT_EQ(layer.GetGridWidth(), width);
    Do("l:SetCollisionProperties({X = -10, Y = 20}, 640.9, 480)");
    EXPECT_EQ(layer.GetGridWidth(), 640);
    EXPECT_EQ(layer.GetGridHeight(), 480);
    EXPECT_EQ(layer.GetGridCellSize(), 100);
    EXPECT_EQ(layer.GetGridOrigin().y, 20.0f);

    const std::filesystem::path dir = running.folder.folder.Root() / "Resources" / "Layers Collisions";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "t.txt") << "Segments 1\n0,0,9,0,0,1\nCircles 1\n4,4,2,0,2\n";
    const std::string full = Kivo::Game::GetDirectory().ToStdString() + "\\Resources\\Layers Collisions\\t.txt";
    for (const std::string& refused : {std::string("/dev/zero"), std::string("../t.txt"), std::string("t.txt\\0x"),
                                       std::string(""), std::string("missing.txt")}) {
        SCOPED_TRACE(refused);
        lua_pushstring(L, refused.c_str());
        lua_setglobal(L, "path");
        EXPECT_TRUE(Truth("not l:ReadInformation_StaticCollision(path)"));
    }
    EXPECT_TRUE(Truth("not l:ReadInformation_StaticCollision('t.txt\\0x')"));
    EXPECT_EQ(shown(), std::make_pair(std::size_t{1}, std::size_t{1}));
    lua_pushlstring(L, full.data(), full.size());
    lua_setglobal(L, "path");
    EXPECT_TRUE(Truth("l:ReadInformation_StaticCollision(path) and l:ReadInformation_StaticCollision('t.txt')"));
    EXPECT_EQ(shown(), std::make_pair(std::size_t{3}, std::size_t{3}));
}

// A body's spin and forces through the GameObject table: 0 and false
// without a body, a removed force is gone, a slot past the list is false.
TEST_F(KivoScriptTest, AngularVelocityAndForceSlots) {
    RunningGame running;
    L = Script::GetMasterState();
    Core::SmartPointer<Kivo::Sprite> sprite(ENGINE_NEW Kivo::Sprite());
    running.Layer().AddGameObject(sprite.Get());
    SetGlobal("s", sprite.Get());
    EXPECT_TRUE(Truth("s:GetAngularVelocity() == 0 and s:RemoveForce(0) == false"));
    ASSERT_TRUE(sprite->AddPhysicalProperties(Physics2D::MassProperties()));
    ASSERT_TRUE(sprite->AddForce(Core::SmartPointer<Physics2D::Force>(
        ENGINE_NEW Physics2D::ConstantForce(Math::Vector2D(1.0f, 0.0f), 100.0f))));
    EXPECT_TRUE(Truth("s:SetAngularVelocity(90) and s:GetAngularVelocity() == 90"));
    EXPECT_TRUE(Truth("s:RemoveForce(-1) == false and s:RemoveForce(5) == false and s:RemoveForce(0) and "
                      "s:RemoveForce(0) == false and select('#', s:RemoveForce(0/0)) == 0"));
}

// A box crossing a static circle and a static segment of its layer hears
// both by the user ids a script gave them.
TEST_F(KivoScriptTest, StaticContactsByUserId) {
    RunningGame running;
    L = Script::GetMasterState();
    Collision2D::CollisionActor* actor = AddSquareActor(running.game);
    const Core::SmartPointer<Kivo::Sprite> box = AddBox(running.Layer(), actor, "box", {0.0f, 0.0f}, false);
    SetGlobal("s", box.Get());
    SetGlobal("l", &running.Layer());
    EXPECT_TRUE(Truth("s:IsCollidedWithCircle(7) == false and s:IsCollidedWithLineSegment(8) == false"));
    Do("l:AddCollisionData({X = 1, Y = 0}, 0.5, 1, 7); l:AddCollisionData({X = -3, Y = 0.5}, {X = 3, Y = 0.5}, 1, 8)");
    running.game.Step(0.01f);
    EXPECT_TRUE(Truth("s:IsCollidedWithCircle(7) and s:IsCollidedWithLineSegment(8)"));
    EXPECT_TRUE(Truth("not s:IsCollidedWithCircle(8) and not s:IsCollidedWithLineSegment(7)"));
    EXPECT_TRUE(Truth("select('#', s:IsCollidedWithCircle('7')) == 0"));
}

}  // namespace

// The framework's tables have the sizes scripts are written against.
TEST(KivoScriptTables, EveryTableHasItsEntries) {
    const struct {
        const char* key;
        int entries;
    } rows[] = {{"Game", 60},          {"Level", 21},          {"Layer", 27},
                {"Viewport", 20},      {"GameObject", 111},    {"Kivo::Sprite", 153},
                {"Kivo::SpriteAnimation", 11}, {"Kivo::Text", 113}, {"Camera", 114},
                {"ParticleSystem", 146}, {"Sound", 123},       {"JukeBox", 17},
                {"KivPlayer", 5},      {"KivGroup", 7},        {"KivBroadcast", 5},
                {"KivNet", 14},        {"ParticleEmitter", 6}, {"PointEmitter", 6},
                {"LineEmitter", 6},    {"CircleEmitter", 6},   {"DiskEmitter", 6},
                {"RectangleEmitter", 6}, {"FilledRectangleEmitter", 6}};
    for (const auto& row : rows) {
        const Script::ScriptClassRecord* record = FindClassRecord(row.key);
        ASSERT_NE(record, nullptr) << row.key;
        EXPECT_EQ(MethodCount(*record), row.entries) << row.key;
    }
}
