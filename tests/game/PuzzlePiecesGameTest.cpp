// The simple puzzle pieces in a running game: the box's gravity and restart,
// the button's latch, and the energy path and source.

#include "Game_BoxClass.h"
#include "Game_BulletAClass.h"
#include "Game_ButtonClass.h"
#include "Game_DeviceClass.h"
#include "Game_EnergyPathClass.h"
#include "Game_EnergySourceClass.h"
#include "Game_ExitClass.h"
#include "Game_LadderClass.h"
#include "Game_MachineClass.h"
#include "Game_MyGame.h"
#include "Game_RainClass.h"
#include "Game_SentryClass.h"
#include "Kivo_CollisionQuery.h"
#include "Physics_PhysicsEngine.h"
#include "Physics_RigidBody.h"
#include "PuzzleFixtures.h"

#include <gtest/gtest.h>

namespace {

using namespace PuzzleTest;

std::uint32_t ForceCount(Kivo::GameObject& object) {
    auto body = Kivo::Game::GetGame()->GetPhysicsEngine()->GetRigidBody(
        static_cast<std::uint32_t>(object.GetRigidBodyId()));
    if (!body) return 0;
    std::uint32_t count = 0;
    for (std::uint32_t i = 0; i < body->GetForces().GetSlotCount(); ++i)
        if (body->GetForces().GetForce(i)) ++count;
    return count;
}

// A box with the content's 9.8 gravity falls onto a static floor: from its
// first frame on it carries exactly one force, its own gravity of 10, also
// at rest; pushed and turned it is back at its start pose after a restart.
// A button touched by a second box for one frame latches, shows frame 1, and
// is released by the restart without changing its frame.
TEST(PuzzlePiecesTest, BoxAndButton) {
    GameTest::GameTestHarness h;
    EnterLevel(h, 4, [](Kivo::Layer& layer) {
        EXPECT_NE(layer.AddStaticLineSegment({-300.0f, 0.0f}, {300.0f, 0.0f}, 0, 0), 0u);
        // The button is first, so its table decides the pairs.
        // A button collides in both its frames.
        Add<ButtonClass>(layer, "button01", 500.0f, 0.0f, {AddSquareFramesActor(2), 0, {kBoxZ}, 1, true},
                         Animations({{"BUTTON", "BUTTON", 1, 2, 2}}));
        BoxClass* box = Add<BoxClass>(layer, "box01", 0.0f, 60.0f, {kBoxActor, kBoxZ, {0}});
        GiveBody(*box, 9.8f);
        Add<BoxClass>(layer, "box02", 800.0f, 0.0f, {kBoxActor, kBoxZ, {}});
    });
    MyGame& game = h.Game();
    BoxClass* box = h.Find<BoxClass>("box01");
    BoxClass* presser = h.Find<BoxClass>("box02");
    ButtonClass* button = h.Find<ButtonClass>("button01");
    ASSERT_TRUE(box && presser && button);
    EXPECT_EQ(box->startY, 60.0f);
    EXPECT_FALSE(button->pressed);
    EXPECT_EQ(button->GetCurrentFrameIndex(), 0);

    for (int frame = 1; frame <= 120; ++frame) {
        h.Step();
        ASSERT_EQ(ForceCount(*box), 1u) << "frame " << frame;
    }
    // At rest on the floor, still with its one force.
    EXPECT_NEAR(box->GetPositionY(), 26.0f, 2.0f);
    EXPECT_FALSE(button->pressed);

    // One frame of touch (seen by the button in the next frame) latches it.
    JumpTo(*presser, 530.0f, 30.0f);
    h.Step();
    JumpTo(*presser, 800.0f, 0.0f);
    h.Step();
    EXPECT_TRUE(button->pressed);
    EXPECT_EQ(button->GetCurrentFrameIndex(), 1);
    h.Step(5);
    EXPECT_TRUE(button->pressed);

    // Pushed and turned, then a restart frame: the box is back at its start
    // pose (one frame of falling from rest later), the button is released
    // but still shows frame 1.
    JumpTo(*box, 150.0f, 200.0f);
    box->SetRotationAngle(30.0f);
    game.restartState = 1;
    h.Step();
    game.restartState = 0;
    EXPECT_NEAR(box->GetPositionX(), 0.0f, 0.01f);
    EXPECT_NEAR(box->GetPositionY(), 60.0f, 0.5f);
    EXPECT_EQ(box->GetRotationAngle(), 0.0f);
    EXPECT_FALSE(button->pressed);
    EXPECT_EQ(button->GetCurrentFrameIndex(), 1);
    h.Step(60);
    EXPECT_NEAR(box->GetPositionY(), 26.0f, 2.0f);
    EXPECT_EQ(ForceCount(*box), 1u);
    // A new touch sets the latch again.
    EXPECT_FALSE(button->pressed);
    JumpTo(*presser, 530.0f, 30.0f);
    h.Step(2);
    EXPECT_TRUE(button->pressed);
}

// The energy path shows the flag in the same frame; the source plays
// "electricSound" once per arming (start and restart).
TEST(PuzzlePiecesTest, EnergyPathAndSource) {
    GameTest::GameTestHarness h;
    EnterLevel(h, 7, [&h](Kivo::Layer& layer) {
        AddSound(h, layer, "electricSound");
        Add<EnergyPathClass>(layer, "energypath01", 0.0f, 0.0f, {},
                             Animations({{"ENERGYPATH1", "ENERGYPATH1", 1, 2, 2}}));
        Add<EnergySourceClass>(layer, "energysource01", 500.0f, 0.0f, {},
                               Animations({{"ENERGYSOURCE", "ENERGYSOURCE", 1, 2, 2}}));
    });
    MyGame& game = h.Game();
    EnergyPathClass* path = h.Find<EnergyPathClass>("energypath01");
    EnergySourceClass* source = h.Find<EnergySourceClass>("energysource01");
    ASSERT_TRUE(path && source);
    TakePlayed(h, "electricSound");

    const struct {
        const char* what;
        bool powered;
        int restart;
        int pathFrame;
        float pathOpacity;
        bool pathPoweredAfter;
        int sourceFrame;
        bool sound;
    } frames[] = {
        {"unpowered", false, 0, 0, 0.85f, false, 0, false},
        {"powered", true, 0, 1, 1.0f, true, 1, true},
        {"still powered", true, 0, 1, 1.0f, true, 1, false},
        {"unpowered again", false, 0, 0, 0.85f, false, 0, false},
        {"powered again: no second sound", true, 0, 1, 1.0f, true, 1, false},
        // In a restart frame the path still shows its flag, then drops it;
        // the source drops it first and is armed again.
        {"restart frame", true, 1, 1, 1.0f, false, 0, false},
        {"after the restart", false, 0, 0, 0.85f, false, 0, false},
        {"powered after the restart", true, 0, 1, 1.0f, true, 1, true},
    };
    for (const auto& frame : frames) {
        SCOPED_TRACE(frame.what);
        path->powered = frame.powered;
        source->powered = frame.powered;
        game.restartState = frame.restart;
        h.Step();
        game.restartState = 0;
        EXPECT_EQ(path->GetCurrentFrameIndex(), frame.pathFrame);
        EXPECT_FLOAT_EQ(path->GetOpacity(), frame.pathOpacity);
        EXPECT_EQ(path->powered, frame.pathPoweredAfter);
        EXPECT_EQ(source->GetCurrentFrameIndex(), frame.sourceFrame);
        EXPECT_FLOAT_EQ(source->GetOpacity(), 1.0f);
        EXPECT_EQ(TakePlayed(h, "electricSound"), frame.sound);
    }
}

// Every piece is pushed and turned, then one restart frame: the pieces that
// take part stand at their start poses again; machines, bullets and rain
// drops do not take part and stay where they were put.
TEST(PuzzlePiecesTest, RestartFramesPutThePiecesBack) {
    const struct {
        const char* name;
        bool restores;
    } rows[] = {
        {"box01", true},     {"button01", true},       {"device01", true},   {"energypath01", true},
        {"energysource01", true}, {"exit", true},      {"ladder01", true},   {"sentry01", true},
        {"machine01", false}, {"bulletA", false},      {"masterRain", false},
    };
    GameTest::GameTestHarness h;
    EnterLevel(h, 7, [](Kivo::Layer& layer) {
        float x = 0.0f;
        const auto next = [&x]() { return x += 300.0f; };
        Add<BoxClass>(layer, "box01", next(), 100.0f, {});
        Add<ButtonClass>(layer, "button01", next(), 100.0f, {});
        Add<DeviceClass>(layer, "device01", next(), 100.0f, {});
        Add<EnergyPathClass>(layer, "energypath01", next(), 100.0f, {});
        Add<EnergySourceClass>(layer, "energysource01", next(), 100.0f, {});
        Add<ExitClass>(layer, "exit", next(), 100.0f, {});
        Add<LadderClass>(layer, "ladder01", next(), 100.0f, {});
        Add<SentryClass>(layer, "sentry01", next(), 100.0f, {});
        Add<MachineClass>(layer, "machine01", next(), 100.0f, {});
        Add<BulletAClass>(layer, "bulletA", next(), 100.0f, {});
        Add<RainClass>(layer, "masterRain", next(), 100.0f, {});
    });
    MyGame& game = h.Game();
    std::vector<std::pair<Kivo::Sprite*, Math::Point2D>> pieces;
    for (const auto& row : rows) {
        Kivo::Sprite* piece = h.Find<Kivo::Sprite>(row.name);
        ASSERT_NE(piece, nullptr) << row.name;
        pieces.emplace_back(piece, piece->GetPosition());
        JumpTo(*piece, piece->GetPositionX() + 37.0f, piece->GetPositionY() - 21.0f);
        piece->SetRotationAngle(30.0f);
    }
    game.restartState = 1;
    h.Step();
    game.restartState = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        const auto& [piece, start] = pieces[i];
        if (rows[i].restores) {
            EXPECT_EQ(piece->GetPositionX(), start.x);
            EXPECT_EQ(piece->GetPositionY(), start.y);
            EXPECT_EQ(piece->GetRotationAngle(), 0.0f);
        } else {
            EXPECT_EQ(piece->GetPositionX(), start.x + 37.0f);
            EXPECT_EQ(piece->GetPositionY(), start.y - 21.0f);
            EXPECT_EQ(piece->GetRotationAngle(), 30.0f);
        }
    }
}

}  // namespace
