// Layers, levels, viewports and the game object's lifecycle, without a Game:
// the pending queues of a layer, the order of its walks, Clear running once,
// lifetimes, Destroy and Detach, and viewport rectangles.

#include "KivoTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace {

using namespace KivoTest;

std::vector<std::string> Names(const Kivo::Layer::ObjectList& list) {
    std::vector<std::string> names;
    for (const auto& object : list) names.push_back(object->GetName().ToStdString());
    return names;
}

TEST(LayerTest, ObjectsJoinAndLeaveAtTheNextUpdate) {
    SmartPointer<Kivo::Layer> layer(ENGINE_NEW Kivo::Layer(0.0f));
    SmartPointer<RecordingObject> first(ENGINE_NEW RecordingObject("first", 9.0f));
    SmartPointer<RecordingObject> second(ENGINE_NEW RecordingObject("second", -9.0f));
    TakeLog();

    // Frame n: added, found by name, but not live.
    EXPECT_TRUE(layer->AddGameObject(second.Get()));  // the later id, added first
    EXPECT_TRUE(layer->AddGameObject(first.Get()));
    EXPECT_FALSE(layer->AddGameObject(first.Get()));  // already in a layer
    EXPECT_FALSE(layer->AddGameObject(nullptr));
    Kivo::Layer::ObjectList live, named;
    layer->GetGameObjects(live);
    layer->GetGameObjectsByName("first", named);
    EXPECT_TRUE(live.empty());
    EXPECT_EQ(Names(named), (std::vector<std::string>{"first"}));
    EXPECT_TRUE(TakeLog().empty());

    // Frame n + 1: started in the order added, updated by id (not by z).
    layer->Update(0.1f);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"second OnStart", "first OnStart", "first OnUpdate",
                                                   "second OnUpdate"}));
    live.clear();
    layer->GetGameObjects(live);
    EXPECT_EQ(Names(live), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(layer->GetSceneNode()->GetChildCount(), 2);

    // Removed in frame n + 1: still updated in it... the removal waits.
    first->Destroy();
    first->Destroy();  // once only
    layer->RemoveGameObject(first.Get());
    EXPECT_EQ(first->GetLayer(), layer.Get());
    named.clear();
    layer->GetGameObjectsByName("first", named);
    EXPECT_TRUE(named.empty());
    TakeLog();
    // ...until the next update: OnEnd and Detach there, then no update.
    layer->Update(0.1f);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"first OnEnd", "second OnUpdate"}));
    EXPECT_EQ(first->detaches, 1);
    EXPECT_TRUE(first->IsDestroyed());
    EXPECT_EQ(first->GetLayer(), nullptr);
    EXPECT_EQ(layer->GetSceneNode()->GetChildCount(), 1);
    // An ended object is refused, and so is a removal from another layer.
    EXPECT_FALSE(layer->AddGameObject(first.Get()));
    SmartPointer<Kivo::Layer> other(ENGINE_NEW Kivo::Layer(0.0f));
    other->RemoveGameObject(second.Get());
    layer->Update(0.1f);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"second OnUpdate"}));

    // An object added during an update waits for the next one.
    SmartPointer<RecordingObject> late(ENGINE_NEW RecordingObject("late"));
    second->onUpdate = [&](RecordingObject&) { layer->AddGameObject(late.Get()); };
    layer->Update(0.1f);
    second->onUpdate = nullptr;
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"second OnUpdate"}));
    layer->Update(0.1f);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"late OnStart", "second OnUpdate", "late OnUpdate"}));

    // Queued and removed in the same frame: started and ended at the next
    // update, never updated.
    SmartPointer<RecordingObject> brief(ENGINE_NEW RecordingObject("brief"));
    second->onUpdate = [&](RecordingObject&) {
        layer->AddGameObject(brief.Get());
        layer->RemoveGameObject(brief.Get());
    };
    layer->Update(0.1f);
    second->onUpdate = nullptr;
    TakeLog();
    layer->Update(0.1f);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"brief OnStart", "brief OnEnd", "second OnUpdate", "late OnUpdate"}));
    EXPECT_EQ(brief->detaches, 1);
    // Queued by another object's OnStart and removed before its own turn
    // (the removal queue of that update serves it first): it neither starts
    // nor ends.
    SmartPointer<RecordingObject> starter(ENGINE_NEW RecordingObject("starter"));
    SmartPointer<RecordingObject> stillborn(ENGINE_NEW RecordingObject("stillborn"));
    starter->onStart = [&](RecordingObject&) {
        layer->AddGameObject(stillborn.Get());
        layer->RemoveGameObject(stillborn.Get());
    };
    layer->AddGameObject(starter.Get());
    layer->Update(0.1f);
    layer->Update(0.1f);
    const std::vector<std::string> stillbornLog = TakeLog();
    for (const std::string& entry : stillbornLog) EXPECT_EQ(entry.find("stillborn"), std::string::npos) << entry;
    EXPECT_EQ(stillborn->detaches, 1);
    EXPECT_EQ(stillborn->GetLayer(), nullptr);
    starter->Destroy();
    layer->Update(0.1f);
    TakeLog();

    // Renaming moves the object in the name index.
    second->SetName("renamed");
    named.clear();
    layer->GetGameObjectsByName("second", named);
    EXPECT_TRUE(named.empty());
    layer->GetGameObjectsByName("renamed", named);
    EXPECT_EQ(named.size(), 1u);

    // Clear detaches every object once; a second Clear does nothing.
    layer->Clear();
    EXPECT_EQ(second->detaches, 1);
    EXPECT_EQ(late->detaches, 1);
    layer->Clear();
    EXPECT_EQ(second->detaches, 1);
    EXPECT_TRUE(layer->IsCleared());
}

TEST(LayerTest, ClearDetachesObjectsStillQueued) {
    SmartPointer<RecordingObject> queued(ENGINE_NEW RecordingObject("queued"));
    {
        SmartPointer<Kivo::Layer> layer(ENGINE_NEW Kivo::Layer(0.0f));
        layer->AddGameObject(queued.Get());
    }
    // The layer is gone: the object must not point at it.
    EXPECT_EQ(queued->GetLayer(), nullptr);
    EXPECT_TRUE(queued->IsDetached());
}

TEST(LevelTest, ObjectListsAndClearingOnce) {
    SmartPointer<Kivo::Level> level(ENGINE_NEW Kivo::Level());
    SmartPointer<Kivo::Layer> back(ENGINE_NEW Kivo::Layer(0.0f));
    SmartPointer<Kivo::Layer> front(ENGINE_NEW Kivo::Layer(1.0f));
    level->AddLayer(back);
    level->AddLayer(front);
    level->AddLayer(nullptr);
    EXPECT_EQ(back->GetIndex(), 0);
    EXPECT_EQ(front->GetIndex(), 1);
    EXPECT_EQ(level->GetLayersCount(), 2u);
    EXPECT_EQ(level->GetLayer(2u), nullptr);

    // Ids: x1 < y < x2 < z. Front layer gets x1 first, so the live order is
    // (back: y, z), (front: x1, x2); by name, each layer's in the order added.
    SmartPointer<RecordingObject> x1(ENGINE_NEW RecordingObject("x"));
    SmartPointer<RecordingObject> y(ENGINE_NEW RecordingObject("y"));
    SmartPointer<RecordingObject> x2(ENGINE_NEW RecordingObject("x"));
    SmartPointer<RecordingObject> z(ENGINE_NEW RecordingObject("z"));
    front->AddGameObject(x2.Get());
    front->AddGameObject(x1.Get());
    back->AddGameObject(z.Get());
    back->AddGameObject(y.Get());
    level->UpdateLayers(0.1f);
    SmartPointer<RecordingObject> x3(ENGINE_NEW RecordingObject("x"));  // queued, not live
    back->AddGameObject(x3.Get());

    Kivo::Level::ObjectList all, xs;
    level->GetGameObjects(all);
    std::vector<Kivo::GameObject*> order;
    for (const auto& o : all) order.push_back(o.Get());
    EXPECT_EQ(order, (std::vector<Kivo::GameObject*>{y.Get(), z.Get(), x1.Get(), x2.Get()}));
    level->GetGameObjects("x", xs);
    order.clear();
    for (const auto& o : xs) order.push_back(o.Get());
    EXPECT_EQ(order, (std::vector<Kivo::GameObject*>{x3.Get(), x2.Get(), x1.Get()}));

    // The per-object passes: layers in index order, each by id.
    TakeLog();
    level->AfterUpdatePass(0.1f);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"y AfterUpdate", "z AfterUpdate", "x AfterUpdate",
                                                   "x AfterUpdate"}));

    level->AddManagedObject(ENGINE_NEW Core::Object(), "managed");
    level->Clear();
    EXPECT_TRUE(level->IsCleared());
    EXPECT_EQ(level->GetLayersCount(), 0u);
    EXPECT_EQ(level->GetManagedObjectsCount(), 0u);
    EXPECT_EQ(y->detaches, 1);
    EXPECT_EQ(x3->detaches, 1);
    level->Clear();
    level = nullptr;  // the destructor's Clear does nothing more
    EXPECT_EQ(y->detaches, 1);
    EXPECT_EQ(x1->detaches, 1);
}

TEST(GameObjectTest, LifetimeDestroyAndDetach) {
    SmartPointer<Kivo::Layer> layer(ENGINE_NEW Kivo::Layer(0.0f));
    SmartPointer<RecordingObject> object(ENGINE_NEW RecordingObject("mortal"));
    object->SetLifeTime(2.0f);
    layer->AddGameObject(object.Get());
    for (int frame = 0; frame < 6; ++frame) layer->Update(0.5f);
    // The first update starts it at age 0.5: 0.5, 1.0, 1.5, 2.0 update; at
    // 2.5 it is destroyed, with neither OnUpdate nor the colour push.
    EXPECT_EQ(object->ages, (std::vector<float>{0.5f, 1.0f, 1.5f, 2.0f}));
    EXPECT_EQ(object->colourPushes, 4);
    EXPECT_TRUE(object->IsDestroyRequested());
    EXPECT_TRUE(object->IsDestroyed());  // removed at the next update
    EXPECT_EQ(object->detaches, 1);
    EXPECT_EQ(layer->GetGameObjectsCount(), 0u);

    // Without a lifetime the age stays 0.
    SmartPointer<RecordingObject> immortal(ENGINE_NEW RecordingObject("immortal"));
    layer->AddGameObject(immortal.Get());
    for (int frame = 0; frame < 3; ++frame) layer->Update(10.0f);
    EXPECT_EQ(immortal->ages, (std::vector<float>{0.0f, 0.0f, 0.0f}));
    EXPECT_FALSE(immortal->IsDestroyRequested());

    // Detach runs once; a detached object's Destroy does nothing.
    immortal->Detach();
    EXPECT_TRUE(immortal->IsDetached());
    immortal->Detach();  // the override counts calls; the base part ran once
    EXPECT_EQ(immortal->GetLayer(), nullptr);
    immortal->Destroy();
    EXPECT_FALSE(immortal->IsDestroyRequested());
}

TEST(GameObjectTest, IdsCountEveryConstruction) {
    Kivo::GameObject::ResetIdCounter();
    SmartPointer<Kivo::GameObject> a(ENGINE_NEW Kivo::GameObject());
    SmartPointer<Kivo::GameObject> b(ENGINE_NEW Kivo::GameObject());
    SmartPointer<Kivo::GameObject> copy(static_cast<Kivo::GameObject*>(b->Clone()));
    EXPECT_EQ(a->GetID(), 1u);
    EXPECT_EQ(b->GetID(), 2u);
    EXPECT_EQ(copy->GetID(), 3u);
    EXPECT_STREQ(a->GetClassName(), "Kivo::GameObject");
    SmartPointer<Core::Object> created(Core::CreateObject("Kivo::GameObject"));
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(static_cast<Kivo::GameObject*>(created.Get())->GetID(), 4u);
    // Values that are not finite are refused.
    a->SetLifeTime(3.0f);
    a->SetZOrder(2.0f);
    if (!std::numeric_limits<float>::has_quiet_NaN) return;
#ifdef NDEBUG
    a->SetLifeTime(std::numeric_limits<float>::quiet_NaN());
    a->SetZOrder(std::numeric_limits<float>::infinity());
    EXPECT_EQ(a->GetLifeTime(), 3.0f);
    EXPECT_EQ(a->GetZOrder(), 2.0f);
#endif
}

TEST(ViewportTest, NegativeSizesBecomeZero) {
    const struct {
        int x, y, width, height;
        int keptWidth, keptHeight;
    } rows[] = {
        {0, 0, 800, 600, 800, 600},
        {10, 20, -5, 30, 0, 30},
        {-10, -20, 30, -1, 30, 0},
        {0, 0, -1, -1, 0, 0},
    };
    for (const auto& row : rows) {
        Kivo::Viewport built(row.x, row.y, row.width, row.height);
        Kivo::Viewport set;
        set.SetClearColor({0.5f, 0.25f, 0.0f, 1.0f});
        set.Set(row.x, row.y, row.width, row.height);
        for (const Kivo::Viewport* v : {&built, &set}) {
            EXPECT_EQ(v->GetX(), row.x);
            EXPECT_EQ(v->GetY(), row.y);
            EXPECT_EQ(v->GetWidth(), row.keptWidth);
            EXPECT_EQ(v->GetHeight(), row.keptHeight);
        }
        EXPECT_EQ(set.GetClearColor().r, 0.5f);  // the rectangle changes, not the colour
    }
    Kivo::Viewport byDefault;
    EXPECT_EQ(byDefault.GetWidth(), 800);
    EXPECT_EQ(byDefault.GetHeight(), 600);
    byDefault.SetWidth(-3);
    byDefault.SetHeight(-4);
    EXPECT_EQ(byDefault.GetWidth(), 0);
    EXPECT_EQ(byDefault.GetHeight(), 0);
    EXPECT_EQ(byDefault.GetCamera(), nullptr);
    // Without a camera (and without a game) rendering does nothing.
    byDefault.Render(0.1f);
}

// The scene node's matrix: the content scaled, turned about the centre, and
// the centre placed on the position at the object's depth (which reaches the
// node only with the next transform update).
TEST(GameObjectTest, TheSceneNodeFollowsThePose) {
    SmartPointer<Kivo::GameObject> object(ENGINE_NEW Kivo::GameObject());
    object->SetScale(2.0f, 3.0f);
    object->SetRotationAngle(90.0f);
    object->SetPosition(10.0f, 20.0f);
    object->SetZOrder(4.0f);
    const auto place = [&](float x, float y) {
        const Math::Matrix4& m = object->GetSceneNode()->GetLocalMatrix();
        return std::vector<float>{m[0] * x + m[4] * y + m[12], m[1] * x + m[5] * y + m[13], m[14]};
    };
    EXPECT_EQ(place(0.0f, 0.0f)[2], 0.0f);
    object->UpdateTransform();
    const struct {
        float x, y;
        float wx, wy;
    } rows[] = {{0, 0, 10, 20}, {1, 0, 10, 22}, {0, 1, 7, 20}};
    for (const auto& row : rows) {
        const std::vector<float> p = place(row.x, row.y);
        EXPECT_NEAR(p[0], row.wx, 1e-5f) << row.x << "," << row.y;
        EXPECT_NEAR(p[1], row.wy, 1e-5f) << row.x << "," << row.y;
        EXPECT_EQ(p[2], 4.0f);
    }
}

}  // namespace
