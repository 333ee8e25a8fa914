// Contacts from the collision step to the physics engine, with the real
// engines in a running Game: boxes resting on a static segment read from a
// collision file, the contact builder's answers to the game's hook, the
// re-link of bodies to their objects, and the object's physics operations.

#include "KivoPhysicsTestSupport.h"

#include "Collision_Results.h"
#include "Core_MemoryFile.h"
#include "Kivo_CollisionQuery.h"
#include "Physics_Contact.h"
#include "Physics_RigidBody.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using namespace KivoTest;

constexpr float kStep = 1.0f / 60.0f;
const char* const kFloor = "Segments 1\n-20,0,20,0,1,7\nCircles 0\n";

Physics2D::RigidBody* BodyOf(Kivo::Game& game, const Kivo::GameObject& object) {
    return game.GetPhysicsEngine()->GetRigidBody(static_cast<std::uint32_t>(object.GetRigidBodyId())).Get();
}

// A sprite box falls from y = 4 onto the floor segment at y = 0 for 600
// frames of 1/60 s, as the hook lets it.
TEST(ContactsTest, BoxesFallOntoAStaticSegment) {
    const struct {
        const char* what;
        ContactGame::Hook hook;
        bool rests;
    } rows[] = {
        {"the default hook", nullptr, true},
        {"a hook that refuses the pair", [](Kivo::GameObject*, Kivo::GameObject*, float*, float*) { return false; },
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        RunningGame running;
        ContactGame& game = running.game;
        const GameFolder& folder = running.folder;
        game.hook = row.hook;
        Kivo::Layer& layer = *game.GetCurrentLevel()->GetLayer(0u);
        ASSERT_TRUE(LoadStaticCollision(folder, layer, kFloor));
        SmartPointer<Kivo::Sprite> box = AddBox(layer, AddSquareActor(game), "box", {0.0f, 4.0f}, true);
        std::vector<float> heights;
        // The contacts of the last 60 frames.
        std::vector<SmartPointer<Physics2D::Contact>> contacts;
        for (int frame = 0; frame < 600; ++frame) {
            game.Step(kStep);
            heights.push_back(box->GetPositionY());
            if (frame >= 540)
                for (const auto& contact : game.GetPhysicsEngine()->GetContacts()) contacts.push_back(contact);
        }
        const auto [low, high] = std::minmax_element(heights.end() - 60, heights.end());
        if (row.rests) {
            EXPECT_LT(*high - *low, 0.5f);
            EXPECT_NEAR(heights.back(), 1.0f, 0.5f);
            // Resting contacts: against the static body, with the default
            // values, asked without a second object.
            ASSERT_FALSE(contacts.empty());
            for (const auto& contact : contacts) {
                EXPECT_EQ(contact->GetBody1(), BodyOf(game, *box));
                EXPECT_EQ(contact->GetBody2(), game.GetPhysicsEngine()->GetStaticBody());
                EXPECT_FLOAT_EQ(contact->GetRestitution(), 0.3f);
                EXPECT_FLOAT_EQ(contact->GetFriction(), 0.5f);
                EXPECT_EQ(contact->GetDynamicFlag(), 0);
            }
            ASSERT_FALSE(game.asked.empty());
            for (const auto& [a, b] : game.asked) {
                EXPECT_EQ(a, box.Get());
                EXPECT_EQ(b, nullptr);
            }
        } else {
            EXPECT_LT(heights.back(), -20.0f);
            EXPECT_FALSE(game.asked.empty());
            EXPECT_TRUE(contacts.empty());
        }
    }
}

// Sums the points of this step's shape contacts of `object` (segment and
// circle sub-contacts), and of its static segment and circle contacts.
std::pair<int, int> PointCounts(const Kivo::GameObject& object) {
    const Kivo::CollisionQuery query = object.GetCollisionQuery();
    int shapes = 0, statics = 0;
    for (int i = 0; i < query.GetNumberOfCollidedSprites(true); ++i) {
        const Collision2D::DGEO_C* pair = query.GetCollidedSprite(i);
        for (int s = 0; s < pair->currentLineSegmentsNumber; ++s) shapes += pair->lineSegments[s].numberOfIntersectedPoints;
        for (int c = 0; c < pair->currentCirclesNumber; ++c) shapes += pair->circles[c].numberOfIntersectedPoints;
    }
    for (int i = 0; i < query.GetNumberOfCollidedLineSegments(); ++i)
        statics += query.GetCollidedLineSegment(i)->numberOfIntersectedPoints;
    for (int i = 0; i < query.GetNumberOfCollidedCircles(); ++i)
        statics += query.GetCollidedCircle(i)->numberOfIntersectedPoints;
    return {shapes, statics};
}

// Two overlapping boxes A and B with bodies, and a box C with a body pressed
// into the floor: after one frame the builder is run again by hand for each
// hook, and the contacts it appends are read from the physics engine.
TEST(ContactsTest, TheBuilderAsksTheHookForEveryPoint) {
    RunningGame running;
    ContactGame& game = running.game;
    const GameFolder& folder = running.folder;
    Kivo::Layer& layer = *game.GetCurrentLevel()->GetLayer(0u);
    ASSERT_TRUE(LoadStaticCollision(folder, layer, "Segments 1\n5,0,15,0,1,7\nCircles 1\n-10,-10,1,1,8\n"));
    Collision2D::CollisionActor* actor = AddSquareActor(game, 1.0f, true);
    SmartPointer<Kivo::Sprite> a = AddBox(layer, actor, "A", {0.0f, 5.0f}, true, 0.0f);
    SmartPointer<Kivo::Sprite> b = AddBox(layer, actor, "B", {1.5f, 5.5f}, true, 0.0f);
    SmartPointer<Kivo::Sprite> c = AddBox(layer, actor, "C", {10.0f, 0.8f}, true, 0.0f);
    // D touches the static circle and has no body: it asks nothing.
    SmartPointer<Kivo::Sprite> d = AddBox(layer, actor, "D", {-10.0f, -8.5f}, false);
    game.Step(kStep);

    const auto [abPoints, aStatic] = PointCounts(*a);
    const auto [baPoints, bStatic] = PointCounts(*b);
    const auto [cShapes, cPoints] = PointCounts(*c);
    ASSERT_GT(abPoints, 0);
    ASSERT_GT(baPoints, 0);
    ASSERT_GT(cPoints, 0);
    EXPECT_EQ(aStatic + bStatic + cShapes, 0);
    EXPECT_GT(PointCounts(*d).second, 0);

    Physics2D::PhysicsEngine& physics = *game.GetPhysicsEngine();
    Physics2D::RigidBody* const fixed = physics.GetStaticBody();
    const auto build = [&]() {
        game.asked.clear();
        game.presets.clear();
        const std::size_t before = physics.GetContacts().size();
        Kivo::Game::BuildContactList(&physics, &game);
        return std::vector<SmartPointer<Physics2D::Contact>>(physics.GetContacts().begin() + static_cast<std::ptrdiff_t>(before),
                                                             physics.GetContacts().end());
    };
    const auto count = [](const auto& contacts, Physics2D::RigidBody* one, Physics2D::RigidBody* two) {
        return std::count_if(contacts.begin(), contacts.end(),
                             [&](const auto& k) { return k->GetBody1() == one && k->GetBody2() == two; });
    };
    Physics2D::RigidBody* bodyA = BodyOf(game, *a);
    Physics2D::RigidBody* bodyB = BodyOf(game, *b);
    Physics2D::RigidBody* bodyC = BodyOf(game, *c);

    // The default hook: one contact per point, 0.3 and 0.5, both directions.
    {
        const auto contacts = build();
        EXPECT_EQ(contacts.size(), static_cast<std::size_t>(abPoints + baPoints + cPoints));
        EXPECT_EQ(count(contacts, bodyA, bodyB), abPoints);
        EXPECT_EQ(count(contacts, bodyB, bodyA), baPoints);
        EXPECT_EQ(count(contacts, bodyC, fixed), cPoints);
        for (const auto& k : contacts) {
            EXPECT_FLOAT_EQ(k->GetRestitution(), 0.3f);
            EXPECT_FLOAT_EQ(k->GetFriction(), 0.5f);
            EXPECT_EQ(k->GetDynamicFlag(), k->GetBody2() == fixed ? 0 : 1);
        }
        ASSERT_EQ(game.asked.size(), contacts.size());
        for (const auto& [r, f, oneWay] : game.presets) {
            EXPECT_FLOAT_EQ(r, 0.3f);
            EXPECT_FLOAT_EQ(f, 0.5f);
            EXPECT_FALSE(oneWay);
        }
        // Static contacts are asked with no second object.
        EXPECT_EQ(std::count(game.asked.begin(), game.asked.end(), std::pair<Kivo::GameObject*, Kivo::GameObject*>(c.Get(), nullptr)),
                  cPoints);
    }

    const struct {
        const char* what;
        ContactGame::Hook hook;
        long ab, ba, cStatic;
        float restitution;
    } rows[] = {
        {"refusing A against B", [&](Kivo::GameObject* x, Kivo::GameObject* y, float*, float*) { return !(x == a.Get() && y == b.Get()); },
         0, baPoints, cPoints, 0.3f},
        {"refusing static geometry", [&](Kivo::GameObject*, Kivo::GameObject* y, float*, float*) { return y != nullptr; },
         abPoints, baPoints, 0, 0.3f},
        {"values the hook sets", [](Kivo::GameObject*, Kivo::GameObject*, float* r, float* f) {
             *r = 0.0f;
             *f = 0.9f;
             return true;
         },
         abPoints, baPoints, cPoints, 0.0f},
        {"a hook's value that is not finite drops the point", [](Kivo::GameObject*, Kivo::GameObject*, float* r, float*) {
             *r = std::nanf("");
             return true;
         },
         0, 0, 0, 0.0f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        game.hook = row.hook;
        const auto contacts = build();
        EXPECT_EQ(count(contacts, bodyA, bodyB), row.ab);
        EXPECT_EQ(count(contacts, bodyB, bodyA), row.ba);
        EXPECT_EQ(count(contacts, bodyC, fixed), row.cStatic);
        for (const auto& k : contacts) EXPECT_FLOAT_EQ(k->GetRestitution(), row.restitution);
    }

    // A one-way hook: the contacts act on the first object only.
    game.hook = [](Kivo::GameObject*, Kivo::GameObject* y, float*, float*) {
        if (y) Kivo::Game::SetOneWayCollision(true);
        return true;
    };
    {
        const auto contacts = build();
        EXPECT_EQ(count(contacts, bodyA, fixed), abPoints);
        EXPECT_EQ(count(contacts, bodyB, fixed), baPoints);
        EXPECT_EQ(count(contacts, bodyA, bodyB) + count(contacts, bodyB, bodyA), 0);
        // The flag is cleared before every question.
        for (const auto& preset : game.presets) EXPECT_FALSE(std::get<2>(preset));
    }
    game.hook = nullptr;

    // A body without an owner is skipped: B adds nothing and nothing breaks;
    // A still sees B.
    bodyB->SetOwner(nullptr);
    {
        const auto contacts = build();
        EXPECT_EQ(count(contacts, bodyB, bodyA), 0);
        EXPECT_EQ(count(contacts, bodyA, bodyB), abPoints);
    }
    // Without an owner the body's callbacks leave every object alone.
    for (int frame = 0; frame < 3; ++frame) game.Step(kStep);
    EXPECT_EQ(bodyB->GetOwner(), nullptr);

    // The re-link gives owners back to the bodies of live objects and of
    // objects waiting to be added or removed, and both callbacks.
    SmartPointer<Kivo::Sprite> pending = AddBox(layer, actor, "pending", {30.0f, 30.0f}, true, 0.0f);
    c->Destroy();
    Physics2D::RigidBody* bodyPending = BodyOf(game, *pending);
    for (Physics2D::RigidBody* body : {bodyA, bodyB, bodyC, bodyPending}) {
        body->SetOwner(nullptr);
        body->SetUpdateCallback(nullptr);
        body->SetPostCollisionCallback(nullptr);
    }
    Kivo::LinkRigidBodyCallbacks(physics, game.GetCurrentLevel());
    EXPECT_EQ(bodyA->GetOwner(), a.Get());
    EXPECT_EQ(bodyB->GetOwner(), b.Get());
    EXPECT_EQ(bodyC->GetOwner(), c.Get());
    EXPECT_EQ(bodyPending->GetOwner(), pending.Get());
    // The linked callbacks move the objects with their bodies again.
    ASSERT_TRUE(b->SetVelocity({6.0f, 0.0f}));
    const float bx = b->GetPositionX();
    game.Step(kStep);
    EXPECT_GT(b->GetPositionX(), bx);
}

// The object's physics operations, and a two-box pair whose one-way hook
// keeps the upper box's body out of their contacts.
TEST(ContactsTest, ObjectPhysicsOperations) {
    RunningGame running;
    ContactGame& game = running.game;
    Kivo::Layer& layer = *game.GetCurrentLevel()->GetLayer(0u);
    Collision2D::CollisionActor* actor = AddSquareActor(game);
    SmartPointer<Kivo::Sprite> box = AddBox(layer, actor, "box", {0.0f, 0.0f}, true, 0.0f);
    const std::int32_t first = box->GetRigidBodyId();
    EXPECT_FALSE(box->AddPhysicalProperties(Physics2D::MassProperties(2.0f, 0.0f, {})));
    EXPECT_EQ(box->GetRigidBodyId(), first);
    EXPECT_FLOAT_EQ(BodyOf(game, *box)->GetMassProperties().GetMass(), 1.0f);

    const struct {
        const char* what;
        Math::Vector2D start;
        bool speed;  // SetSpeed(value) or SetVelocityDirection(direction)
        float value;
        Math::Vector2D direction;
        Math::Vector2D expected;
    } rows[] = {
        {"speed 5 of (3, 4)", {3, 4}, true, 5.0f, {}, {3, 4}},
        {"speed 10 of (3, 4)", {3, 4}, true, 10.0f, {}, {6, 8}},
        {"speed of a body at rest", {0, 0}, true, 5.0f, {}, {0, 0}},
        {"direction (0, 2) of (3, 4)", {3, 4}, false, 0.0f, {0, 2}, {0, 5}},
        {"direction (-1, 0) of (0, 2)", {0, 2}, false, 0.0f, {-1, 0}, {-2, 0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(box->SetVelocity(row.start));
        EXPECT_TRUE(row.speed ? box->SetSpeed(row.value) : box->SetVelocityDirection(row.direction));
        Math::Vector2D velocity;
        ASSERT_TRUE(box->GetVelocity(velocity));
        EXPECT_NEAR(velocity.x, row.expected.x, 1e-4f);
        EXPECT_NEAR(velocity.y, row.expected.y, 1e-4f);
    }

    // Without a body every operation answers false.
    Kivo::Sprite bodiless(Kivo::Sprite::AnimationList{});
    Math::Vector2D velocity(7.0f, 7.0f);
    EXPECT_FALSE(bodiless.GetVelocity(velocity));
    EXPECT_FALSE(bodiless.SetVelocity({1, 1}));
    EXPECT_FALSE(bodiless.SetSpeed(1.0f));
    EXPECT_FALSE(bodiless.SetVelocityDirection({1, 0}));
    EXPECT_FALSE(bodiless.SetAngularVelocity(1.0f));
    EXPECT_FALSE(bodiless.AddForce(SmartPointer<Physics2D::Force>(ENGINE_NEW Physics2D::GravityForce())));
    EXPECT_FALSE(bodiless.RemoveAllForces());
    EXPECT_FALSE(bodiless.RemovePhysicalProperties());
    EXPECT_EQ(velocity.x, 7.0f);
    EXPECT_FALSE(bodiless.ObjectInCollision());
    EXPECT_TRUE(bodiless.GetCollisionQuery().IsNull());

    // Forces act through the body; removing them stops them.
    ASSERT_TRUE(box->SetVelocity({0, 0}));
    EXPECT_TRUE(box->AddForce(SmartPointer<Physics2D::Force>(ENGINE_NEW Physics2D::GravityForce())));
    for (int frame = 0; frame < 10; ++frame) game.Step(kStep);
    EXPECT_LT(box->GetPositionY(), -0.1f);
    ASSERT_TRUE(box->GetVelocity(velocity));
    EXPECT_LT(velocity.y, 0.0f);
    EXPECT_TRUE(box->RemoveAllForces());
    ASSERT_TRUE(box->SetVelocity({0, 0}));
    const float y = box->GetPositionY();
    for (int frame = 0; frame < 10; ++frame) game.Step(kStep);
    EXPECT_NEAR(box->GetPositionY(), y, 1e-4f);

    // A lower box with a body pressed into an upper one: the one-way hook
    // makes every pair contact act on the asking box alone.
    SmartPointer<Kivo::Sprite> upper = AddBox(layer, actor, "upper", {0.5f, 1.8f}, true, 0.0f);
    game.hook = [](Kivo::GameObject*, Kivo::GameObject* other, float*, float*) {
        Kivo::Game::SetOneWayCollision(other != nullptr);
        return true;
    };
    game.Step(kStep);
    EXPECT_TRUE(box->ObjectInCollision());
    EXPECT_EQ(box->GetCollisionQuery().GetCollidedSpriteOwner(0, true), upper.Get());
    EXPECT_TRUE(box->GetCollisionQuery().IsCollidedWithSprite("upper", true));
    EXPECT_FALSE(box->GetCollisionQuery().IsCollidedWithSprite("box", true));
    const auto& contacts = game.GetPhysicsEngine()->GetContacts();
    ASSERT_FALSE(contacts.empty());
    for (const auto& contact : contacts) EXPECT_EQ(contact->GetBody2(), game.GetPhysicsEngine()->GetStaticBody());

    // The contact partners kept with a level save: the other object's id per
    // bounding-rectangle contact (none between objects tested by shape), then
    // per shape contact, read back into the records; an owner that is gone
    // saves as 0 and an unknown id reads back as none.
    const Kivo::CollisionQuery query = box->GetCollisionQuery();
    const int rectangles = query.GetNumberOfCollidedSprites(false), shapes = query.GetNumberOfCollidedSprites(true);
    ASSERT_EQ(rectangles, 0);
    ASSERT_GT(shapes, 0);
    const auto partners = [&]() {
        Core::MemoryFile file;
        box->SaveCollisionPartners(file);
        std::vector<std::uint32_t> ids(file.GetSize() / 4);
        std::memcpy(ids.data(), file.GetData(), ids.size() * 4);
        return ids;
    };
    const std::vector<std::uint32_t> saved = partners();
    EXPECT_EQ(saved, std::vector<std::uint32_t>(static_cast<std::size_t>(rectangles + shapes), upper->GetID()));
    for (int i = 0; i < shapes; ++i) query.GetResults()->dynamicGeometries[static_cast<std::size_t>(i)].otherOwner = nullptr;
    std::vector<std::uint32_t> loaded = saved;
    loaded.back() = 9999;  // no such sprite
    Core::MemoryFile in(loaded.data(), static_cast<std::uint32_t>(loaded.size() * 4));
    box->LoadCollisionPartners(in);
    EXPECT_FALSE(in.HasFailed());
    EXPECT_EQ(query.GetResults()->dynamicGeometries[0].otherOwner, shapes > 1 ? upper.Get() : nullptr);
    EXPECT_EQ(query.GetResults()->dynamicGeometries[static_cast<std::size_t>(shapes - 1)].otherOwner, nullptr);
    upper->GetCollisionObject()->SetOwner(nullptr);
    EXPECT_EQ(partners(), std::vector<std::uint32_t>(static_cast<std::size_t>(rectangles + shapes), 0u));
    upper->GetCollisionObject()->SetOwner(upper.Get());

    // Removing the collision object and the body.
    box->RemoveCollision();
    EXPECT_EQ(box->GetCollisionId(), 0u);
    EXPECT_FALSE(box->ObjectInCollision());
    EXPECT_EQ(box->GetCollisionObject(), nullptr);
    EXPECT_TRUE(box->RemovePhysicalProperties());
    EXPECT_EQ(box->GetRigidBodyId(), 0);
}

}  // namespace
