#include "ScriptTestSupport.h"

#include "BuildPaths.h"
#include "Core_Object.h"

namespace {

std::string GlobalString(lua_State* state, const char* name) {
    lua_getglobal(state, name);
    const char* text = lua_tostring(state, -1);
    std::string result = text ? text : "<nil>";
    lua_pop(state, 1);
    return result;
}

TEST_F(ScriptTest, GlobalsFallBackToTheMaster) {
    Do("X = 1; Y = 'shared'");
    ScriptFiles::Table()["a.lua"] = "X = 2; SeenY = Y; function GetX() return X end";
    auto script = CreateLuaScript();
    ASSERT_EQ(script->Run("a.lua"), 0);
    EXPECT_FALSE(script->IsNotLoaded());

    EXPECT_EQ(Number("X"), 1);  // the master keeps its own
    EXPECT_EQ(GlobalString(script->GetState(), "X"), "2");
    EXPECT_EQ(GlobalString(script->GetState(), "SeenY"), "shared");
    EXPECT_TRUE(Truth("SeenY == nil"));  // the script's globals stay its own

    // Later changes to the shared globals show through.
    Do("Y = 'changed'");
    EXPECT_EQ(GlobalString(script->GetState(), "Y"), "changed");

    lua_State* T = script->GetState();
    ASSERT_EQ(script->CallFunction("GetX", 0, 1), 0);
    EXPECT_EQ(lua_tonumber(T, -1), 2);
    lua_pop(T, 1);
    EXPECT_EQ(LuaScript::FromState(T), script.Get());
}

TEST_F(ScriptTest, SecondInstanceOfAPathIsClonedFromTheFirst) {
    ScriptFiles::Table()["obj.lua"] = "Count = (Count or 0) + 1; function Bump() Count = Count + 10; return Count end";
    auto first = CreateLuaScript();
    ASSERT_EQ(first->Run("obj.lua"), 0);

    // What the framework does for a second object naming the same file.
    auto second = CreateLuaScript();
    LuaScript* found = FindLuaScript("obj.lua");
    ASSERT_EQ(found, first.Get());
    ASSERT_EQ(second->CloneFrom(found), 0);

    EXPECT_EQ(ScriptFiles::Reads()["obj.lua"], 1);
    EXPECT_FALSE(second->IsNotLoaded());
    EXPECT_TRUE(second->GetPath().empty());
    EXPECT_EQ(second->GetCompiledChunk(), first->GetCompiledChunk());
    EXPECT_EQ(FindLuaScript("obj.lua"), first.Get());
    EXPECT_EQ(FindLuaScript(""), nullptr);
    EXPECT_EQ(FindLuaScript(nullptr), nullptr);

    // Each instance has its own globals.
    lua_State* T = second->GetState();
    ASSERT_EQ(second->CallFunction("Bump", 0, 1), 0);
    EXPECT_EQ(lua_tonumber(T, -1), 11);
    lua_pop(T, 1);
    EXPECT_EQ(GlobalString(first->GetState(), "Count"), "1");

    // Nothing compiled, nothing to clone.
    auto empty = CreateLuaScript();
    auto third = CreateLuaScript();
    EXPECT_NE(third->CloneFrom(empty.Get()), 0);
    EXPECT_NE(third->CloneFrom(nullptr), 0);
    EXPECT_TRUE(third->IsNotLoaded());
}

TEST_F(ScriptTest, FailuresToCompileShowScriptErrorAndQuit) {
    struct Case {
        const char* path;
        bool exists;
        std::string contents;
        const char* expected;  // part of the message
    };
    const Case cases[] = {
        {"broken.lua", true, "function (", "broken.lua:1:"},
        {"missing.lua", false, "", "cannot open missing.lua"},
        // Precompiled chunks are refused before the loader sees them.
        {"binary.lua", true, std::string("\x1bLua\x51\x00garbage", 12), "precompiled chunks are not accepted"},
        {"hashbang.lua", true, "#!/bin/lua\n\x1bLua", "precompiled chunks are not accepted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Boxes().clear();
        if (c.exists) ScriptFiles::Table()[c.path] = c.contents;
        auto script = CreateLuaScript();
        EXPECT_NE(script->Run(c.path), 0);
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0].caption, "Script Error");
        EXPECT_NE(Boxes()[0].text.find(c.expected), std::string::npos) << Boxes()[0].text;
        EXPECT_EQ(Boxes()[0].icon, PAL::MessageBoxIconError);
        EXPECT_EQ(Boxes()[0].buttons, PAL::MessageBoxOK);
        EXPECT_TRUE(QuitWasPosted());
        // Not loaded: calls are skipped rather than run against nothing.
        EXPECT_TRUE(script->IsNotLoaded());
        EXPECT_NE(script->CallFunction("Anything"), 0);
        EXPECT_EQ(lua_gettop(script->GetState()), 0);
    }
}

// Names from saves and network records: a failure is told on stderr only,
// the program goes on, and a good file still runs.
TEST_F(ScriptTest, ReportedLoadNeitherShowsABoxNorQuits) {
    struct Case {
        const char* path;
        const char* contents;  // null: no such file
        bool runs;
    };
    const Case cases[] = {
        {"broken.lua", "function (", false},
        {"missing.lua", nullptr, false},
        {"binary.lua", "\x1bLua", false},
        {"fine.lua", "x = 1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        if (c.contents) ScriptFiles::Table()[c.path] = c.contents;
        auto script = CreateLuaScript();
        testing::internal::CaptureStderr();
        const int status = script->RunReported(c.path);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status == 0, c.runs);
        EXPECT_EQ(script->IsNotLoaded(), !c.runs);
        EXPECT_TRUE(Boxes().empty());
        EXPECT_FALSE(QuitWasPosted());
        EXPECT_EQ(err.find("Script Error") != std::string::npos, !c.runs) << err;
        EXPECT_EQ(lua_gettop(script->GetState()), 0);
    }
    auto other = CreateLuaScript();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(other->LoadReported("broken.lua"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("broken.lua:1:"), std::string::npos);
    EXPECT_FALSE(QuitWasPosted());
}

TEST_F(ScriptTest, RunTimeErrorsAreIgnored) {
    ScriptFiles::Table()["late.lua"] =
        "function Add(a, b) return a + b end\n"
        "function Fail() error('inside') end\n"
        "error('main chunk fails')\n"
        "function Never() end\n";
    auto script = CreateLuaScript();
    EXPECT_EQ(script->Run("late.lua"), LUA_ERRRUN);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_FALSE(QuitWasPosted());
    EXPECT_FALSE(script->IsNotLoaded());

    // What the chunk defined before failing still answers.
    lua_State* T = script->GetState();
    EXPECT_TRUE(script->HasFunction("Add"));
    EXPECT_FALSE(script->HasFunction("Never"));
    EXPECT_EQ(LuaScript::FromState(T), script.Get());
    lua_pushnumber(T, 2);
    lua_pushnumber(T, 3);
    ASSERT_EQ(script->CallFunction("Add", 2, 1), 0);
    EXPECT_EQ(lua_tonumber(T, -1), 5);
    lua_pop(T, 1);

    // An error inside a call, or a missing function: a status, nothing left.
    lua_pushnumber(T, 1);
    EXPECT_EQ(script->CallFunction("Fail", 1, 1), LUA_ERRRUN);
    EXPECT_EQ(script->CallFunction("Never", 0, 2), LUA_ERRRUN);
    lua_pushnumber(T, 7);
    EXPECT_NE(script->CallFunction(nullptr, 1), 0);
    EXPECT_EQ(lua_gettop(T), 0);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ScriptTest, ObjectsAsScriptGlobals) {
    ScriptFiles::Table()["self.lua"] = "function Kind() return self ~= nil, type(self) end";
    auto script = CreateLuaScript();
    ASSERT_EQ(script->Run("self.lua"), 0);
    Core::Object object;
    script->SetGlobalObject("self", &object);
    lua_State* T = script->GetState();
    ASSERT_EQ(script->CallFunction("Kind", 0, 2), 0);
    EXPECT_TRUE(lua_toboolean(T, -2));
    EXPECT_STREQ(lua_tostring(T, -1), "userdata");
    lua_pop(T, 2);
    lua_getglobal(T, "self");
    EXPECT_EQ(Core::ToScriptObject(T, -1), &object);
    lua_pop(T, 1);
    EXPECT_TRUE(Truth("self == nil"));
}

TEST_F(ScriptTest, ScriptFileFromDiskThroughTheEnginePath) {
    Script::SetFileReader(nullptr);  // the real files
    const std::string path = std::string(ENGINE_TEST_DATA_DIR) + "\\SCRIPTS\\greeting.lua";
    auto script = CreateLuaScript();
    ASSERT_EQ(script->Run(path.c_str()), 0) << (Boxes().empty() ? "" : Boxes()[0].text);
    EXPECT_EQ(GlobalString(script->GetState(), "Greeting"), "hello from nobody");
    EXPECT_EQ(FindLuaScript(path.c_str()), script.Get());

    // Errors name the file by its native path; line numbers count the
    // interpreter line.
    Script::SetFileReader(&ScriptFiles::Read);
    ScriptFiles::Table()["x\\y.lua"] = "#!lua\n\nlocal = 1";
    auto broken = CreateLuaScript();
    EXPECT_NE(broken->Run("x\\y.lua"), 0);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text.rfind("x/y.lua:3:", 0), 0u) << Boxes()[0].text;
}

TEST_F(ScriptTest, RegistryHoldsCountedReferences) {
    const std::size_t before = Script::GetLuaScriptCount();
    auto kept = CreateLuaScript();
    EXPECT_EQ(kept->GetRefCount(), 2);  // ours and the registry's
    lua_State* thread = kept->GetState();
    ASSERT_NE(thread, nullptr);

    RemoveLuaScript(kept.Get());
    EXPECT_EQ(Script::GetLuaScriptCount(), before);
    EXPECT_EQ(kept->GetRefCount(), 1);  // still alive for its other holder
    RemoveLuaScript(kept.Get());        // no longer registered: nothing
    RemoveLuaScript(nullptr);
    EXPECT_EQ(kept->GetRefCount(), 1);

    // Only the registry held this one: removal destroys it and forgets its
    // thread in the master.
    LuaScript* only = CreateLuaScript().Get();
    lua_State* onlyThread = only->GetState();
    EXPECT_EQ(LuaScript::FromState(onlyThread), only);
    RemoveLuaScript(only);
    EXPECT_EQ(LuaScript::FromState(onlyThread), nullptr);
}

TEST_F(ScriptTest, ManyInstancesLeaveTheMasterStackAlone) {
    const int top = lua_gettop(L);
    for (int i = 0; i < 10000; ++i) RemoveLuaScript(CreateLuaScript().Get());
    EXPECT_EQ(lua_gettop(L), top);
    lua_gc(L, LUA_GCCOLLECT, 0);
    // The master globals keep no entry per removed thread.
    Do("__n = 0; for k in pairs(_G) do if type(k) == 'userdata' then __n = __n + 1 end end");
    EXPECT_EQ(Number("__n"), 0);
}

TEST_F(ScriptTest, InstancesOutlivingTheMasterAreInert) {
    ScriptFiles::Table()["a.lua"] = "function F() end";
    auto script = CreateLuaScript();
    ASSERT_EQ(script->Run("a.lua"), 0);
    Script::CloseMasterState();
    EXPECT_EQ(script->GetState(), nullptr);
    EXPECT_NE(script->CallFunction("F"), 0);
    EXPECT_FALSE(script->HasFunction("F"));
    L = Script::GetMasterState();  // a fresh master for the rest
    EXPECT_EQ(Script::GetLuaScriptCount(), 0u);
    EXPECT_NE(script->Run("a.lua"), 0);
}

TEST_F(ScriptTest, OnlyTheNeededLibrariesAreOpen) {
    EXPECT_TRUE(Truth("os == nil and io == nil and debug == nil and package == nil and require == nil"));
    EXPECT_TRUE(Truth("dofile == nil and loadfile == nil"));
    EXPECT_TRUE(Truth("string ~= nil and table ~= nil and math ~= nil and coroutine ~= nil"));
    // Source still loads; precompiled bytes do not, however they arrive.
    EXPECT_EQ(Number("loadstring('return 6 * 7')()"), 42);
    EXPECT_TRUE(Truth("select(2, loadstring(string.dump(function() return 1 end))) ~= nil"));
    EXPECT_TRUE(Truth("loadstring(string.dump(function() return 1 end)) == nil"));
    Do("local parts = {'return ', '5'}; local i = 0; "
       "__f = load(function() i = i + 1; return parts[i] end)");
    EXPECT_EQ(Number("__f()"), 5);
    Do("local bytes = string.dump(function() return 1 end); local done = false; "
       "__f, __e = load(function() if done then return nil end; done = true; return bytes end)");
    EXPECT_TRUE(Truth("__f == nil and __e ~= nil"));
    EXPECT_TRUE(Truth("CreatePoint(1, 2).className == 'Point2D' and CreateColor().A == 1"));
    EXPECT_TRUE(Truth("CreateSize(3, 4).Width == 3 and CreateVector().className == 'Vector2D'"));
}

// A finaliser would run when the state closes, with no budget on its
// instructions: no script can make one. newproxy is gone from the shared
// globals and from a script's own, so the known way to a __gc fails as an
// ordinary script error.
TEST_F(ScriptTest, ScriptsCannotMakeFinalisers) {
    EXPECT_TRUE(Truth("newproxy == nil"));
    ScriptFiles::Table()["seen.lua"] = "Seen = type(newproxy)";
    auto seen = CreateLuaScript();
    ASSERT_EQ(seen->Run("seen.lua"), 0);
    lua_getglobal(seen->GetState(), "Seen");
    EXPECT_STREQ(lua_tostring(seen->GetState(), -1), "nil");
    lua_pop(seen->GetState(), 1);
    ScriptFiles::Table()["gc.lua"] = "local p = newproxy(true) getmetatable(p).__gc = function() end";
    auto gc = CreateLuaScript();
    EXPECT_NE(gc->Run("gc.lua"), 0);
}

}  // namespace
