// The common frame of the game classes on a fixture class with two machines
// built from fixture rows: copies own their machines, machines are saved and
// loaded after the sprite record (and a damaged one makes the game rebuild the
// level), and the restart frame puts an object back on its start pose without
// a swept move.

#include "GameTestHarness.h"

#include "Collision_DynamicObject.h"
#include "Core_ClassRegistry.h"
#include "Game_ClassFrame.h"
#include "Kivo_Sprite.h"
#include "Kivo_CollisionQuery.h"
#include "Kivo_StateMachineBuilder.h"
#include "SquareActor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

class FrameFixture;

namespace {

// Every callback and condition writes the object it ran on.
std::vector<const FrameFixture*>& Callers() {
    static std::vector<const FrameFixture*> callers;
    return callers;
}

}  // namespace

class FrameFixture : public Kivo::Sprite {
    CORE_DECLARE_CLASS(FrameFixture)
public:
    FrameFixture();
    explicit FrameFixture(const AnimationList& animations);
    FrameFixture(const FrameFixture& other);

    void Save(Core::File& file) override;
    void Load(Core::File& file) override;
    void OnStart() override { RememberStartPose(*this, startX, startY, startAngle); }
    void OnUpdate(float dt) override {
        if (running) {
            firstSM->UpdateWithOwner(dt);
            secondSM->UpdateWithOwner(dt);
        }
        if (IsRestartFrame()) {
            if (sweptRestore)
                SetPosition(Math::Point2D(startX, startY));
            else
                RestoreStartPose(*this, startX, startY, startAngle);
        }
    }

    void Record(float) { Callers().push_back(this); }
    bool AlwaysTrue(float) {
        Callers().push_back(this);
        return true;
    }
    bool Never(float) { return false; }

    // Not saved.
    int counter = 0;
    bool running = false;
    bool sweptRestore = false;
    float startX = 0.0f;
    float startY = 0.0f;
    float startAngle = 0.0f;
    MachineRef<FrameFixture> firstSM;
    MachineRef<FrameFixture> secondSM;
};

CORE_IMPLEMENT_CLASS(FrameFixture, "GameClassFrameFixture")

namespace {

const Kivo::StateRow kFirstStates[] = {
    {"FixtureStateA", "Record", "Record", nullptr, 0.0f, nullptr},
    {"FixtureStateB", nullptr, "Record", "Record", 0.0f, nullptr},
    {"FixtureStateC", nullptr, nullptr, nullptr, 0.0f, nullptr},
};
const Kivo::TransitionRow kFirstTransitions[] = {
    {"FixtureStateA", "FixtureStateB", "AlwaysTrue", 0.1f},
    {"FixtureStateB", "FixtureStateC", "Never", 0.0f},
    {"FixtureStateB", "FixtureStateC", "AlwaysTrue", 0.5f},
    {"FixtureStateC", "FixtureStateA", "Never", 0.0f},
};
const Kivo::StateRow kSecondStates[] = {
    {"FixtureIdle", nullptr, nullptr, nullptr, 0.0f, nullptr},
    {"FixtureWait", "Record", nullptr, nullptr, 0.05f, nullptr},
};
const Kivo::TransitionRow kSecondTransitions[] = {
    {"FixtureIdle", "FixtureWait", "AlwaysTrue", 0.2f},
    {"FixtureWait", "FixtureIdle", "AlwaysTrue", 1.0f},
};
const Kivo::MachineRows kFixtureTable[] = {
    {"FirstSM", "FixtureStateA", kFirstStates, kFirstTransitions},
    {"SecondSM", "FixtureIdle", kSecondStates, kSecondTransitions},
};
const Kivo::StateCallbackName<FrameFixture> kCallbacks[] = {{"Record", &FrameFixture::Record}};
const Kivo::StateConditionName<FrameFixture> kConditions[] = {
    {"AlwaysTrue", &FrameFixture::AlwaysTrue}, {"Never", &FrameFixture::Never}};
const Kivo::StateMachineNames<FrameFixture> kNames{kCallbacks, kConditions};

const MachineSlot<FrameFixture> kSlots[] = {{"FirstSM", &FrameFixture::firstSM}, {"SecondSM", &FrameFixture::secondSM}};
const MachineHolder<FrameFixture> kHolder(kSlots);

}  // namespace

FrameFixture::FrameFixture() { kHolder.Build(*this, kFixtureTable, kNames); }
FrameFixture::FrameFixture(const AnimationList& animations) : Kivo::Sprite(animations) {
    kHolder.Build(*this, kFixtureTable, kNames);
}
FrameFixture::FrameFixture(const FrameFixture& other) : Kivo::Sprite(other) { kHolder.CloneFrom(*this, other); }
void FrameFixture::Save(Core::File& file) {
    Kivo::Sprite::Save(file);
    kHolder.Save(*this, file);
}
void FrameFixture::Load(Core::File& file) {
    Kivo::Sprite::Load(file);
    kHolder.Load(*this, file);
}

namespace {

using GameTest::GameTestHarness;

// A machine's running state: current, pending and initial state, time in
// state, the first-update flag and every transition's elapsed time.
std::string Snapshot(const Kivo::StateMachine<FrameFixture>& machine) {
    std::ostringstream out;
    out << machine.GetName().ToStdString() << " current " << machine.GetCurrent() << " pending "
        << machine.GetPending() << " initial " << machine.GetInitial() << " time " << machine.GetTimeInState()
        << " first " << machine.IsFirstUpdate() << " elapsed";
    for (std::int32_t i = 0; i < machine.GetStateCount(); ++i)
        for (const auto& transition : machine.GetState(i)->GetTransitions()) out << ' ' << transition.elapsed;
    return out.str();
}

std::string Snapshot(const FrameFixture& object) { return Snapshot(*object.firstSM) + " | " + Snapshot(*object.secondSM); }

// Level 1 holds the fixture "frame".
void PlaceFrame(GameTestHarness& h) {
    h.Factory().Set(1, [](Kivo::Level&, Kivo::Layer& layer) {
        layer.AddGameObject(GameTest::Place<FrameFixture>("frame", 0.0f, 0.0f).Get());
    });
    h.SwitchLevel(1);
}

// A clone's machines are copies owned by the clone: their callbacks and
// conditions run on the clone, the source's machines stay where they were,
// and the clone's own fields start afresh.
TEST(GameClassFrame, CloneRunsItsMachinesOnItself) {
    GameTestHarness h;
    PlaceFrame(h);
    FrameFixture* source = h.Find<FrameFixture>("frame");
    ASSERT_NE(source, nullptr);
    source->counter = 5;
    source->running = true;
    h.Step(3);  // A entered, then held
    source->running = false;
    const std::string before = Snapshot(*source);

    Core::SmartPointer<FrameFixture> copy(dynamic_cast<FrameFixture*>(source->Clone()));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetClassName(), std::string("GameClassFrameFixture"));
    EXPECT_EQ(copy->counter, 0);
    ASSERT_TRUE(copy->firstSM && copy->secondSM);
    EXPECT_NE(copy->firstSM.Get(), source->firstSM.Get());
    EXPECT_NE(copy->secondSM.Get(), source->secondSM.Get());
    EXPECT_EQ(Snapshot(*copy), before) << "the copy starts where the source stood";

    Callers().clear();
    for (int i = 0; i < 40; ++i) {
        copy->firstSM->UpdateWithOwner(GameTest::kFrameDt);
        copy->secondSM->UpdateWithOwner(GameTest::kFrameDt);
    }
    ASSERT_FALSE(Callers().empty());
    EXPECT_TRUE(std::all_of(Callers().begin(), Callers().end(), [&](const FrameFixture* f) { return f == copy.Get(); }));
    EXPECT_EQ(copy->firstSM->GetCurrent(), 2) << "B's exit and the hold of 0.5 s ran on the copy";
    EXPECT_EQ(Snapshot(*source), before);
}

// Save then load gives every machine back its state, time in state and
// transition timers, and none of the object's own fields; a machine record
// that does not fit its machine fails the load and the level starts again.
TEST(GameClassFrame, MachinesAreSavedAndLoadedAfterTheSprite) {
    GameTestHarness h;
    PlaceFrame(h);
    FrameFixture* frame = h.Find<FrameFixture>("frame");
    ASSERT_NE(frame, nullptr);
    frame->running = true;
    h.Step(15);  // FirstSM in B holding its 0.5 s, SecondSM in Wait
    frame->running = false;
    frame->counter = 42;
    const std::string saved = Snapshot(*frame);
    ASSERT_EQ(frame->firstSM->GetCurrent(), 1) << saved;
    ASSERT_EQ(frame->secondSM->GetCurrent(), 1) << saved;
    h.Game().SaveGame("frame");
    h.Step();

    frame->running = true;
    h.Step(30);
    ASSERT_NE(Snapshot(*frame), saved);
    const int builds = h.Factory().builds;
    h.Game().LoadGame("frame");
    h.Step();
    EXPECT_EQ(h.Factory().builds, builds) << "served from the file";
    frame = h.Find<FrameFixture>("frame");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(Snapshot(*frame), saved);
    EXPECT_EQ(frame->counter, 0);
    EXPECT_FALSE(frame->running);

    // The same file with one byte of a state name of the first machine
    // changed: the machine refuses it, the load fails and the level is
    // built afresh from the factory.
    std::vector<std::uint8_t> bytes = TestSupport::ReadBytes((h.Folder() / "Saves" / "frame").string());
    const std::string name = "FixtureStateB";
    const auto at = std::search(bytes.begin(), bytes.end(), name.begin(), name.end());
    ASSERT_NE(at, bytes.end());
    at[name.size() - 1] = 'X';
    TestSupport::WriteBytes((h.Folder() / "Saves" / "damaged").string(), bytes);
    h.Game().LoadGame("damaged");
    h.Step();
    EXPECT_EQ(h.Factory().builds, builds + 1);
    EXPECT_EQ(h.Game().GetCurrentLevelIndex(), 1u);
    frame = h.Find<FrameFixture>("frame");
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->firstSM->IsFirstUpdate());
    EXPECT_EQ(frame->firstSM->GetCurrent(), 0);
    EXPECT_TRUE(frame->secondSM->IsFirstUpdate());
    h.Step(3);  // and the game runs on
}

// In a restart frame an object that was moved and turned stands at its
// start pose again, and the jump back is not swept: a wall between the two
// poses is not touched. The same jump made with a plain move is swept
// through the wall (the fixture shows the check can see it).
TEST(GameClassFrame, RestartFrameRestoresTheStartPoseWithoutASweep) {
    GameTestHarness h;
    h.Factory().Set(1, [](Kivo::Level&, Kivo::Layer& layer) {
        Collision2D::CollisionActor* actor = TestSupport::AddSquareActor(*Kivo::Game::GetGame(), 10.0f);
        const struct {
            const char* name;
            float x;
        } objects[] = {{"frame", 0.0f}, {"wall", 100.0f}};
        for (const auto& placed : objects) {
            Core::SmartPointer<FrameFixture> object =
                GameTest::Place<FrameFixture>(placed.name, placed.x, 0.0f, Kivo::Sprite::AnimationList{});
            EXPECT_NE(object->AddCollision(TestSupport::MakeDynamicObject(actor), layer.GetLayerCollision()), 0u);
            layer.AddGameObject(object.Get());
        }
    });
    h.SwitchLevel(1);
    h.Step();
    struct Row {
        const char* what;
        bool sweptRestore;
        bool touchesWall;
    };
    const Row rows[] = {{"restored pose", false, false}, {"plain move back", true, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        FrameFixture* frame = h.Find<FrameFixture>("frame");
        ASSERT_NE(frame, nullptr);
        frame->sweptRestore = row.sweptRestore;
        // Moved past the wall in a jump (the old position first, as the
        // collision object sweeps from its old position to its position),
        // and turned.
        frame->SetOldPosition(200.0f, 0.0f);
        frame->SetPosition(Math::Point2D(200.0f, 0.0f));
        frame->SetRotationAngle(30.0f);
        h.Step();
        ASSERT_FALSE(frame->GetCollisionQuery().IsCollidedWithSprite("wall", true));
        h.Game().restartState = 1;
        h.Step();
        h.Game().restartState = 0;
        EXPECT_FLOAT_EQ(frame->GetPositionX(), 0.0f);
        EXPECT_FLOAT_EQ(frame->GetPositionY(), 0.0f);
        EXPECT_FLOAT_EQ(frame->GetRotationAngle(), row.sweptRestore ? 30.0f : 0.0f);
        EXPECT_EQ(frame->GetCollisionQuery().IsCollidedWithSprite("wall", true), row.touchesWall);
        frame->SetRotationAngle(0.0f);
        h.Step();
    }
}

}  // namespace
