// The GUI's script tables from Lua, over a real window and scripted input:
// every table swept with wrong arguments and wrong selves, a button clicked
// with a script function as its handler, lookups outside the lists,
// rectangles that belong to the script, resource names, and dead handles.

#include "../kivo/KivoScriptSweep.h"
#include "../script/ScriptTestSupport.h"
#include "Core_Object.h"
#include "GLTestSupport.h"
#include "GuiTestSupport.h"
#include "Gui_Button.h"
#include "Gui_Form.h"
#include "Gui_RadioButton.h"
#include "Gui_ScriptHandler.h"
#include "HudTestSupport.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <set>
#include <string>

namespace {

using Core::SmartPointer;
using GUI::Button;
using GUI::Control;
using GUI::Form;
using GUI::RadioButton;

class GuiScriptTablesTest : public ScriptTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(tree.Ok());
        ScriptTest::SetUp();
        form->SetName("main");
        button->SetName("ok");
        button->SetPosition({40, 40});
        form->AddControl(button);
        f.hud->AddForm(form);
        f.Frame();
    }

    void SetGlobal(const char* name, Core::Scriptable* object) {
        object->PushToLua(L);
        lua_setglobal(L, name);
    }
    // The values `expression` evaluates to, by count; -1 on an error.
    int Results(const std::string& expression) {
        const int top = lua_gettop(L);
        const std::string chunk = "return select('#', " + expression + ")";
        int count = -1;
        if (luaL_dostring(L, chunk.c_str()) != 0) {
            ADD_FAILURE() << expression << ": " << lua_tostring(L, -1);
        } else {
            count = static_cast<int>(lua_tonumber(L, -1));
        }
        lua_settop(L, top);
        return count;
    }
    // The first value of `expression`, as a condition.
    bool Truth(const std::string& expression) {
        const int top = lua_gettop(L);
        const std::string chunk = "return " + expression;
        bool truth = false;
        if (luaL_dostring(L, chunk.c_str()) != 0) {
            ADD_FAILURE() << expression << ": " << lua_tostring(L, -1);
        } else {
            truth = lua_toboolean(L, top + 1) != 0;
        }
        lua_settop(L, top);
        return truth;
    }
    // A click on the middle of the control as the next frame lays it out.
    void Click(const Control& control) {
        f.Frame();
        const GUI::NRectangle& r = control.GetRectangle();
        f.Click(r.x + r.width / 2, r.y + r.height / 2);
    }

    GuiTest::ResourceTree tree;
    RendererTest::GLWindow window{640, 480};
    GuiTest::HudFixture f;
    SmartPointer<Form> form{ENGINE_NEW Form()};
    SmartPointer<Button> button{ENGINE_NEW Button()};
};

// Each table under the key its class pushes with, with its size, and swept:
// no/wrong-kind arguments on a live object and wrong selves (another
// class's userdata, a dead handle, plain values) raise nothing, answer
// nothing for a wrong self and leave the stack as it was.
TEST_F(GuiScriptTablesTest, EveryTableSurvivesTheSweep) {
    SmartPointer<Control> plain(ENGINE_NEW Control({0, 0}, {64, 64}));
    SmartPointer<RadioButton> radio(ENGINE_NEW RadioButton());
    form->AddControl(plain);
    form->AddControl(radio);
    SetGlobal("main", form.Get());
    Do("rect = main:GetRectangle()");
    lua_getglobal(L, "rect");
    Core::Scriptable* rectangle = Script::GetObject<Core::Scriptable>(L, -1);
    lua_pop(L, 1);
    ASSERT_NE(rectangle, nullptr);
    {
        SmartPointer<Control> gone(ENGINE_NEW Control({0, 0}, {1, 1}));
        SetGlobal("dead", gone.Get());
    }

    struct Row {
        const char* key;
        Core::Scriptable* object;
        int methods;
        const char* first;
        const char* otherClass;  // a userdata the table must refuse as self or argument
    };
    const Row rows[] = {
        {"HUD", f.hud.get(), 5, "ShowCursor", "main"},
        {"Control", plain.Get(), 45, "SetPosition", "rect"},
        {"Form", form.Get(), 63, "Close", "rect"},
        {"Button", button.Get(), 45, "SetModulationColor", "rect"},
        {"RadioButton", radio.Get(), 47, "UpdatePosition", "rect"},
        {"NRectangle", rectangle, 19, "LuaZeroize", "main"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        const Script::ScriptClassRecord* record = KivoTest::FindClassRecord(row.key);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(KivoTest::MethodCount(*record), row.methods);
        EXPECT_STREQ(record->methods[0].name, row.first);
        if (auto* object = dynamic_cast<Core::Object*>(row.object)) {
            EXPECT_STREQ(Core::GetScriptMetatableKey(object->GetClassName()), row.key);
        }
        lua_getglobal(L, row.otherClass);
        lua_setglobal(L, "e");
        const int top = lua_gettop(L);
        EXPECT_TRUE(KivoTest::SweepMethods(L, row.key, row.object));
        EXPECT_EQ(lua_gettop(L), top);
    }
    // The sweep added nothing to the form (another class's userdata is no
    // control) and the HUD holds the one form.
    EXPECT_EQ(form->GetControlsCount(), 4);  // close button, "ok", plain, radio
    EXPECT_EQ(f.hud->GetFormCount(), 1);

    std::set<std::string> keys;
    for (const Script::ScriptClassRecord* record : Script::GetClassRecords())
        EXPECT_TRUE(keys.insert(record->name).second) << record->name;
}

// A form built in C++, reached and arranged from Lua; the button's click
// calls the script's handler exactly once, through a protected call: a
// handler that raises an error or names no function costs nothing.
TEST_F(GuiScriptTablesTest, ClickRunsTheScriptHandlerOnce) {
    ScriptFiles::Table()["panel.lua"] = R"(
        clicks, clicker, button = 0, nil, nil
        function Arrange()
            local form = hud:GetForm("main")
            local ok = form:GetControl("ok")
            ok:SetPosition(CreatePoint(30, 50))
            ok:SetControlSize(CreateSize(80, 30))
            ok:SetText("Go")
            return form:GetControlsCount()
        end
        function OnOk(control) clicks = clicks + 1; clicker = control:GetName() end
        function OnBroken(control) error("broken handler") end
        function Clicks() return clicks, clicker end
    )";
    SmartPointer<LuaScript> script = CreateLuaScript();
    ASSERT_EQ(script->Run("panel.lua"), 0);
    script->SetGlobalObject("hud", f.hud.get());
    lua_State* S = script->GetState();
    ASSERT_EQ(script->CallFunction("Arrange", 0, 1), 0);
    EXPECT_EQ(lua_tonumber(S, -1), 2);  // the close button and "ok"
    lua_pop(S, 1);
    EXPECT_EQ(button->GetText(), "Go");
    EXPECT_EQ(button->GetWidth(), 80);

    EXPECT_TRUE(GUI::AddScriptHandler(*button, Control::kClick, script.Get(), "OnBroken"));
    EXPECT_TRUE(GUI::AddScriptHandler(*button, Control::kClick, script.Get(), "NoSuchFunction"));
    EXPECT_TRUE(GUI::AddScriptHandler(*button, Control::kClick, script.Get(), "OnOk"));
    EXPECT_FALSE(GUI::AddScriptHandler(*button, Control::kClick, script.Get(), "OnOk"));
    EXPECT_FALSE(GUI::AddScriptHandler(*button, Control::kClick, nullptr, "OnOk"));
    EXPECT_FALSE(GUI::AddScriptHandler(*button, Control::kClick, script.Get(), ""));
    EXPECT_EQ(button->GetHandlerCount(Control::kClick), 3u);

    const int top = lua_gettop(S);
    Click(*button);
    EXPECT_EQ(lua_gettop(S), top);
    ASSERT_EQ(script->CallFunction("Clicks", 0, 2), 0);
    EXPECT_EQ(lua_tonumber(S, -2), 1);
    EXPECT_STREQ(lua_tostring(S, -1), "ok");
    lua_pop(S, 2);
}

// A handler that raises its own event again (a resize handler resizing)
// ends: the script host bounds the nesting and the error stops it. Mouse
// handlers get the button and the position.
TEST_F(GuiScriptTablesTest, HandlersThatRaiseTheirOwnEventEnd) {
    ScriptFiles::Table()["loop.lua"] = R"(
        depth, button, x = 0, nil, nil
        function OnResize(control) depth = depth + 1; control:SetWidth(depth) end
        function OnDown(control, b, mx, my) button, x = b, mx end
        function State() return depth, button, x end
    )";
    SmartPointer<LuaScript> script = CreateLuaScript();
    ASSERT_EQ(script->Run("loop.lua"), 0);
    ASSERT_TRUE(GUI::AddScriptHandler(*button, Control::kResize, script.Get(), "OnResize"));
    ASSERT_TRUE(GUI::AddScriptHandler(*button, Control::kMouseDown, script.Get(), "OnDown"));
    lua_State* S = script->GetState();
    const int top = lua_gettop(S);
    button->SetControlSize(70, 20);
    Click(*button);
    EXPECT_EQ(lua_gettop(S), top);
    ASSERT_EQ(script->CallFunction("State", 0, 3), 0);
    const double depth = lua_tonumber(S, -3);
    EXPECT_GT(depth, 1);
    EXPECT_LT(depth, 1000);
    EXPECT_EQ(button->GetWidth(), static_cast<float>(depth));
    EXPECT_EQ(lua_tonumber(S, -2), 0);  // the left button
    EXPECT_EQ(lua_tonumber(S, -1), button->GetRectangle().x + button->GetRectangle().width / 2);
    lua_pop(S, 3);
}

// "GetControl" and "GetForm" by index (its integer part) and by name:
// nothing outside the lists or for what names nothing.
TEST_F(GuiScriptTablesTest, LookupsOutsideTheListsAnswerNothing) {
    SetGlobal("hud", f.hud.get());
    SetGlobal("main", form.Get());
    const struct {
        const char* call;
        int results;
    } rows[] = {
        {"main:GetControl(0)", 1},          {"main:GetControl(1.9)", 1},  {"main:GetControl(2)", 0},
        {"main:GetControl(-1)", 0},         {"main:GetControl(1e12)", 0}, {"main:GetControl(0/0)", 0},
        {"main:GetControl('ok')", 1},       {"main:GetControl('no')", 0}, {"main:GetControl(true)", 0},
        {"main:GetControl()", 0},           {"hud:GetForm(0)", 1},        {"hud:GetForm(1)", 0},
        {"hud:GetForm(-1)", 0},             {"hud:GetForm('main')", 1},   {"hud:GetForm({})", 0},
        {"main:GetControl('ok'):GetParent()", 1}, {"main:GetParent()", 0}, {"main:GetUserData()", 0},
    };
    for (const auto& row : rows) EXPECT_EQ(Results(row.call), row.results) << row.call;
    EXPECT_TRUE(Truth("main:GetControl(1.9):GetName() == 'ok'"));
    EXPECT_TRUE(Truth("hud:GetForm('main'):GetControl('ok'):GetParent():GetName() == 'main'"));
}

// Rectangles belong to the script: they outlive their control, are
// collected with their userdata, and Intersect makes a new one.
TEST_F(GuiScriptTablesTest, RectanglesOutliveTheirControlAndAreCollected) {
    SetGlobal("main", form.Get());
    {
        SmartPointer<Control> lonely(ENGINE_NEW Control({10, 20}, {64, 32}));
        SetGlobal("lonely", lonely.Get());
        Do("r = lonely:GetRectangle(); c = lonely:GetClientRectangle()");
    }
    EXPECT_FALSE(Truth("pcall(function() return lonely:GetWidth() end)"));  // a dead handle
    EXPECT_EQ(Results("main.GetWidth(lonely)"), 0);
    EXPECT_TRUE(Truth("r:GetLeft() == 10 and r:GetBottom() == 20 and r:GetRight() == 74 and r:GetTop() == 52"));
    EXPECT_TRUE(Truth("c:GetWidth() == 64 and c:IsValid() and c:IsInside(74, 52) and not c:IsInside(75, 52)"));
    Do("r:Translate(5); moved1 = r:GetLeft(); r:Translate(5, -20)");
    EXPECT_TRUE(Truth("moved1 == 10 and r:GetLeft() == 15 and r:GetBottom() == 0"));
    // Disjoint rectangles still give one, of negative width; the operands
    // are unchanged.
    Do("far = c:Intersect(r); far:Translate(1000, 0); apart = far:Intersect(c)");
    EXPECT_TRUE(Truth("apart:GetWidth() < 0 and not apart:IsValid() and c:GetLeft() == 10"));
    EXPECT_TRUE(Truth("(function() local s = c:GetSize() return s.Width == 64 and s.Height == 32 end)()"));
    Do("c:SetSize(CreateSize(3, 4)); c:SetPosition(CreatePoint(1, 2))");
    EXPECT_TRUE(Truth("c:GetWidth() == 3 and c:GetHeight() == 4 and c:GetPosition().Y == 2"));
    Do("c:LuaZeroize()");
    EXPECT_TRUE(Truth("c:GetWidth() == 0 and c:GetLeft() == 0"));

    // Thousands of rectangles a frame cost nothing once collected.
    Do("collectgarbage('collect'); before = collectgarbage('count')");
    Do("for i = 1, 5000 do local x = main:GetRectangle():Intersect(main:GetClientRectangle()) end");
    Do("r, c, far, apart = nil; collectgarbage('collect'); collectgarbage('collect')");
    EXPECT_TRUE(Truth("collectgarbage('count') < before + 64"));
}

// Skin, font and picture names are plain names under their folders:
// anything else leaves the old name.
TEST_F(GuiScriptTablesTest, ResourceNamesMustBePlain) {
    SetGlobal("main", form.Get());
    SetGlobal("ok", button.Get());
    Do("ok:SetSkin('Quads'); ok:SetFont('DefaultFont'); main:SetPicture('White.png')");
    EXPECT_EQ(button->GetSkin(), "Quads");
    EXPECT_EQ(button->GetFontName(), "DefaultFont");
    const Core::String picture = form->GetPicture();
    EXPECT_EQ(picture, GUI::GetSkinFilePath("White.png"));
    for (const char* name : {"..", "../Quads", "..\\\\Quads", "Skins/Quads", "Skins\\\\Quads", "/etc/passwd",
                             "C:Quads", "C:\\\\x", ""}) {
        SCOPED_TRACE(name);
        const std::string quoted = std::string("'") + name + "'";
        Do("ok:SetSkin(" + quoted + "); ok:SetFont(" + quoted + "); main:SetPicture(" + quoted + ")");
        EXPECT_EQ(button->GetSkin(), "Quads");
        EXPECT_EQ(button->GetFontName(), "DefaultFont");
        EXPECT_EQ(form->GetPicture(), picture);
    }
}

// Objects the script keeps after they are gone are dead handles: a
// destroyed control and a destroyed HUD. Adding refuses what would break a
// tree or hand over an object nobody counts.
TEST_F(GuiScriptTablesTest, KeptObjectsBecomeDeadHandles) {
    SetGlobal("hud", f.hud.get());
    SetGlobal("main", form.Get());
    SetGlobal("ok", button.Get());
    Do("ok:Destroy()");
    f.Frame();
    f.Frame();
    EXPECT_EQ(form->GetControlsCount(), 1);
    button = nullptr;  // the last reference
    EXPECT_FALSE(Truth("pcall(function() return ok:GetName() end)"));
    EXPECT_EQ(Results("main.GetName(ok)"), 0);
    EXPECT_EQ(Results("main:AddControl(ok)"), 0);
    EXPECT_EQ(form->GetControlsCount(), 1);

    // A control not yet held by any counted reference is refused (the tree
    // would take it over from its owner); the form itself and its ancestors
    // cannot be its children or its user data.
    Control loose({0, 0}, {10, 10});
    SetGlobal("loose", &loose);
    Do("main:AddControl(loose); main:AddControl(main); main:SetUserData(main); hud:AddForm(loose)");
    EXPECT_EQ(form->GetControlsCount(), 1);
    EXPECT_EQ(form->GetUserData(), nullptr);
    EXPECT_EQ(f.hud->GetFormCount(), 1);
    Do("main:SetUserData(hud:GetForm(0):GetControl(0))");
    EXPECT_EQ(form->GetUserData(), form->GetCloseButton().Get());

    f.hud.reset();
    EXPECT_FALSE(Truth("pcall(function() return hud:IsLoading() end)"));
    EXPECT_EQ(Results("main.GetName(hud)"), 0);
}

}  // namespace
