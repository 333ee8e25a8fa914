// Kivo::GameObject in a running Game: mounting and its motion rules with the
// engines following, the network approach, the transform, clones, and the
// byte records of a plain object.

#include "KivoNetTestSupport.h"
#include "KivoTestSupport.h"

#include "Collision_DynamicObject.h"
#include "Collision_Engine.h"
#include "Core_MemoryFile.h"
#include "Kivo_NetObjectID.h"
#include "Math_Matrix4.h"
#include "Math_Vector3D.h"
#include "Physics_MassProperties.h"
#include "Physics_PhysicsEngine.h"
#include "Physics_RigidBody.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using namespace KivoTest;

// A game object whose engine ids a test sets.
class EngineObject : public Kivo::GameObject {
public:
    // Writes the protected engine ids directly, so a test can tie an object to the entries
    // MakeEngineParts creates.
    void SetEngineIds(std::uint32_t collision, std::int32_t body) {
        collisionId_ = collision;
        rigidBodyId_ = body;
    }
};

// A rigid body and a one-frame dynamic collision object in `layer`.
struct EngineParts {
    // Ids as the collision and physics engines returned them; the raw pointers are kept only so
    // tests can read the parts' positions.
    std::uint32_t collisionId = 0;
    std::uint32_t bodyId = 0;
    Physics2D::RigidBody* body = nullptr;
    Collision2D::DynamicObject* dynamic = nullptr;
};

// Adds the dynamic object to the collision engine at the origin in `layer`, and a new rigid body
// to the physics engine. The local SmartPointer goes out of scope on return, so `parts.body` is
// read while the physics engine holds the body.
EngineParts MakeEngineParts(Kivo::Game& game, int layer) {
    EngineParts parts;
    parts.dynamic = new Collision2D::DynamicObject();
    parts.dynamic->SetCollisionActor(AddOneFrameActor(game), 0, 0);
    parts.collisionId = game.GetCollisionEngine()->AddObject(parts.dynamic, layer, {0.0f, 0.0f});
    SmartPointer<Physics2D::RigidBody> body(
        ENGINE_NEW Physics2D::RigidBody(Physics2D::MassProperties(1.0f, 1.0f, {}), 0, nullptr, nullptr, nullptr));
    parts.bodyId = game.GetPhysicsEngine()->AddRigidBody(body);
    parts.body = body.Get();
    return parts;
}

// Tolerance 1e-4 on x, y and angle; the object's name is streamed so a failure says which object
// it was.
void ExpectAt(const Kivo::GameObject& object, float x, float y, float rotation) {
    EXPECT_NEAR(object.GetPositionX(), x, 1e-4f) << object.GetName().ToStdString();
    EXPECT_NEAR(object.GetPositionY(), y, 1e-4f) << object.GetName().ToStdString();
    EXPECT_NEAR(object.GetRotationAngle(), rotation, 1e-4f) << object.GetName().ToStdString();
}

TEST(GameObjectMountTest, ChildrenFollowTheirParentAndNoListDangles) {
    GameFolder folder;
    SmartPointer<TestFactory> factory(ENGINE_NEW TestFactory());
    TestGame game(factory);
    // One update first, so the current level and its layer 0 exist before they are read.
    game.Update();
    const int layer = game.GetCurrentLevel()->GetLayer(0u)->GetLayerCollision();

    // The motion table: A at the origin carries B (and B's child C) rigidly.
    {
        SmartPointer<EngineObject> a(ENGINE_NEW EngineObject());
        SmartPointer<EngineObject> b(ENGINE_NEW EngineObject());
        SmartPointer<EngineObject> c(ENGINE_NEW EngineObject());
        a->SetName("A");
        b->SetName("B");
        c->SetName("C");
        const EngineParts parts = MakeEngineParts(game, layer);
        // Only B gets engine parts, so the rows can check that a child moved through its parent
        // drags its engine entries too.
        b->SetEngineIds(parts.collisionId, static_cast<std::int32_t>(parts.bodyId));
        b->SetPosition(10.0f, 0.0f);
        c->SetPosition(20.0f, 0.0f);
        a->Mount(b.Get());
        b->Mount(c.Get());
        // Rows run in order on the state the previous row left. Row 1: B (10, 0) and C (20, 0)
        // turned 90 degrees about A at the origin go to (0, 10) and (0, 20). Row 5: C turns about
        // B at (10, 0), so (20, 0) goes to (10, 10). Row 6: direction (0, 1) is 90 degrees,
        // turning everything 90 more about (0, 0): B (10, 0) goes to (0, 10) and C (10, 10) to
        // (-10, 10), both at 180.
        const struct {
            const char* step;
            std::function<void()> act;
            float bx, by, brot, cx, cy, crot;
        } rows[] = {
            {"turn A to 90", [&] { a->SetRotationAngle(90.0f); }, 0, 10, 90, 0, 20, 90},
            {"move A by (5, 0)", [&] { a->SetPosition(5.0f, 0.0f); }, 5, 10, 90, 5, 20, 90},
            // The turn is about A's position, which is now (5, 0).
            {"turn A back to 0", [&] { a->SetRotationAngle(0.0f); }, 15, 0, 0, 25, 0, 0},
            {"place A with SetOldPosition", [&] { a->SetOldPosition(0.0f, 0.0f); }, 10, 0, 0, 20, 0, 0},
            {"turn B alone by 90", [&] { b->SetRotationAngle(90.0f); }, 10, 0, 90, 10, 10, 90},
            {"point A along (0, 1)", [&] { a->SetDirection({0.0f, 1.0f}); }, 0, 10, 180, -10, 10, 180},
        };
        for (const auto& row : rows) {
            SCOPED_TRACE(row.step);
            row.act();
            ExpectAt(*b, row.bx, row.by, row.brot);
            ExpectAt(*c, row.cx, row.cy, row.crot);
            // The engines follow the child with ordinary moves.
            EXPECT_NEAR(parts.body->GetPosition().x, row.bx, 1e-4f);
            EXPECT_NEAR(parts.body->GetPosition().y, row.by, 1e-4f);
            EXPECT_NEAR(parts.dynamic->GetPosition().x, row.bx, 1e-4f);
            EXPECT_NEAR(parts.dynamic->GetPosition().y, row.by, 1e-4f);
        }
        // A has exactly one mount, at index 0; an index past the count gives nullptr rather than
        // failing.
        EXPECT_EQ(a->GetMount(0), b.Get());
        EXPECT_EQ(a->GetMount(1), nullptr);
        EXPECT_EQ(b->GetMountSupport(), a.Get());
        b->Detach();  // its engine parts go with it
    }

    // Mounting that would break the tree, and the objects that go away.
    enum Case { kRemount, kSelf, kAncestor, kTwice, kDetachParentThenMove, kFreeChildThenMoveParent,
                kFreeParentFirst, kUnMountStranger };
    const struct {
        Case what;
        const char* name;
    } cases[] = {
        {kRemount, "re-mount on another parent"},
        {kSelf, "mount on itself"},
        {kAncestor, "mount a parent on its child"},
        {kTwice, "mount twice"},
        {kDetachParentThenMove, "detach the parent, free the child, move the parent"},
        {kFreeChildThenMoveParent, "free the child, move the parent"},
        {kFreeParentFirst, "free the parent, then the child"},
        {kUnMountStranger, "unmount an object that is not a child"},
    };
    // Each case starts fresh with B mounted on A and `other` free, so cases do not affect one
    // another.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        SmartPointer<Kivo::GameObject> a(ENGINE_NEW Kivo::GameObject());
        SmartPointer<Kivo::GameObject> b(ENGINE_NEW Kivo::GameObject());
        SmartPointer<Kivo::GameObject> other(ENGINE_NEW Kivo::GameObject());
        a->Mount(b.Get());
        switch (row.what) {
        case kRemount:
            // Mounting B on a second parent takes it off the first. Once that parent is freed, B
            // is left unmounted, and moving A no longer moves B.
            other->Mount(b.Get());
            EXPECT_EQ(a->GetMountsCount(), 0u);
            EXPECT_EQ(other->GetMountsCount(), 1u);
            EXPECT_EQ(b->GetMountSupport(), other.Get());
            other = nullptr;  // the new parent goes first
            EXPECT_FALSE(b->IsMounted());
            a->SetPosition(3.0f, 0.0f);
            EXPECT_EQ(b->GetPositionX(), 0.0f);
            break;
        case kSelf:
            // Mounting an object on itself is ignored, and B stays on A.
            b->Mount(b.Get());
            EXPECT_EQ(b->GetMountsCount(), 0u);
            EXPECT_EQ(b->GetMountSupport(), a.Get());
            break;
        case kAncestor:
            // The chain is A, then B, then other; mounting A on other would close a loop, so it is
            // refused and A stays unmounted.
            b->Mount(other.Get());
            other->Mount(a.Get());
            EXPECT_EQ(other->GetMountsCount(), 0u);
            EXPECT_FALSE(a->IsMounted());
            a->SetRotationAngle(45.0f);  // ends
            break;
        case kTwice:
            // Mounting the same child again does not add a second entry.
            a->Mount(b.Get());
            EXPECT_EQ(a->GetMountsCount(), 1u);
            break;
        case kDetachParentThenMove:
            a->Detach();
            EXPECT_EQ(a->GetMountsCount(), 1u);  // still listed
            EXPECT_FALSE(b->IsMounted());
            // Freeing B removes it from A's list, so the moves that follow touch only A.
            b = nullptr;
            EXPECT_EQ(a->GetMountsCount(), 0u);
            a->SetPosition(1.0f, 1.0f);
            a->SetRotationAngle(30.0f);
            break;
        case kFreeChildThenMoveParent:
            // Freeing a child removes it from its parent's list at once; nothing dangles at index
            // 0.
            b = nullptr;
            EXPECT_EQ(a->GetMountsCount(), 0u);
            EXPECT_EQ(a->GetMount(0), nullptr);
            a->SetPosition(1.0f, 1.0f);
            break;
        case kFreeParentFirst:
            // Freeing the parent first unmounts the child, which can then still be moved on its
            // own.
            a = nullptr;
            EXPECT_FALSE(b->IsMounted());
            b->SetPosition(1.0f, 1.0f);
            break;
        case kUnMountStranger:
            // Unmounting an object that is not a child, or the parent itself, changes nothing.
            a->UnMount(other.Get());
            a->UnMount(a.Get());
            EXPECT_EQ(a->GetMountsCount(), 1u);
            b->Detach();  // a child that detaches leaves the list
            EXPECT_EQ(a->GetMountsCount(), 0u);
            break;
        }
    }
}

TEST(GameObjectPoseTest, TransformCentreAndNetworkApproach) {
    GameFolder folder;
    SmartPointer<TestFactory> factory(ENGINE_NEW TestFactory());
    TestGame game(factory);
    game.Update();

    // The pivot lands on the position under rotation and scale.
    Kivo::GameObject object;
    object.SetScale(2.0f, 3.0f);
    object.SetCenter({2.0f, 1.5f});
    object.SetRotationAngle(90.0f);
    object.SetPosition(10.0f, 20.0f);
    object.SetZOrder(4.0f);
    // The local matrix is read only after UpdateTransform has run on the settings above.
    object.UpdateTransform();
    const Math::Matrix4 local = object.GetSceneNode()->GetLocalMatrix();
    // The centre is in scaled units: content point (1, 0.5) times scale (2, 3) is (2, 1.5), the
    // centre, and it lands on the position. The z of each point comes from the z order 4.
    const struct {
        Math::Vector3D content;
        Math::Vector3D world;
    } points[] = {
        {{1.0f, 0.5f, 0.0f}, {10.0f, 20.0f, 4.0f}},   // the centre, in unscaled content coordinates
        {{0.0f, 0.0f, 0.0f}, {11.5f, 18.0f, 4.0f}},   // (10, 20) + R90 (-2, -1.5)
        {{1.0f, 1.5f, 0.0f}, {7.0f, 20.0f, 4.0f}},    // scaled (2, 4.5): R90 (0, 3) = (-3, 0)
    };
    for (const auto& p : points) {
        const Math::Vector3D world = local * p.content;
        EXPECT_NEAR(world.x, p.world.x, 1e-4f);
        EXPECT_NEAR(world.y, p.world.y, 1e-4f);
        EXPECT_NEAR(world.z, p.world.z, 1e-4f);
    }
    // Rotation 90 gives the direction (cos 90, sin 90) = (0, 1).
    EXPECT_NEAR(object.GetDirection().x, 0.0f, 1e-6f);
    EXPECT_NEAR(object.GetDirection().y, 1.0f, 1e-6f);
    // Only the x part changes; atan2(1, -1) is 135 degrees.
    object.SetDirectionX(-1.0f);  // (cos r, sin r) = (0, 1) becomes (-1, 1)
    EXPECT_NEAR(object.GetRotationAngle(), 135.0f, 1e-3f);

    // SetCenter moves the rigid body's centre of mass; SetScale leaves it.
    const EngineParts parts = MakeEngineParts(game, game.GetCurrentLevel()->GetLayer(0u)->GetLayerCollision());
    EngineObject bodied;
    // Collision id 0: this object is tied only to the rigid body.
    bodied.SetEngineIds(0, static_cast<std::int32_t>(parts.bodyId));
    bodied.SetCenter({3.0f, -2.0f});
    bodied.SetScale(5.0f, 5.0f);
    Physics2D::MassProperties mass;
    ASSERT_TRUE(game.GetPhysicsEngine()->GetMassProperties(parts.bodyId, mass));
    // The centre of mass is exactly the centre given, (3, -2), and the later scale of 5 leaves it
    // unscaled.
    EXPECT_EQ(mass.GetCenterOfMass().x, 3.0f);
    EXPECT_EQ(mass.GetCenterOfMass().y, -2.0f);
    bodied.Detach();

    // A client's copy: placed by the creation record and the first sync
    // record, then half of the remaining way per frame.
    Kivo::GameObject host;
    // Owner 2, object 9; the client must read both back from the creation record.
    host.SetNetObjectId(SmartPointer<Kivo::NetObjectID>(ENGINE_NEW Kivo::NetObjectID(2, 9)));
    host.SetPosition(4.0f, 0.0f);
    host.SetRotationAngle(10.0f);
    Core::MemoryFile creation;
    host.NetworkSave(creation);
    Kivo::GameObject client;
    Core::MemoryFile creationIn(creation.GetBuffer().bytes);
    client.NetworkLoad(creationIn);
    ASSERT_FALSE(creationIn.HasFailed());
    ASSERT_TRUE(client.IsNetworkObject());
    EXPECT_EQ(client.GetNetObjectId()->GetOwnerId(), 2);
    EXPECT_EQ(client.GetNetObjectId()->GetObjectId(), 9);
    // Sets the host's pose, sends one sync record and feeds it to the client. ASSERT_FALSE inside
    // the lambda returns only from the lambda.
    const auto sync = [&](float x, float rotation) {
        host.SetPosition(x, 0.0f);
        host.SetRotationAngle(rotation);
        Core::MemoryFile out;
        host.NetworkSyncSend(out);
        Core::MemoryFile in(out.GetBuffer().bytes);
        client.NetworkSyncReceive(in);
        ASSERT_FALSE(in.HasFailed());
    };
    sync(0.0f, 0.0f);  // the first record jumps
    ExpectAt(client, 0.0f, 0.0f, 0.0f);
    sync(10.0f, 40.0f);
    ExpectAt(client, 0.0f, 0.0f, 0.0f);  // later ones are approached
    // Each frame halves what is left: 10 gives 5, 2.5, 1.25 on x, and 40 degrees gives 20, 10, 5.
    const float remaining[] = {5.0f, 2.5f, 1.25f};
    const float turn[] = {20.0f, 10.0f, 5.0f};
    for (int frame = 0; frame < 3; ++frame) {
        client.ApproachNetworkTarget();
        EXPECT_FLOAT_EQ(10.0f - client.GetPositionX(), remaining[frame]) << frame;
        EXPECT_FLOAT_EQ(40.0f - client.GetRotationAngle(), turn[frame]) << frame;
    }
    // Far ends: the way there does not overflow.
    sync(-3.0e38f, 0.0f);
    client.ApproachNetworkTarget();
    sync(3.0e38f, 0.0f);
    for (int frame = 0; frame < 4; ++frame) client.ApproachNetworkTarget();
    EXPECT_TRUE(std::isfinite(client.GetPositionX()));
    EXPECT_GT(client.GetPositionX(), 0.0f);

    // On its target it stays, bit for bit.
    Kivo::GameObject still;
    still.SetPosition(3.0f, -7.0f);
    still.SetRotationAngle(33.0f);
    Core::MemoryFile stillOut;
    still.NetworkSave(stillOut);
    Core::MemoryFile stillIn(stillOut.GetBuffer().bytes);
    Kivo::GameObject settled;
    settled.NetworkLoad(stillIn);
    for (int frame = 0; frame < 3; ++frame) settled.ApproachNetworkTarget();
    ExpectAt(settled, 3.0f, -7.0f, 33.0f);
    // Exact equality here, not a tolerance: approaching an exact target must not drift even in the
    // last bit.
    EXPECT_EQ(settled.GetRotationAngle(), 33.0f);
}

using KivoNetTest::Bytes;

TEST(GameObjectRecordTest, GoldenRecordsClonesAndTheScriptFlags) {
    GameFolder folder;
    SmartPointer<TestFactory> factory(ENGINE_NEW TestFactory());
    TestGame game(factory);
    game.Update();

    // The counter is reset so the golden bytes below do not depend on objects made earlier in the
    // process.
    Kivo::GameObject::ResetIdCounter();
    SmartPointer<Kivo::GameObject> plain(ENGINE_NEW Kivo::GameObject());
    plain->SetName("ab");
    plain->SetPosition(1.0f, 2.0f);
    plain->SetCenter({0.5f, 0.25f});
    plain->SetRotationAngle(30.0f);
    plain->SetScale(2.0f, 3.0f);
    plain->SetOpacity(0.5f);
    plain->SetModulationColor(0.1f, 0.2f, 0.3f, 0.4f);
    plain->SetLifeTime(7.0f);
    plain->SetZOrder(-1.0f);

    Core::MemoryFile save;
    plain->Save(save);
    Bytes expected;
    expected.F(1).F(2).F(0.5f).F(0.25f).F(30).U(0).B(0).B(0).S("ab").F(2).F(3).F(0.5f);
    expected.F(0.1f).F(0.2f).F(0.3f).F(0.4f).B(1).F(7).F(0).F(-1).U(1).U(0).I(0);
    expected.B(0).B(0).B(1).B(0).B(0).S("").B(0).B(0);
    EXPECT_EQ(save.GetBuffer().bytes, expected.bytes);

    Core::MemoryFile creation;
    plain->NetworkSave(creation);
    Bytes expectedCreation;
    // Unlike the save record, the creation record begins with the name.
    expectedCreation.S("ab").F(1).F(2).F(0.5f).F(0.25f).F(30).F(2).F(3).B(1).F(7).F(0).F(-1);
    expectedCreation.F(0.1f).F(0.2f).F(0.3f).F(0.4f).I(0).I(0).B(0).B(0).S("").B(0).B(0);
    EXPECT_EQ(creation.GetBuffer().bytes, expectedCreation.bytes);

    Core::MemoryFile syncRecord;
    plain->NetworkSyncSend(syncRecord);
    Bytes expectedSync;
    // Unlike the creation record, the sync record leaves out the values 7, 0 and -1 that follow
    // the scale there.
    expectedSync.S("ab").F(1).F(2).F(0.5f).F(0.25f).F(30).F(2).F(3).B(1).F(0.1f).F(0.2f).F(0.3f).F(0.4f).B(0).B(0);
    EXPECT_EQ(syncRecord.GetBuffer().bytes, expectedSync.bytes);

    // A record that reads back gives the same bytes; a cut one changes
    // nothing.
    Kivo::GameObject loaded;
    // Load and then Save must give back the same bytes.
    Core::MemoryFile in(save.GetBuffer().bytes);
    loaded.Load(in);
    ASSERT_FALSE(in.HasFailed());
    Core::MemoryFile again;
    loaded.Save(again);
    EXPECT_EQ(again.GetBuffer().bytes, save.GetBuffer().bytes);
    // Every prefix shorter than the whole record must fail, and leave the target's name and
    // position as they were before the load.
    for (std::size_t cut = 0; cut < save.GetBuffer().bytes.size(); ++cut) {
        Kivo::GameObject target;
        target.SetName("kept");
        Core::MemoryFile shortIn(save.GetData(), static_cast<std::uint32_t>(cut));
        target.Load(shortIn);
        EXPECT_TRUE(shortIn.HasFailed()) << cut;
        EXPECT_EQ(target.GetName(), "kept") << cut;
        EXPECT_EQ(target.GetPositionX(), 0.0f) << cut;
    }

    // An object whose record says scripted and ready, with no script loaded
    // (the state of a fresh clone): its clone saves ready as 0, and the next
    // record in the stream still reads. Such a record ends with the managed
    // objects' block (here empty).
    Bytes scripted;
    scripted.Raw(save.GetData(), save.GetSize() - 7).B(1).S("Door.lua").B(0).B(1).U(0);
    Kivo::GameObject source;
    Core::MemoryFile scriptedIn(scripted.bytes);
    source.Load(scriptedIn);
    ASSERT_FALSE(scriptedIn.HasFailed());
    ASSERT_TRUE(source.IsScripted());
    ASSERT_TRUE(source.IsScriptReady());
    EXPECT_FALSE(source.IsScriptLoaded());
    // `source` is mounted on an object that has engine entries, a network id and a layer, so that
    // both clones can be checked for what they drop.
    const EngineParts parts = MakeEngineParts(game, game.GetCurrentLevel()->GetLayer(0u)->GetLayerCollision());
    SmartPointer<EngineObject> bodied(ENGINE_NEW EngineObject());
    bodied->SetEngineIds(parts.collisionId, static_cast<std::int32_t>(parts.bodyId));
    bodied->Mount(&source);
    bodied->SetNetObjectId(SmartPointer<Kivo::NetObjectID>(ENGINE_NEW Kivo::NetObjectID(1, 1)));
    game.GetCurrentLevel()->GetLayer(0u)->AddGameObject(bodied.Get());

    // The clone gets a new id and keeps the script name and flags, but not the mount.
    SmartPointer<Kivo::GameObject> clone(static_cast<Kivo::GameObject*>(source.Clone()));
    EXPECT_NE(clone->GetID(), source.GetID());
    EXPECT_TRUE(clone->IsScripted());
    EXPECT_TRUE(clone->IsScriptReady());
    EXPECT_EQ(clone->GetScriptName(), "Door.lua");
    EXPECT_FALSE(clone->IsMounted());
    // The body's clone keeps no layer, network id or mounts, yet gets engine entries of its own,
    // different from the original's.
    SmartPointer<Kivo::GameObject> bodyClone(static_cast<Kivo::GameObject*>(bodied->Clone()));
    EXPECT_EQ(bodyClone->GetLayer(), nullptr);
    EXPECT_FALSE(bodyClone->IsNetworkObject());
    EXPECT_EQ(bodyClone->GetMountsCount(), 0u);
    EXPECT_NE(bodyClone->GetCollisionId(), 0u);
    EXPECT_NE(bodyClone->GetCollisionId(), bodied->GetCollisionId());
    EXPECT_NE(bodyClone->GetRigidBodyId(), 0);
    EXPECT_NE(bodyClone->GetRigidBodyId(), bodied->GetRigidBodyId());

    Core::MemoryFile cloneOut;
    // The number after the object is read back whole only if reading the object used exactly the
    // bytes written for it.
    cloneOut << clone << std::uint32_t{0xC0FFEEu};
    Core::MemoryFile cloneIn(cloneOut.GetBuffer().bytes);
    SmartPointer<Kivo::GameObject> reloaded;
    std::uint32_t sentinel = 0;
    cloneIn >> reloaded >> sentinel;
    ASSERT_FALSE(cloneIn.HasFailed());
    EXPECT_EQ(sentinel, 0xC0FFEEu);
    ASSERT_TRUE(reloaded);
    EXPECT_TRUE(reloaded->IsScripted());
    EXPECT_FALSE(reloaded->IsScriptReady());
    EXPECT_EQ(reloaded->GetScriptName(), "Door.lua");
    // Detaching removes the engine entries that the clone made for itself.
    bodyClone->Detach();
}

}  // namespace
