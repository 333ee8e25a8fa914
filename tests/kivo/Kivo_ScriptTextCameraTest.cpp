// The "Kivo::Text" and "Camera" script tables: their entries and order,
// their methods on a running game, the engine text's own metatable beside
// the framework text's, and every method called with wrong arguments.

#include "KivoPhysicsTestSupport.h"
#include "KivoScriptFixture.h"
#include "KivoScriptSweep.h"

#include "Engine_Text.h"
#include "Kivo_Camera.h"
#include "Kivo_ScriptBinding.h"
#include "Kivo_Text.h"
#include "Script_ClassTable.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <set>
#include <string>
#include <vector>

namespace {

using namespace KivoTest;

using TextCameraScriptTest = KivoScriptFixture;

// Walks the record's method array up to the entry whose name is null. It returns an empty list
// when no record is registered under the key, so a missing table fails the comparisons below
// instead of crashing.
std::vector<std::string> Names(const char* key) {
    std::vector<std::string> names;
    if (const Script::ScriptClassRecord* record = FindClassRecord(key))
        for (const Script::Method* m = record->methods; m->name; ++m) names.emplace_back(m->name);
    return names;
}

// Keeps the vector's order, so the result can be compared entry by entry with a record's list.
std::vector<std::string> Names(const std::vector<Script::Method>& methods) {
    std::vector<std::string> names;
    for (const Script::Method& m : methods) names.emplace_back(m.name);
    return names;
}

// Both tables reuse the shared list. The text table appends seven entries of its own; the camera
// table moves one shared entry past its network-record entries.
TEST_F(TextCameraScriptTest, TablesStartWithTheSharedEntriesAndEndWithTheirOwn) {
    const std::vector<std::string> shared = Names(Kivo::ScriptBinding::DataClassGameObjectMethods());
    const std::vector<std::string> text = Names("Kivo::Text");
    const std::vector<std::string> camera = Names("Camera");

    // The text: the shared entries in their order, then its own.
    std::vector<std::string> expected = shared;
    for (const char* name : {"SaveNetworkData", "LoadNetworkData", "SetText", "GetText", "SetHUDObject",
                             "IsHUDObject", "Clone"})
        expected.emplace_back(name);
    EXPECT_EQ(text, expected);

    // The camera: "AddManagedObject" behind "RunScript", preceded by the
    // network-record entries; then its own.
    expected.clear();
    // The camera list drops "AddManagedObject" from the shared run and adds it back after
    // "LoadNetworkData", among its nine own entries.
    for (const std::string& name : shared)
        if (name != "AddManagedObject") expected.push_back(name);
    for (const char* name : {"SaveNetworkData", "LoadNetworkData", "AddManagedObject", "SetFOV", "GetFOV",
                             "UpdateFromKeyboard", "MakeActiveListener", "IsActiveListener", "Clone"})
        expected.emplace_back(name);
    // Nine entries follow the shared run, so index size - 10 is the last shared name kept. For
    // example, with 20 shared names the list has 19 + 9 = 28 entries, and index 18 must be
    // "RunScript".
    ASSERT_EQ(expected[expected.size() - 10], "RunScript");  // the shared entries end with it
    EXPECT_EQ(camera, expected);

    // The shared entries are the game object's without the owner change and
    // the four collision-record queries.
    const Script::ScriptClassRecord* gameObject = FindClassRecord("GameObject");
    // Stops here so the comparison below never runs against an empty list from a missing
    // "GameObject" record.
    ASSERT_NE(gameObject, nullptr);
    std::vector<std::string> kept;
    // The five names are removed and every other game-object entry keeps its place, so the shared
    // list must match in both content and order.
    const std::set<std::string> leftOut = {"ChangeNetworkOwner", "GetCollidedCircleData", "GetCollidedLineSegmentData",
                                           "GetCollidedTileMapData", "GetCollidedSpriteData"};
    for (const std::string& name : Names("GameObject"))
        if (!leftOut.count(name)) kept.push_back(name);
    EXPECT_EQ(shared, kept);
}

// A text and cameras driven from Lua on a running game; each row is an
// expression that must hold, run in order.
TEST_F(TextCameraScriptTest, TextAndCameraMethodsOnARunningGame) {
    // The game is created first; L then points at its master state, which the stack calls and
    // globals below use.
    RunningGame running;
    L = Script::GetMasterState();
    const Core::String fontPath = Kivo::Text::GetFontPath("Chapter Fonts");
    Core::SmartPointer<Kivo::Text> title(ENGINE_NEW Kivo::Text("Chapter 1", fontPath));
    Core::SmartPointer<Kivo::Camera> first(ENGINE_NEW Kivo::Camera(45.0f));
    Core::SmartPointer<Kivo::Camera> second(ENGINE_NEW Kivo::Camera(30.0f));
    // Each object must be accepted by the layer before any Lua row calls it.
    for (Kivo::GameObject* object : std::initializer_list<Kivo::GameObject*>{title.Get(), first.Get(), second.Get()})
        ASSERT_TRUE(running.Layer().AddGameObject(object));
    SetGlobal("t", title.Get());
    SetGlobal("a", first.Get());
    SetGlobal("b", second.Get());

    // The rows share state and must run in this order. Row three expects the text from row two,
    // the cloned text expects the HUD flag set in row four, and the field-of-view rows expect the
    // 60 set just before. Zero, negative, 180, huge, NaN and infinite values are all refused.
    const struct {
        const char* what;
        const char* expression;
    } rows[] = {
        {"the text", "t:GetText() == 'Chapter 1'"},
        {"a new text", "(function() t:SetText('Credits\\nand more'); return t:GetText() == 'Credits\\nand more' end)()"},
        {"a number is not a text", "(function() t:SetText(5); return t:GetText() == 'Credits\\nand more' end)()"},
        {"the HUD flag", "(function() t:SetHUDObject(true); return t:IsHUDObject() == true end)()"},
        {"a shared game-object entry", "(function() t:SetPosition(3, 4); return t:GetPositionY() == 4 end)()"},
        {"a cloned text", "(function() copy = t:Clone(); return copy:GetText() == t:GetText() "
                          "and copy:IsHUDObject() and copy:GetID() ~= t:GetID() end)()"},
        {"the field of view", "a:GetFOV() == 45 and b:GetFOV() == 30"},
        {"a new field of view", "(function() a:SetFOV(60); return a:GetFOV() == 60 end)()"},
        {"fields of view it does not take",
         "(function() for _, v in ipairs({0, -10, 180, 1e9, 0/0, 1/0}) do a:SetFOV(v) end "
         "return a:GetFOV() == 60 end)()"},
        {"the first becomes the listener",
         "(function() a:MakeActiveListener(); return a:IsActiveListener() and not b:IsActiveListener() end)()"},
        {"then the second", "(function() b:MakeActiveListener(); return b:IsActiveListener() and "
                            "not a:IsActiveListener() end)()"},
        {"a cloned camera keeps the view, not the listener",
         "(function() local c = b:Clone(); return c:GetFOV() == 30 and not c:IsActiveListener() and "
         "b:IsActiveListener() end)()"},
        {"no keys held, no results", "select('#', a:UpdateFromKeyboard()) == 0"},
    };
    // A failing row is reported by its description, not by its expression.
    for (const auto& row : rows) EXPECT_TRUE(Truth(row.expression)) << row.what;

    // The text and its clone carry the font, which the table gives no
    // method to change.
    EXPECT_EQ(title->GetEngineText()->GetText(), Core::String("Credits\nand more"));
    // The HUD flag set from Lua shows on the engine text as screen space.
    EXPECT_EQ(title->GetEngineText()->GetScreenSpace(), true);
    EXPECT_EQ(first->GetEngineCamera()->GetFOV(), 60.0f);
    // The clone row assigns "copy" without "local", so the clone is a global. It is read back here
    // and the stack is popped before the checks.
    lua_getglobal(L, "copy");
    Kivo::Text* copy = Script::GetObject<Kivo::Text>(L, -1);
    lua_pop(L, 1);
    ASSERT_NE(copy, nullptr);
    // The clone keeps the font name passed to GetFontPath and the same font object as the
    // original.
    EXPECT_EQ(copy->GetFontName(), Core::String("Chapter Fonts"));
    EXPECT_EQ(copy->GetEngineText()->GetFont(), title->GetEngineText()->GetFont());

    // A detached camera is never made the listener again.
    second->Detach();
    // Detaching the listener camera leaves no active camera.
    EXPECT_EQ(Kivo::Camera::GetActiveCamera(), nullptr);
    // MakeActiveListener on a detached camera leaves it off, and the active camera stays null.
    EXPECT_TRUE(Truth("(function() b:MakeActiveListener(); return not b:IsActiveListener() end)()"));
    EXPECT_EQ(Kivo::Camera::GetActiveCamera(), nullptr);

    // The global holding the clone is dropped and a full collection runs while the game is still
    // alive.
    lua_pushnil(L);
    lua_setglobal(L, "copy");
    lua_gc(L, LUA_GCCOLLECT, 0);
}

// The engine's text node and the framework's text share the short name
// "Text": each gets its own metatable, and the framework text's methods
// answer nothing for the engine node. The camera's short name is its own.
TEST_F(TextCameraScriptTest, EngineAndFrameworkTextsKeepTheirOwnMetatables) {
    // The empty font path is enough here, because only metatables and methods are checked.
    Core::SmartPointer<Kivo::Text> text(ENGINE_NEW Kivo::Text(Core::String("Title"), Core::String()));
    Core::SmartPointer<Engine::Text> node(ENGINE_NEW Engine::Text("Title"));
    Core::SmartPointer<Kivo::Camera> camera(ENGINE_NEW Kivo::Camera());
    const struct {
        const char* key;
        Core::Scriptable* object;
    } pushes[] = {{"Kivo::Text", text.Get()}, {"Engine::Text", node.Get()}, {"Camera", camera.Get()}};
    // Each pushed object's metatable must be the very table stored in the registry under its key.
    // settop(0) clears the stack between objects.
    for (const auto& push : pushes) {
        SCOPED_TRACE(push.key);
        push.object->PushToLua(L);
        ASSERT_TRUE(lua_getmetatable(L, -1));
        luaL_getmetatable(L, push.key);
        EXPECT_TRUE(lua_rawequal(L, -1, -2));
        lua_settop(L, 0);
    }
    // The two keys sharing the short name map to separate tables.
    luaL_getmetatable(L, "Kivo::Text");
    luaL_getmetatable(L, "Engine::Text");
    EXPECT_FALSE(lua_rawequal(L, -1, -2));
    lua_settop(L, 0);
    // The bare short name "Text" has no class record of its own.
    EXPECT_EQ(FindClassRecord("Text"), nullptr);

    SetGlobal("k", text.Get());
    SetGlobal("e", node.Get());
    // Framework text methods called with the engine node as self return no values and change
    // nothing. Calling GetText through the node itself raises an error. The last row shows that
    // the same call with the right self returns one value, so the zero counts come from the wrong
    // self.
    const char* const rows[] = {
        "k:GetText() == 'Title'",
        "select('#', k.GetText(e)) == 0",
        "select('#', k.IsHUDObject(e)) == 0",
        "(function() k.SetText(e, 'x'); return k:GetText() == 'Title' end)()",
        "not pcall(function() return e:GetText() end)",
        "select('#', k.GetText(k)) == 1",
    };
    for (const char* row : rows) EXPECT_TRUE(Truth(row)) << row;
    // k.SetText(e, 'x') left the engine node's text as it was.
    EXPECT_EQ(node->GetText(), Core::String("Title"));
}

TEST_F(TextCameraScriptTest, EveryMethodSurvivesWrongArguments) {
    // An empty script file is registered under "x" so a name is there for the script calls.
    ScriptFiles::Table()["x"] = "";  // what "SetScript" names before "RunScript"
    RunningGame running;
    L = Script::GetMasterState();
    Core::SmartPointer<Kivo::Text> text(ENGINE_NEW Kivo::Text(Core::String("t"), Kivo::Text::GetFontPath("F")));
    Core::SmartPointer<Kivo::Camera> camera(ENGINE_NEW Kivo::Camera());
    running.Layer().AddGameObject(text.Get());
    running.Layer().AddGameObject(camera.Get());
    // The global "e" gives Lua an object of another class than either table.
    Core::SmartPointer<Engine::Text> node(ENGINE_NEW Engine::Text("e"));
    SetGlobal("e", node.Get());

    // Each table pairs a live object in the layer with a throwaway object of the same class.
    const struct {
        const char* key;
        Kivo::GameObject* object;
        Kivo::GameObject* dead;
    } tables[] = {{"Kivo::Text", text.Get(), new Kivo::Text()}, {"Camera", camera.Get(), new Kivo::Camera()}};
    for (const auto& table : tables) {
        // The throwaway is pushed and then deleted, so the global "dead" refers to an object that
        // no longer exists when SweepMethods runs.
        table.dead->PushToLua(L);
        lua_setglobal(L, "dead");
        delete table.dead;
        EXPECT_TRUE(SweepMethods(L, table.key, table.object));
    }
    // After the sweep, neither live object has a destroy request and the engine node's text is
    // unchanged.
    EXPECT_FALSE(text->IsDestroyRequested());
    EXPECT_FALSE(camera->IsDestroyRequested());
    EXPECT_EQ(node->GetText(), Core::String("e"));
    // The stack is cleared and a full collection runs while the game and objects are still in
    // scope.
    lua_settop(L, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
}

}  // namespace
