#include "ScriptTestSupport.h"

#include "Math_LineSegment2D.h"
#include "Script_ClassTable.h"
#include "Script_Values.h"

namespace {

TEST_F(ScriptTest, ReadersTakeRelativeIndicesAndLeaveTheStackAlone) {
    lua_settop(L, 0);
    PushScriptPoint2D(L, 9, 9);  // a decoy at the bottom
    Do("__c = CreateColor(0.1, 0.2, 0.3, 0.4); __p = CreatePoint(5, 6); __v = CreateVector(7, 8)");
    lua_getglobal(L, "__c");
    for (int i = 0; i < 1000; ++i) {  // repeated reads must not grow the stack
        const Math::Color c = ReadScriptColor(L, -1);
        ASSERT_FLOAT_EQ(c.r, 0.1f);
        ASSERT_FLOAT_EQ(c.a, 0.4f);
        ASSERT_EQ(lua_gettop(L), 2);
    }
    lua_getglobal(L, "__p");
    lua_getglobal(L, "__v");
    EXPECT_EQ(ReadScriptPoint2D(L, -2), Math::Point2D(5, 6));
    EXPECT_EQ(ReadScriptVector2D(L, -1), Math::Vector2D(7, 8));
    EXPECT_EQ(ReadScriptPoint2D(L, 1), Math::Point2D(9, 9));
    EXPECT_EQ(lua_gettop(L), 4);

    // Anything that is not a table reads as the default.
    lua_pushstring(L, "not a table");
    EXPECT_EQ(ReadScriptColor(L, -1), Math::Color(0, 0, 0, 1));
    EXPECT_EQ(ReadScriptPoint2D(L, -1), Math::Point2D());
    EXPECT_EQ(ReadScriptColor(L, 50), Math::Color(0, 0, 0, 1));  // past the top
    Do("__partial = {X = 'x', R = 1}");
    lua_getglobal(L, "__partial");
    EXPECT_EQ(ReadScriptPoint2D(L, -1), Math::Point2D(0, 0));
    EXPECT_EQ(ReadScriptColor(L, -1), Math::Color(1, 0, 0, 0));
    EXPECT_EQ(lua_gettop(L), 6);
    lua_settop(L, 0);
}

TEST_F(ScriptTest, PushersSurviveABrokenConstructor) {
    ScriptFiles::Table()["bad.lua"] =
        "CreatePoint = 5\n"
        "function CreateVector() error('no') end\n"
        "function CreateColor() return 'not a table' end\n";
    auto script = CreateLuaScript();
    ASSERT_EQ(script->Run("bad.lua"), 0);
    lua_State* T = script->GetState();

    const int point = PushScriptPoint2D(T, 1, 2);
    const int vector = PushScriptVector2D(T, 3, 4);
    const int color = PushScriptColor(T, 0.5f, 0.25f, 0.125f, 1);
    ASSERT_EQ(lua_gettop(T), 3);
    EXPECT_EQ(point, 1);
    EXPECT_EQ(color, 3);
    EXPECT_EQ(ReadScriptPoint2D(T, point), Math::Point2D(1, 2));
    EXPECT_EQ(ReadScriptVector2D(T, vector), Math::Vector2D(3, 4));
    EXPECT_EQ(ReadScriptColor(T, color), Math::Color(0.5f, 0.25f, 0.125f, 1));
    lua_getfield(T, vector, "className");
    EXPECT_STREQ(lua_tostring(T, -1), "Vector2D");
    lua_settop(T, 0);

    // The master's constructors are untouched by the script.
    const int good = PushScriptPoint2D(L, 1, 2);
    lua_getfield(L, good, "className");
    EXPECT_STREQ(lua_tostring(L, -1), "Point2D");
    lua_settop(L, 0);

    // A script that tries to break its own globals' lookup cannot (their
    // metatable is protected: the attempt is a script error), nor break a
    // push.
    ScriptFiles::Table()["worse.lua"] = "setmetatable(_G, {__index = function() error('lookup') end})";
    auto worse = CreateLuaScript();
    EXPECT_NE(worse->Run("worse.lua"), 0);
    T = worse->GetState();
    EXPECT_EQ(PushScriptPoint2D(T, 1, 1), 1);
    EXPECT_EQ(PushScriptSize(T, 2, 3), 2);
    lua_getfield(T, 2, "Height");
    EXPECT_EQ(lua_tonumber(T, -1), 3);
    lua_settop(T, 0);
    EXPECT_NE(worse->CallFunction("Missing"), 0);
    EXPECT_EQ(lua_gettop(T), 0);
}

// A source state whose io library gives a real file-handle userdata.
struct ForeignState {
    ForeignState() : state(luaL_newstate()) { luaL_openlibs(state); }
    ~ForeignState() { lua_close(state); }
    lua_State* state;
};

TEST_F(ScriptTest, CopyScriptValues) {
    auto script = CreateLuaScript();
    lua_State* T = script->GetState();
    lua_settop(L, 0);

    // (3, point, "s", plain table), skip 0, last 4.
    lua_pushnumber(L, 3);
    PushScriptPoint2D(L, 1.5f, -2);
    lua_pushstring(L, "s");
    lua_newtable(L);
    EXPECT_EQ(CopyScriptValues(L, T, 0, 4), 3);
    EXPECT_EQ(lua_gettop(L), 4);
    EXPECT_TRUE(lua_istable(L, 4));
    ASSERT_EQ(lua_gettop(T), 3);
    EXPECT_EQ(lua_tonumber(T, 1), 3);
    EXPECT_EQ(ReadScriptPoint2D(T, 2), Math::Point2D(1.5f, -2));
    EXPECT_NE(lua_topointer(T, 2), lua_topointer(L, 2));  // a new table
    EXPECT_STREQ(lua_tostring(T, 3), "s");
    lua_settop(T, 0);

    // The ranges: skip s copies s + 2 .. n; last l copies the last l values
    // when l < n, else 1 .. l (never past the top).
    struct Range {
        int skip, last, copied, firstValue;
    };
    const Range ranges[] = {
        {0, 2, 2, 3}, {1, 0, 2, 3}, {2, 0, 1, 4}, {0, 0, 0, 0}, {0, 10, 4, 1}, {9, 0, 0, 0}, {-5, 0, 4, 1},
    };
    lua_settop(L, 0);
    for (int i = 1; i <= 4; ++i) lua_pushinteger(L, i);
    for (const Range& r : ranges) {
        SCOPED_TRACE(testing::Message() << "skip " << r.skip << " last " << r.last);
        EXPECT_EQ(CopyScriptValues(L, T, r.skip, r.last), r.copied);
        if (r.copied) {
            EXPECT_EQ(lua_tointeger(T, 1), r.firstValue);
        }
        lua_settop(T, 0);
    }
    lua_settop(L, 1);
    EXPECT_EQ(CopyScriptValues(L, T, 1, 0), 0);  // skip with one value

    // Colours, vectors, booleans, nil and light userdata travel; functions
    // and threads do not.
    lua_settop(L, 0);
    PushScriptColor(L, 1, 0.5f, 0.25f, 0);
    PushScriptVector2D(L, 4, 5);
    lua_pushboolean(L, 1);
    lua_pushnil(L);
    lua_pushlightuserdata(L, &script);
    lua_pushcfunction(L, [](lua_State*) { return 0; });
    lua_newthread(L);
    EXPECT_EQ(CopyScriptValues(L, T, 0, 7), 5);
    EXPECT_EQ(ReadScriptColor(T, 1), Math::Color(1, 0.5f, 0.25f, 0));
    EXPECT_EQ(ReadScriptVector2D(T, 2), Math::Vector2D(4, 5));
    EXPECT_TRUE(lua_toboolean(T, 3));
    EXPECT_TRUE(lua_isnil(T, 4));
    EXPECT_EQ(lua_touserdata(T, 5), &script);
    lua_settop(T, 0);
    lua_settop(L, 0);

    // Engine objects arrive as themselves.
    Math::LineSegment2D segment(0, 0, 1, 1);
    segment.PushToLua(L);
    ASSERT_EQ(CopyScriptValues(L, T, 0, 1), 1);
    EXPECT_EQ(Core::ToScriptObject(T, 1), &segment);
    lua_settop(T, 0);
    lua_settop(L, 0);
}

TEST_F(ScriptTest, ForeignUserdataIsNeverTakenForAnEngineObject) {
    ForeignState foreign;
    lua_State* F = foreign.state;
    lua_getglobal(F, "io");
    lua_getfield(F, -1, "stdout");
    lua_remove(F, -2);
    lua_newuserdata(F, sizeof(void*));  // pointer-sized, but no engine mark
    Core::Object object;
    object.PushToLua(F);  // marked, so it is copied
    ASSERT_TRUE(lua_isuserdata(F, 1));
    EXPECT_FALSE(Core::IsScriptObject(F, 1));
    EXPECT_EQ(Core::ToScriptObject(F, 2), nullptr);

    auto script = CreateLuaScript();
    lua_State* T = script->GetState();
    EXPECT_EQ(CopyScriptValues(F, T, 0, 3), 1);
    EXPECT_EQ(Core::ToScriptObject(T, 1), &object);
    EXPECT_EQ(lua_gettop(F), 3);
    lua_settop(T, 0);
    lua_settop(F, 2);
    EXPECT_EQ(CopyScriptValues(F, T, 0, 2), 0);
    EXPECT_EQ(lua_gettop(T), 0);
}

// A class with a method and properties, registered by hand.
struct Gauge : Core::Object {
    float level = 0.5f;
    bool on = false;
    int count = 3;
    const char* GetClassName() const override { return "Gauge"; }
};

int GaugeDouble(lua_State* L) {
    Gauge* gauge = Script::GetObject<Gauge>(L, 1);
    if (!gauge) return 0;
    lua_pushnumber(L, gauge->level * 2);
    return 1;
}

TEST_F(ScriptTest, ClassTablesDispatchMethodsAndProperties) {
    const Script::Method methods[] = {{"Double", &GaugeDouble}, {nullptr, nullptr}};
    const Script::Property properties[] = {
        {"Level", &ScriptSetFloat, &ScriptGetFloat, &Script::LocateField<&Gauge::level>},
        {"On", &ScriptSetBool, &ScriptGetBool, &Script::LocateField<&Gauge::on>},
        {"Count", nullptr, &ScriptGetInt, &Script::LocateField<&Gauge::count>},
        {nullptr, nullptr, nullptr, nullptr},
    };
    Script::RegisterClass(L, "Gauge", methods, properties);
    Gauge gauge;
    gauge.PushToLua(L);
    lua_setglobal(L, "g");
    EXPECT_EQ(Number("g.Level"), 0.5);
    EXPECT_EQ(Number("g:Double()"), 1);
    Do("g.Level = 0.25; g.On = 1; g.Count = 99; g.Unknown = 1");
    EXPECT_FLOAT_EQ(gauge.level, 0.25f);
    Do("g.Level = 0/0; g.Level = 1/0; g.Level = 1e300; g.Level = 'x'; g.Level = nil");  // left as it is
    EXPECT_FLOAT_EQ(gauge.level, 0.25f);
    EXPECT_TRUE(gauge.on);
    EXPECT_EQ(gauge.count, 3);  // read-only
    EXPECT_EQ(Number("g.Count"), 3);
    EXPECT_TRUE(Truth("g.Unknown == nil and g.Missing == nil"));

    // A method called on the wrong kind of object does nothing.
    Math::LineSegment2D segment;
    segment.PushToLua(L);
    lua_setglobal(L, "s");
    EXPECT_TRUE(Truth("g.Double(s) == nil and g.Double(5) == nil"));
}

}  // namespace
