// The physics classes seen from Lua: the world's methods by identifier,
// bodies, mass properties, forces and joints, and the methods that must do
// nothing.

#include "Physics_PhysicsEngine.h"
#include "PhysicsTestSupport.h"
#include "Script_LuaScript.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>

namespace {

using namespace Physics2D;
using Core::SmartPointer;

// SetUp takes the master Lua state and TearDown closes it, so each test starts with fresh globals.
// The guard restores engine values that scripts change through calls such as world:SetScale.
class PhysicsScriptTables : public ::testing::Test {
protected:
    void SetUp() override {
        L = Script::GetMasterState();
        ASSERT_NE(L, nullptr);
    }
    void TearDown() override { Script::CloseMasterState(); }

    // Pushes the object's Lua form and binds it to a global name.
    void Global(const char* name, Core::Scriptable* object) {
        object->PushToLua(L);
        lua_setglobal(L, name);
    }
    // On a script error, reports the message and the source, then pops the error so the Lua stack
    // stays balanced.
    void Do(const std::string& source) {
        if (luaL_dostring(L, source.c_str()) != 0) {
            ADD_FAILURE() << lua_tostring(L, -1) << "\n" << source;
            lua_pop(L, 1);
        }
    }
    // The expression goes through the global __value. lua_tonumber yields 0 for nil or
    // non-numbers, so a call that returns nothing reads as 0.
    double Number(const std::string& expression) {
        Do("__value = " + expression);
        lua_getglobal(L, "__value");
        const double value = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return value;
    }
    // Wrapping the expression with "and true or false" turns any Lua value into a boolean; nil and
    // false give false.
    bool Truth(const std::string& expression) {
        Do("__value = (" + expression + ") and true or false");
        lua_getglobal(L, "__value");
        const bool value = lua_toboolean(L, -1) != 0;
        lua_pop(L, 1);
        return value;
    }

    PhysicsTest::GlobalsGuard guard;
    lua_State* L = nullptr;
};

TEST_F(PhysicsScriptTables, WorldAndBodies) {
    SmartPointer<PhysicsEngine> engine(ENGINE_NEW PhysicsEngine());
    SmartPointer<RigidBody> body(ENGINE_NEW RigidBody(MassProperties(2, 0, {}), 0, nullptr, nullptr, nullptr));
    // The first body gets identifier 1. Body 2 is added and removed, so later calls on identifier
    // 2 find no body.
    ASSERT_EQ(engine->AddRigidBody(body), 1u);
    engine->AddRigidBody(SmartPointer<RigidBody>(ENGINE_NEW RigidBody(MassProperties(1, 0, {}), 0, nullptr, nullptr, nullptr)));
    engine->RemoveRigidBody(2);
    Global("world", engine.Get());
    SmartPointer<GravityForce> gravity(ENGINE_NEW GravityForce());
    Global("gravity", gravity.Get());
    SmartPointer<JointFixed> fixed(ENGINE_NEW JointFixed());
    Global("fixed", fixed.Get());

    // The accuracy reads back as 10, not the 3 passed in.
    Do("world:SetScale(15) world:SetAccuracy(3)");
    EXPECT_EQ(Number("world:GetScale()"), 15);
    EXPECT_EQ(Number("world:GetAccuracy()"), 10);
    // A zero or negative maximum step leaves it at 0.02.
    Do("world:SetMaximumSimulationStep(0) world:SetMaximumSimulationStep(-1)");
    EXPECT_FLOAT_EQ(Number("world:GetMaximumSimulationStep()"), 0.02f);
    EXPECT_FLOAT_EQ(Number("world:GetPlusInfinity()"), 3.4028235e38f);
    EXPECT_FLOAT_EQ(Number("world:GetMinusInfinity()"), -3.4028235e38f);

    // Setters return 1 when the body exists and 0 for the removed identifier 2. The velocity 2 is
    // stored as 2 * Scale 15 = 30 internal units.
    EXPECT_EQ(Number("world:SetRigidBodyVelocity(1, CreateVector(2, 0))"), 1);
    EXPECT_EQ(Number("world:SetRigidBodyVelocity(2, CreateVector(2, 0))"), 0);
    EXPECT_TRUE(Truth("select(2, world:GetRigidBodyVelocity(1)).X == 2"));
    EXPECT_EQ(Number("world:GetRigidBody(1):GetVelocity().X"), 30);  // internal units
    EXPECT_TRUE(Truth("world:GetRigidBody(2) == nil"));
    EXPECT_EQ(Number("#world:GetRigidBodyList()"), 1);
    EXPECT_EQ(Number("world:SetRigidBodyOrientation(1, 90)"), 1);
    EXPECT_NEAR(Number("world:GetRigidBody(1):GetOrientation()"), 90, 1e-4);
    EXPECT_NEAR(Number("world:GetRigidBody(1):GetRotationMatrix().Ma01"), -1, 1e-6);

    // Mass properties come back as the script's own copy.
    Do("mp = world:GetRigidBody(1):GetMassProperties() mp:SetMass(4)");
    // The script's mp is a copy: SetMass(4) changes its inverse mass to 0.25 while the body keeps
    // mass 2 until SetMassProperties is called.
    EXPECT_EQ(Number("mp:GetInverseMass()"), 0.25);
    EXPECT_EQ(body->GetMassProperties().GetMass(), 2.0f);
    EXPECT_EQ(Number("world:SetMassProperties(1, mp)"), 1);
    EXPECT_EQ(body->GetMassProperties().GetMass(), 4.0f);
    Do("mp:SetMass(7)");
    // The getter overwrites mp's 7 with the body's 4, and returns 0 for a missing body.
    EXPECT_EQ(Number("world:GetMassProperties(1, mp)"), 1);
    EXPECT_EQ(Number("mp:GetMass()"), 4);
    EXPECT_EQ(Number("world:GetMassProperties(2, mp)"), 0);

    // The force goes into slot 0 and gets bound to the body.
    EXPECT_EQ(Number("world:GetRigidBody(1):AddForce(gravity)"), 0);
    EXPECT_TRUE(Truth("gravity:GetBody() ~= nil"));
    // Asking for 0.05 leaves the simulation step at the 0.02 maximum. Gravity evaluates to mass 4
    // times -9.8.
    Do("world:Update(0.05)");
    EXPECT_FLOAT_EQ(Number("world:GetSimulationStep()"), 0.02f);
    EXPECT_NEAR(Number("gravity:GetEvaluatedForce().Y"), -4 * 9.8, 1e-4);
    // A second removal of slot 0 returns 0 because the slot is already empty.
    EXPECT_EQ(Number("world:RemoveRigidBodyForce(1, 0)"), 1);
    EXPECT_EQ(Number("world:RemoveRigidBodyForce(1, 0)"), 0);

    Do("j = world:AddJoint(1, 0, fixed)");
    EXPECT_TRUE(Truth("j ~= nil and math.abs(j:GetBody1():GetPosition().X - 0.6) < 1e-5"));
    // Body identifier 0 binds the joint to the engine's static body.
    EXPECT_EQ(fixed->GetBody2(), engine->GetStaticBody());
    Do("fixed:SetActive(0)");
    EXPECT_FALSE(fixed->IsActive());
    EXPECT_EQ(Number("fixed:IsLimit()"), 0);

    // Rows bound to the empty method, and calls missing their arguments.
    EXPECT_EQ(Number("select('#', world:CloneRigidBody(1))"), 0);
    // Each call returns no values at all.
    EXPECT_EQ(Number("select('#', world:GetRigidBodyAngularVelocity(1))"), 0);
    EXPECT_EQ(Number("select('#', world:SetRigidBodyOrientation(1))"), 0);
    EXPECT_EQ(Number("select('#', world:GetRigidBody())"), 0);
    // Reset leaves no body slots.
    Do("world:Reset()");
    EXPECT_EQ(engine->GetBodySlotCount(), 0u);
}

// Numbers out of the engine's range, and points or vectors that are not
// tables, change nothing and never reach the engine (whose debug builds stop
// on what it refuses).
TEST_F(PhysicsScriptTables, ValuesOutOfRangeStayInTheScript) {
    SmartPointer<PhysicsEngine> engine(ENGINE_NEW PhysicsEngine());
    SmartPointer<RigidBody> body(ENGINE_NEW RigidBody(MassProperties(2, 0, {}), 0, nullptr, nullptr, nullptr));
    ASSERT_EQ(engine->AddRigidBody(body), 1u);
    SmartPointer<GravityForce> gravity(ENGINE_NEW GravityForce());
    Global("world", engine.Get());
    Global("b", body.Get());
    Global("gravity", gravity.Get());
    // Known values are set first, so the checks after the loop can show that the rejected calls
    // changed nothing.
    Do("b:SetVelocity(CreateVector(1, 2)) b:SetPosition(CreatePoint(3, 4)) b:SetOrientation(5) "
       "world:SetScale(2) gravity:SetTimeToLive(6)");
    // The counter is installed after the setup, so only the calls in the loop are counted. A
    // refusal is counted instead of stopping a debug build.
    PhysicsTest::RefusalCounter refusals;
    for (const char* call : {"b:SetVelocity({X = 0/0, Y = 1})", "b:SetVelocity(5)", "b:SetVelocity()",
                             "b:SetPosition({X = 1e30, Y = 0})", "b:SetPosition('x')", "b:SetOrientation(1/0)",
                             "b:SetAngularVelocity(-1e300)", "world:SetScale(0/0)", "world:SetScale(1e9)",
                             "world:SetRigidBodyVelocity(1, 'x')", "world:SetRigidBodyVelocity(1, {X = 1e19})",
                             "world:SetRigidBodyOrientation(1, 0/0)", "gravity:SetTimeToLive(0/0)",
                             "gravity:SetPosition({X = 0/0})"}) {
        SCOPED_TRACE(call);
        // Every rejected call must return no values.
        EXPECT_EQ(Number(std::string("select('#', ") + call + ")"), 0);
    }
    // No refusals means each bad value was stopped in the script layer before it reached the
    // engine.
    EXPECT_EQ(refusals.Total(), 0);
    EXPECT_TRUE(Truth("b:GetVelocity().X == 1 and b:GetVelocity().Y == 2 and b:GetPosition().Y == 4"));
    EXPECT_NEAR(Number("b:GetOrientation()"), 5, 1e-4);
    EXPECT_EQ(Number("world:GetScale()"), 2);
    EXPECT_EQ(Number("gravity:GetTimeToLive()"), 6);
}

}  // namespace
