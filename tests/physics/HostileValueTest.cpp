// The world under hostile input: damaged saves that would poison it, values
// no simulation can carry passed through the setters, frame lengths that are
// not a length of time, forces that outlive their bodies and callbacks that
// change the world in the middle of a step.

#include "Physics_PhysicsEngine.h"
#include "PhysicsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

namespace {

using namespace Physics2D;
using Core::SmartPointer;
using PhysicsTest::Bytes;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kH = 1.0f / 60.0f;

SmartPointer<RigidBody> MakeBody(const Math::Point2D& at, float mass = 1.0f, float inertia = 0.0f) {
    SmartPointer<RigidBody> body(ENGINE_NEW RigidBody(MassProperties(mass, inertia, {}), 0, nullptr, nullptr, nullptr));
    body->SetPosition(at);
    return body;
}

SmartPointer<Force> Gravity(float g = 9.8f) {
    return SmartPointer<Force>(ENGINE_NEW GravityForce(Math::Vector2D(0, -1), g));
}

bool Finite(const RigidBody& body) {
    return std::isfinite(body.GetPosition().x) && std::isfinite(body.GetPosition().y) &&
           std::isfinite(body.GetVelocity().x) && std::isfinite(body.GetVelocity().y) &&
           std::isfinite(body.GetOrientation()) && std::isfinite(body.GetAngularVelocity());
}

// Body A rests on the ground, body B on A; each frame the callback reports
// both contacts, the way the collision step would.
struct Stack {
    PhysicsTest::GlobalsGuard guard;
    SmartPointer<PhysicsEngine> engine{ENGINE_NEW PhysicsEngine()};
    std::uint32_t a = 0, b = 0;

    Stack() {
        Physics2D::MaximumSimulationStep = 0.02f;
        engine->SetScale(15);
        a = engine->AddRigidBody(MakeBody({0, 0.5f}, 1.0f, 0.5f));
        b = engine->AddRigidBody(MakeBody({0, 1.5f}, 1.0f, 0.5f));
        std::uint32_t slot = 0;
        engine->AddRigidBodyForce(a, Gravity(), slot);
        engine->AddRigidBodyForce(b, Gravity(), slot);
        engine->SetContactListUpdate(&Stack::Contacts);
        engine->SetContactListUpdateData(this);
    }
    static void Contacts(PhysicsEngine* engine, void* data) {
        const Stack& s = *static_cast<const Stack*>(data);
        const Math::Point2D pa = engine->GetRigidBody(s.a)->GetPosition();
        const Math::Point2D pb = engine->GetRigidBody(s.b)->GetPosition();
        engine->AddContact(s.a, 0, SmartPointer<Contact>(ENGINE_NEW Contact({pa.x, pa.y - 0.5f}, {0, 1}, pa, {},
                                                                             0.0f, 0.3f, 0.5f, 0)));
        engine->AddContact(s.b, s.a, SmartPointer<Contact>(ENGINE_NEW Contact({pb.x, pb.y - 0.5f}, {0, 1}, pb, pa,
                                                                               0.0f, 0.3f, 0.5f, 0)));
    }
    void Frames(int count) {
        for (int n = 0; n < count; ++n) {
            engine->Update(kH);
            engine->PostCollisionUpdate(kH);
        }
    }
    RigidBody& A() { return *engine->GetRigidBody(a); }
    RigidBody& B() { return *engine->GetRigidBody(b); }
};

// Offset of the static body's mass in a saved engine: the engine's object
// header and tag, then the static body's object header.
std::size_t StaticBodyMassOffset() {
    const std::size_t engineRecord = 1 + 4 + std::strlen("Physics2D::PhysicsEngine") + 4 + 4;
    return engineRecord + 1 + 4 + std::strlen("Physics2D::RigidBody") + 4;
}

std::uint32_t Bits(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

// Every float of a body, joint, force or integrator record must be finite,
// masses must come with their reciprocals, and the kept-contact limits must
// be sane; otherwise the load fails and the engine-wide values stay.
TEST(PhysicsHostile, LoadsThatWouldPoisonTheWorldFail) {
    PhysicsTest::GlobalsGuard guard;
    Physics2D::Scale = 1.0f;
    SmartPointer<PhysicsEngine> engine(ENGINE_NEW PhysicsEngine());
    // Distinctive values, found again in the stream by their bytes.
    const std::uint32_t id = engine->AddRigidBody(MakeBody({1234.5f, 0.5f}, 3.0f, 0.5f));
    engine->SetRigidBodyVelocity(id, Math::Vector2D(7.25f, 0));
    std::uint32_t slot = 0;
    engine->AddRigidBodyForce(id, Gravity(9.75f), slot);
    engine->AddRigidBodyForce(id, SmartPointer<Force>(ENGINE_NEW DragForce(0.375f, 0.125f)), slot);
    engine->AddJoint(id, 0, SmartPointer<Joint>(ENGINE_NEW JointFixed(0.6875f)));
    engine->AddJoint(id, 0, SmartPointer<Joint>(ENGINE_NEW JointAngularMotor(2.5f, 5.5f)));
    const Bytes good = PhysicsTest::SaveObject(engine.Get());
    const std::size_t mass = StaticBodyMassOffset();

    struct Case {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"static body's inverse mass not a number", PhysicsTest::WithU32(good, mass + 4, 0x7fc00000u)},
        {"static body's negative mass", PhysicsTest::WithU32(good, mass, Bits(-1.0f))},
        {"static body's infinite inverse inertia", PhysicsTest::WithU32(good, mass + 12, Bits(kInf))},
        {"inverse mass not the reciprocal", PhysicsTest::WithF32(good, 1.0f / 3.0f, 0.5f)},
        {"denormal mass", PhysicsTest::WithF32(PhysicsTest::WithF32(good, 1.0f / 3.0f, kInf), 3.0f, 1e-45f)},
        {"position not a number", PhysicsTest::WithF32(good, 1234.5f, kNaN)},
        {"infinite velocity", PhysicsTest::WithF32(good, 7.25f * 1.0f, kInf)},
        {"integrator state not a number", PhysicsTest::WithF32(good, 7.25f, kNaN, 1)},
        {"gravity not a number", PhysicsTest::WithF32(good, 9.75f, kNaN)},
        {"drag infinite", PhysicsTest::WithF32(good, 0.375f, -kInf)},
        {"joint error reduction not a number", PhysicsTest::WithF32(good, 0.6875f, kNaN)},
        {"motor speed infinite", PhysicsTest::WithF32(good, 2.5f, kInf)},
        {"kept-contact limit of 2^32 - 1", PhysicsTest::WithU32(good, good.size() - 32, 0xffffffffu)},
        {"kept per contact of 2^32 - 1", PhysicsTest::WithU32(good, good.size() - 28, 0xffffffffu)},
        {"denormal step bound", PhysicsTest::WithU32(good, good.size() - 12, Bits(1e-39f))},
        {"denormal scale", PhysicsTest::WithU32(good, good.size() - 8, Bits(1e-40f))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.bytes, good);
        Physics2D::Scale = 3.0f;
        Physics2D::AngularSpeedFactor = 2.0f;
        bool failed = false;
        PhysicsTest::LoadObject<PhysicsEngine>(c.bytes, failed);
        EXPECT_TRUE(failed);
        EXPECT_EQ(Physics2D::Scale, 3.0f);
        EXPECT_EQ(Physics2D::AngularSpeedFactor, 2.0f);
    }
    bool failed = true;
    PhysicsTest::LoadObject<PhysicsEngine>(good, failed);
    EXPECT_FALSE(failed);
}

// The bodies' and joints' records carry the angular speed factor and the
// post-collision flag; a record refused later (here for a scale of 0) must
// not have changed them, and an accepted one applies them.
TEST(PhysicsHostile, AFailedLoadChangesNoEngineWideValue) {
    PhysicsTest::GlobalsGuard guard;
    SmartPointer<PhysicsEngine> engine(ENGINE_NEW PhysicsEngine());
    const std::uint32_t id = engine->AddRigidBody(MakeBody({0, 0}));
    engine->AddJoint(id, 0, SmartPointer<Joint>(ENGINE_NEW JointFixed()));
    Physics2D::AngularSpeedFactor = 1.0f;
    Physics2D::PostCollisionMode = true;
    const Bytes good = PhysicsTest::SaveObject(engine.Get());
    const Bytes zeroScale = PhysicsTest::WithU32(good, good.size() - 8, 0);

    Physics2D::AngularSpeedFactor = 6.2831855f;
    Physics2D::PostCollisionMode = false;
    bool failed = false;
    PhysicsTest::LoadObject<PhysicsEngine>(zeroScale, failed);
    EXPECT_TRUE(failed);
    EXPECT_EQ(Physics2D::AngularSpeedFactor, 6.2831855f);
    EXPECT_FALSE(Physics2D::PostCollisionMode);

    PhysicsTest::LoadObject<PhysicsEngine>(good, failed);
    EXPECT_FALSE(failed);
    EXPECT_EQ(Physics2D::AngularSpeedFactor, 1.0f);
    EXPECT_TRUE(Physics2D::PostCollisionMode);

    // A body read on its own still applies its factor.
    Physics2D::AngularSpeedFactor = 1.5f;
    const Bytes body = PhysicsTest::SaveObject(engine->GetRigidBody(id).Get());
    Physics2D::AngularSpeedFactor = 6.2831855f;
    PhysicsTest::LoadObject<RigidBody>(body, failed);
    EXPECT_FALSE(failed);
    EXPECT_EQ(Physics2D::AngularSpeedFactor, 1.5f);
}

// Each hostile value is refused (the setter fails, the refusal is reported)
// and, 60 frames later, neither the body it was aimed at nor the body
// resting on it has a value that is not finite.
TEST(PhysicsHostile, HostileValuesThroughTheSettersAreRefused) {
    using Apply = std::function<bool(Stack&)>;
    auto mass = [](float m, float inertia) {
        return Apply([=](Stack& s) { return s.engine->SetMassProperties(s.a, MassProperties(m, inertia, {})); });
    };
    auto velocity = [](float x, float y) {
        return Apply([=](Stack& s) { return s.engine->SetRigidBodyVelocity(s.a, Math::Vector2D(x, y)); });
    };
    auto spin = [](float degrees) {
        return Apply([=](Stack& s) { return s.engine->SetRigidBodyAngularVelocity(s.a, degrees); });
    };
    auto position = [](float x, float y) {
        return Apply([=](Stack& s) { return s.engine->SetRigidBodyPosition(s.a, Math::Point2D(x, y)); });
    };
    auto turn = [](float degrees) {
        return Apply([=](Stack& s) { return s.engine->SetRigidBodyOrientation(s.a, degrees); });
    };
    auto scale = [](float value) { return Apply([=](Stack& s) { return s.engine->SetScale(value); }); };
    auto force = [](Force* made) {
        return Apply([=](Stack& s) {
            std::uint32_t slot = 0;
            return s.engine->AddRigidBodyForce(s.a, SmartPointer<Force>(made), slot);
        });
    };
    auto constant = [](float x, float y) { return ENGINE_NEW ConstantForce(Math::Vector2D(x, y), 0.0f, 2); };
    // A contact between A and B made with one hostile value, added for B's
    // body against A's the way the collision step adds them.
    auto contact = [](Math::Point2D point, Math::Vector2D normal, float depth, float restitution, float friction) {
        return Apply([=](Stack& s) {
            SmartPointer<Contact> made(ENGINE_NEW Contact(point, normal, s.B().GetPosition(), s.A().GetPosition(),
                                                          depth, restitution, friction, 0));
            return s.engine->AddContact(s.b, s.a, made).Get() != nullptr;
        });
    };
    // A contact the engine holds, then changed through a setter.
    using Change = std::function<bool(Contact&)>;
    auto changed = [](Change change) {
        return Apply([=](Stack& s) {
            SmartPointer<Contact> made(ENGINE_NEW Contact({0, 1}, {0, 1}, s.B().GetPosition(), s.A().GetPosition(),
                                                          0.0f, 0.3f, 0.5f, 0));
            if (!s.engine->AddContact(s.b, s.a, made)) return true;
            return change(*made);
        });
    };
    struct Case {
        const char* name;
        Apply apply;
    } cases[] = {
        {"mass 1e-45", mass(1e-45f, 0.5f)},
        {"mass not a number", mass(kNaN, 0.5f)},
        {"mass infinite", mass(kInf, 0.5f)},
        {"negative mass", mass(-1.0f, 0.5f)},
        {"mass 1e30", mass(1e30f, 0.5f)},
        {"inertia 1e-40", mass(1.0f, 1e-40f)},
        {"inertia not a number", mass(1.0f, kNaN)},
        {"centre of mass not a number",
         Apply([](Stack& s) { return s.engine->SetMassProperties(s.a, MassProperties(1, 0.5f, {kNaN, 0})); })},
        {"velocity not a number", velocity(kNaN, 0)},
        {"velocity infinite", velocity(0, -kInf)},
        {"velocity that overflows once scaled", velocity(3e38f, 0)},
        {"velocity 1e30", velocity(1e30f, 0)},
        {"angular velocity not a number", spin(kNaN)},
        {"angular velocity infinite", spin(kInf)},
        {"angular velocity 1e30", spin(1e30f)},
        {"position not a number", position(kNaN, 0)},
        {"position infinite", position(0, kInf)},
        {"position 1e30", position(1e30f, 0)},
        {"orientation not a number", turn(kNaN)},
        {"orientation infinite", turn(-kInf)},
        {"scale not a number", scale(kNaN)},
        {"scale infinite", scale(kInf)},
        {"scale 1e-45", scale(1e-45f)},
        {"scale 1e30", scale(1e30f)},
        {"force not a number", force(constant(kNaN, 0))},
        {"force infinite", force(constant(0, kInf))},
        {"force 1e30", force(constant(1e30f, 0))},
        {"gravity not a number", force(ENGINE_NEW GravityForce(Math::Vector2D(0, -1), kNaN))},
        {"gravity 1e30", force(ENGINE_NEW GravityForce(Math::Vector2D(0, -1), 1e30f))},
        {"drag infinite", force(ENGINE_NEW DragForce(kInf, 0))},
        {"angular drag not a number", force(ENGINE_NEW DragForce(0, kNaN))},
        {"force vector set to not a number",
         Apply([](Stack& s) { return s.A().GetForces().GetForce(0)->SetVector(Math::Vector2D(kNaN, 0)); })},
        {"force position set to infinity",
         Apply([](Stack& s) { return s.A().GetForces().GetForce(0)->SetPosition(Math::Point2D(kInf, 0)); })},
        {"time to live not a number",
         Apply([](Stack& s) { return s.A().GetForces().GetForce(0)->SetTimeToLive(kNaN); })},
        {"body with mass 1e-45",
         Apply([](Stack& s) { return s.engine->AddRigidBody(MakeBody({0, 3}, 1e-45f)) != 0; })},
        {"body mass set directly to not a number",
         Apply([](Stack& s) { return s.A().SetMassProperties(MassProperties(kNaN, 1, {})); })},
        {"body velocity set directly to infinity",
         Apply([](Stack& s) { return s.A().SetVelocity(Math::Vector2D(kInf, 0)); })},
        {"contact normal not a number", contact({0, 1}, {kNaN, kNaN}, 0.0f, 0.3f, 0.5f)},
        {"contact normal infinite", contact({0, 1}, {0, kInf}, 0.0f, 0.3f, 0.5f)},
        {"contact normal zero", contact({0, 1}, {0, 0}, 0.0f, 0.3f, 0.5f)},
        {"contact point not a number", contact({kNaN, 1}, {0, 1}, 0.0f, 0.3f, 0.5f)},
        {"contact point 1e30", contact({0, 1e30f}, {0, 1}, 0.0f, 0.3f, 0.5f)},
        {"contact depth not a number", contact({0, 1}, {0, 1}, kNaN, 0.3f, 0.5f)},
        {"contact depth infinite", contact({0, 1}, {0, 1}, kInf, 0.3f, 0.5f)},
        {"contact restitution not a number", contact({0, 1}, {0, 1}, 0.0f, kNaN, 0.5f)},
        {"contact restitution 1e30", contact({0, 1}, {0, 1}, 0.0f, 1e30f, 0.5f)},
        {"contact friction infinite", contact({0, 1}, {0, 1}, 0.0f, 0.3f, -kInf)},
        {"contact depth set to not a number", changed([](Contact& c) { return c.SetDepth(kNaN); })},
        {"contact position set to infinity",
         changed([](Contact& c) { return c.SetPosition1(Math::Point2D(kInf, 0)); })},
        {"contact position set to not a number",
         changed([](Contact& c) { return c.SetPosition2(Math::Point2D(0, kNaN)); })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stack s;
        s.Frames(10);
        PhysicsTest::RefusalCounter refusals;
        EXPECT_FALSE(c.apply(s));
        EXPECT_GE(PhysicsTest::RefusalCounter::Total(), 1);
        s.Frames(60);
        EXPECT_TRUE(Finite(s.A()));
        EXPECT_TRUE(Finite(s.B()));
        EXPECT_TRUE(std::isfinite(Physics2D::Scale));
        EXPECT_NEAR(s.B().GetPosition().y, 1.5f, 0.1f);
    }
}

// A frame length that is not finite, is negative or is too short to
// integrate is a frame of no time: nothing moves and no timed force ages.
TEST(PhysicsHostile, FrameLengthsThatAreNoTime) {
    for (float dt : {1e-39f, 1e-45f, 1e-7f, -0.01f, -kInf, kInf, -0.0f, kNaN}) {
        SCOPED_TRACE(dt);
        PhysicsTest::GlobalsGuard guard;
        SmartPointer<PhysicsEngine> engine(ENGINE_NEW PhysicsEngine());
        engine->SetScale(15);
        const std::uint32_t id = engine->AddRigidBody(MakeBody({1, 0}, 1.0f, 0.5f));
        engine->AddJoint(id, 0, SmartPointer<Joint>(ENGINE_NEW JointSpring({1, 0}, {0, 0}, {1, 0}, 40, 0, 1000, 0.2f)));
        SmartPointer<Force> timed(ENGINE_NEW ConstantForce(Math::Vector2D(1, 0), 0.05f));
        std::uint32_t slot = 0;
        ASSERT_TRUE(engine->AddRigidBodyForce(id, timed, slot));
        engine->AddContact(id, 0, SmartPointer<Contact>(ENGINE_NEW Contact({1, -0.5f}, {0, 1}, {1, 0}, {}, 0.1f,
                                                                           0.3f, 0.5f, 0)));
        engine->Update(dt);
        engine->PostCollisionUpdate(dt);
        EXPECT_EQ(Physics2D::SimulationStep, 0.0f);
        EXPECT_EQ(Physics2D::SimulationInverseStep, 0.0f);
        const RigidBody& body = *engine->GetRigidBody(id);
        EXPECT_EQ(body.GetPosition(), Math::Point2D(1, 0));
        EXPECT_TRUE(Finite(body));
        EXPECT_EQ(timed->GetTime(), 0.0f);
        // A real frame afterwards runs as usual, and the force ages.
        engine->Update(kH);
        EXPECT_TRUE(Finite(body));
        EXPECT_FLOAT_EQ(timed->GetTime(), kH);
    }
}

TEST(PhysicsHostile, AccuracyHasTheLoadsCeiling) {
    SmartPointer<PhysicsEngine> engine(ENGINE_NEW PhysicsEngine());
    engine->SetAccuracy(10000000);
    EXPECT_EQ(engine->GetAccuracy(), ConstraintSolver::kMaximumLoadedIterations);
    engine->SetAccuracy(0xffffffffu);
    EXPECT_EQ(engine->GetAccuracy(), ConstraintSolver::kMaximumLoadedIterations);
    engine->SetAccuracy(10000);
    EXPECT_EQ(engine->GetAccuracy(), 10000u);
}

// One force in the sets of A and B (bound to B, the last to take it): once B
// is gone the force names no body, and A's step must not read B.
TEST(PhysicsHostile, AForceLetsGoOfARemovedBody) {
    PhysicsTest::GlobalsGuard guard;
    SmartPointer<PhysicsEngine> engine(ENGINE_NEW PhysicsEngine());
    const std::uint32_t a = engine->AddRigidBody(MakeBody({0, 0}));
    const std::uint32_t b = engine->AddRigidBody(MakeBody({5, 0}));
    SmartPointer<Force> shared(Gravity());
    std::uint32_t slot = 0;
    ASSERT_TRUE(engine->AddRigidBodyForce(a, shared, slot));
    ASSERT_TRUE(engine->AddRigidBodyForce(b, shared, slot));
    EXPECT_EQ(shared->GetBody(), engine->GetRigidBody(b).Get());
    ASSERT_TRUE(engine->RemoveRigidBody(b));
    EXPECT_EQ(shared->GetBody(), nullptr);
    engine->Update(kH);
    engine->PostCollisionUpdate(kH);
    EXPECT_TRUE(Finite(*engine->GetRigidBody(a)));

    // A force set pointed at another body lets go of it the same way.
    SmartPointer<RigidBody> other = MakeBody({1, 1});
    engine->GetRigidBody(a)->GetForces().SetBody(other.Get());
    other.Reset();
    EXPECT_EQ(engine->GetRigidBody(a)->GetForces().GetBody(), nullptr);
    // A force that outlives its body is unbound, and one that goes first
    // leaves no trace in the body.
    SmartPointer<Force> loose(Gravity());
    {
        SmartPointer<RigidBody> body = MakeBody({0, 0});
        loose->Initialize(body.Get());
        SmartPointer<Force> brief(Gravity());
        brief->Initialize(body.Get());
    }
    EXPECT_EQ(loose->GetBody(), nullptr);
    loose->Update(kH);
}

// What a body's callback does to the world during a step: adding a body or
// emptying the world is refused, removing a body (itself included) works.
struct CallbackWorld {
    PhysicsTest::GlobalsGuard guard;
    SmartPointer<PhysicsEngine> engine{ENGINE_NEW PhysicsEngine()};
    std::function<void(RigidBody*)> during;
    static int Call(RigidBody* body, void* owner) {
        auto* world = static_cast<CallbackWorld*>(owner);
        if (world->during) world->during(body);
        return 0;
    }
    std::uint32_t Add(const Math::Point2D& at) {
        SmartPointer<RigidBody> body(ENGINE_NEW RigidBody(MassProperties(1, 0, {}), 0, &Call, &Call, this));
        body->SetPosition(at);
        return engine->AddRigidBody(body);
    }
};

TEST(PhysicsHostile, CallbacksCannotPullTheWorldFromUnderAStep) {
    struct Case {
        const char* name;
        std::function<void(CallbackWorld&, std::uint32_t first)> act;
        bool refused;
        std::uint32_t bodiesAfter;  // live bodies
    } cases[] = {
        {"add a body", [](CallbackWorld& w, std::uint32_t) { EXPECT_EQ(w.Add({9, 9}), 0u); }, true, 3},
        {"clone a body",
         [](CallbackWorld& w, std::uint32_t first) { EXPECT_EQ(w.engine->CloneRigidBody(first, nullptr), 0u); }, true,
         3},
        {"empty the world", [](CallbackWorld& w, std::uint32_t) { EXPECT_FALSE(w.engine->Reset()); }, true, 3},
        {"remove the body itself",
         [](CallbackWorld& w, std::uint32_t first) { EXPECT_TRUE(w.engine->RemoveRigidBody(first)); }, false, 2},
        {"remove a later body",
         [](CallbackWorld& w, std::uint32_t first) { EXPECT_TRUE(w.engine->RemoveRigidBody(first + 2)); }, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool postCollision : {false, true}) {
            SCOPED_TRACE(postCollision);
            CallbackWorld w;
            const std::uint32_t first = w.Add({0, 0});
            w.Add({2, 0});
            w.Add({4, 0});
            // Contacts give every body a part in the position step.
            w.engine->SetContactListUpdate([](PhysicsEngine* engine, void*) {
                for (std::uint32_t id = 1; id <= 3; ++id)
                    if (engine->GetRigidBody(id))
                        engine->AddContact(id, 0,
                                           SmartPointer<Contact>(ENGINE_NEW Contact(
                                               {0, -0.5f}, {0, 1}, engine->GetRigidBody(id)->GetPosition(), {}, 0.1f,
                                               0.0f, 0.5f, 0)));
            });
            PhysicsTest::RefusalCounter refusals;
            bool done = false;
            auto during = [&](RigidBody* body) {
                if (done || body != w.engine->GetRigidBody(first).Get()) return;
                done = true;
                c.act(w, first);
            };
            if (postCollision) w.engine->Update(kH);
            w.during = during;
            if (postCollision) {
                w.engine->PostCollisionUpdate(kH);
            } else {
                w.engine->Update(kH);
            }
            w.during = nullptr;
            EXPECT_TRUE(done);
            EXPECT_EQ(PhysicsTest::RefusalCounter::Total() > 0, c.refused);
            std::uint32_t live = 0;
            for (std::uint32_t id = 1; id <= w.engine->GetBodySlotCount(); ++id) live += w.engine->GetRigidBody(id) ? 1 : 0;
            EXPECT_EQ(live, c.bodiesAfter);
            // The world steps on, and may change now.
            w.engine->Update(kH);
            w.engine->PostCollisionUpdate(kH);
            EXPECT_NE(w.Add({6, 6}), 0u);
            EXPECT_TRUE(w.engine->Reset());
        }
    }
}

}  // namespace
