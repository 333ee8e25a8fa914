// Bullets, the sentry that fires them and the rain drop, in a running game.

#include "Game_BulletAClass.h"
#include "Game_MyGame.h"
#include "Game_PlayerClass.h"
#include "Game_RainClass.h"
#include "Game_SentryClass.h"
#include "Physics_PhysicsEngine.h"
#include "PuzzleFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace PuzzleTest;

// A bullet actor whose circle has user id `id` (the content's has 1): the
// content's actor 120 with that one change.
int AddBulletActor(int id) {
    auto* actor = new Collision2D::CollisionActor();
    auto* animation = new Collision2D::CollisionAnimation();
    auto* frame = new Collision2D::CollisionFrame();
    frame->SetBoundingRectangle(Collision2D::KivRect(15, -15, 15, -15), true);
    frame->AddCircle({0.0f, -1.0f}, 11.0f, id, true);
    animation->AddCollisionFrame(frame);
    actor->AddCollisionAnimation(animation);
    Kivo::Game::GetGame()->AddCollisionAsset(actor);
    return static_cast<int>(Kivo::Game::GetGame()->GetCollisionAssets().size()) - 1;
}

// The bullets of the current level (the master included).
std::vector<BulletAClass*> Bullets(GameTest::GameTestHarness& h) {
    std::vector<BulletAClass*> bullets;
    if (const Kivo::Layer::ObjectList* list = h.Layer().FindByName("bulletA"))
        for (const auto& object : *list)
            if (auto* bullet = dynamic_cast<BulletAClass*>(object.Get()); bullet && !bullet->IsDestroyRequested())
                bullets.push_back(bullet);
    return bullets;
}

// A bullet at rest at (0, 0) touching the player, a wall, nothing, or a wall
// with a circle of another user id: destroyed?, player hit?
TEST(PuzzleShotsTest, ABulletEndsAtItsFirstCircleContact) {
    enum class Toucher { kPlayer, kWall, kNothing };
    const struct {
        const char* what;
        Toucher toucher;
        int circleId;
        bool destroyed;
        bool hit;
    } rows[] = {
        {"the player", Toucher::kPlayer, 1, true, true},
        {"a wall", Toucher::kWall, 1, true, false},
        {"nothing", Toucher::kNothing, 1, false, false},
        {"a wall, circle id 2", Toucher::kWall, 2, false, false},
        {"the player, circle id 0", Toucher::kPlayer, 0, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        GameTest::GameTestHarness h;
        Core::SmartPointer<BulletAClass> bullet;
        EnterLevel(h, 7, [&](Kivo::Layer& layer) {
            if (row.toucher == Toucher::kWall) {
                EXPECT_NE(layer.AddStaticLineSegment({5.0f, -50.0f}, {5.0f, 50.0f}, 0, 0), 0u);
            }
            const CollisionSpec wanted = row.circleId == 1 ? CollisionSpec{kBulletActor, 3, {0, kPlayerZ}}
                                                         : CollisionSpec{AddBulletActor(row.circleId), 3,
                                                                         {0, kPlayerZ}, 1, true};
            bullet = Add<BulletAClass>(layer, "bulletA", 0.0f, 0.0f, wanted);
            // The player's circle (12 at (1, -11)) crosses the bullet's.
            Add<PlayerClass>(layer, "player", row.toucher == Toucher::kPlayer ? -16.0f : 500.0f, 10.0f,
                             {kPlayerActor, kPlayerZ, {}});
        });
        PlayerClass* player = h.Find<PlayerClass>("player");
        ASSERT_TRUE(player && bullet);
        EXPECT_FLOAT_EQ(bullet->GetZOrder(), 2.5f);
        h.Step(3);
        EXPECT_EQ(bullet->IsDestroyRequested() || bullet->IsDestroyed(), row.destroyed);
        EXPECT_EQ(player->hit, row.hit);
    }
}

// While the game is leaving the level every bullet destroys itself at its
// next update, hit or not.
TEST(PuzzleShotsTest, LeavingTheLevelDestroysEveryBullet) {
    GameTest::GameTestHarness h;
    EnterLevel(h, 7, [](Kivo::Layer& layer) {
        for (float x : {0.0f, 300.0f, 600.0f}) Add<BulletAClass>(layer, "bulletA", x, 0.0f, {kBulletActor, 3, {}});
    });
    h.Step(3);
    ASSERT_EQ(Bullets(h).size(), 3u);
    h.Game().leavingLevel = true;
    h.Step();
    EXPECT_TRUE(Bullets(h).empty());
}

struct SentryRow {
    const char* what;
    float angle;
    bool flipped;
    bool master;
};

// A sentry at the origin and, far off, the master bullet with a body (no
// forces); "canonSound" for the shots.
void BuildSentryLevel(GameTest::GameTestHarness& h, const SentryRow& row) {
    EnterLevel(h, 7, [&h, row](Kivo::Layer& layer) {
        AddSound(h, layer, "canonSound");
        if (row.master) {
            BulletAClass* master = Add<BulletAClass>(layer, "bulletA", 5000.0f, 5000.0f, {kBulletActor, 3, {}});
            GiveBody(*master, 0.0f);
        }
        SentryClass* sentry = Add<SentryClass>(layer, "sentry01", 0.0f, 0.0f, {kSentryActor, 0, {}},
                                               Animations({{"SENTRY", "SENTRY", 2, 1, 2}}));
        sentry->SetRotationAngle(row.angle);
        sentry->SetFlipHorizontal(row.flipped);
    });
}

// The first shot about 1.5 s after the sentry's first update, the next ones
// 1.7 s apart, counted in whole frames; each shot shows frame 1 and plays
// "canonSound"; a level without a master bullet only plays the sound.
TEST(PuzzleShotsTest, TheSentryFiresEvery1_7s) {
    for (const bool master : {true, false}) {
        SCOPED_TRACE(master ? "with a master bullet" : "without a master bullet");
        GameTest::GameTestHarness h;
        BuildSentryLevel(h, {"upright", 0.0f, false, master});
        SentryClass* sentry = h.Find<SentryClass>("sentry01");
        ASSERT_TRUE(sentry && sentry->sentrySM);
        // Steps until the sentry's first update has run.
        int update = 0;
        while (sentry->sentrySM->IsFirstUpdate() && update < 10) h.Step(), ++update;
        ASSERT_FALSE(sentry->sentrySM->IsFirstUpdate());
        TakePlayed(h, "canonSound");
        std::vector<int> shots;
        std::size_t bullets = Bullets(h).size();
        for (int frame = 2; frame <= 400; ++frame) {
            h.Step();
            const bool fired = TakePlayed(h, "canonSound");
            if (fired) {
                shots.push_back(frame);
                EXPECT_EQ(sentry->sentrySM->GetCurrent(), 1);
                EXPECT_EQ(sentry->GetCurrentFrameIndex(), 1);
                EXPECT_EQ(Bullets(h).size(), master ? bullets + 1 : bullets);
            }
            bullets = Bullets(h).size();
        }
        ASSERT_EQ(shots.size(), 3u);
        // 90 tests of 1/60 s make 1.5 s (one more when the sum rounds low).
        EXPECT_GE(shots[0], 91);
        EXPECT_LE(shots[0], 92);
        for (std::size_t i = 1; i < shots.size(); ++i) {
            EXPECT_GE(shots[i] - shots[i - 1], 102);
            EXPECT_LE(shots[i] - shots[i - 1], 104);
        }
        // Back in standby 0.2 s after a shot: frame 0 again.
        EXPECT_EQ(sentry->sentrySM->GetCurrent(), 0);
        EXPECT_EQ(sentry->GetCurrentFrameIndex(), 0);
        EXPECT_EQ(Bullets(h).size(), master ? 4u : 0u);
    }
}

// Where a shot starts and how fast it flies: from hot spot 0 (28, 2) of the
// sentry's collision frame, along the sentry's angle taken with pi as 3.142
// at speed 15 (225 units a second at the game's physics scale 15), or
// straight along -x when the sentry is flipped, whatever its angle.
TEST(PuzzleShotsTest, AShotLeavesTheMuzzleAlongTheSentrysAngle) {
    const double kRadians = 3.142 / 180.0;
    const struct {
        SentryRow row;
        float x, y;
        float vx, vy;
    } rows[] = {
        {{"upright", 0.0f, false, true}, 28.0f, 2.0f, 15.0f, 0.0f},
        {{"turned 90", 90.0f, false, true}, static_cast<float>(28 * std::cos(90 * kRadians) - 2 * std::sin(90 * kRadians)),
         static_cast<float>(28 * std::sin(90 * kRadians) + 2 * std::cos(90 * kRadians)),
         static_cast<float>(15 * std::cos(90 * kRadians)), static_cast<float>(15 * std::sin(90 * kRadians))},
        {{"flipped", 0.0f, true, true}, -28.0f, 2.0f, -15.0f, 0.0f},
        {{"flipped and turned 90", 90.0f, true, true}, NAN, NAN, -15.0f, 0.0f},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.row.what);
        GameTest::GameTestHarness h;
        BuildSentryLevel(h, r.row);
        SentryClass* sentry = h.Find<SentryClass>("sentry01");
        ASSERT_NE(sentry, nullptr);
        BulletAClass* shot = nullptr;
        for (int frame = 0; frame < 120 && !shot; ++frame) {
            h.Step();
            for (BulletAClass* bullet : Bullets(h))
                if (bullet->GetPositionX() < 1000.0f) shot = bullet;
        }
        ASSERT_NE(shot, nullptr);
        Math::Vector2D velocity;
        ASSERT_TRUE(shot->GetVelocity(velocity));
        EXPECT_NEAR(velocity.x, r.vx, 1e-4);
        EXPECT_NEAR(velocity.y, r.vy, 1e-4);
        if (r.row.angle == 90.0f && !r.row.flipped) {
            // Not exactly 0 across: the 3.142-based angle is a little more
            // than a right angle.
            EXPECT_LT(velocity.x, -0.001f);
        }
        EXPECT_EQ(shot->GetFlipHorizontal(), r.row.flipped);
        EXPECT_EQ(shot->GetRotationAngle(), r.row.angle);
        EXPECT_FLOAT_EQ(shot->GetLifeTime(), 10.0f);
        // The copy runs its own machine.
        ASSERT_TRUE(shot->bulletASM);
        EXPECT_EQ(shot->bulletASM->GetOwner(), shot);
        if (!std::isnan(r.x)) {
            // Launched at the muzzle, then at most a frame or two of flight
            // along its velocity (3.75 units a frame).
            const float dx = shot->GetPositionX() - r.x;
            const float dy = shot->GetPositionY() - r.y;
            EXPECT_NEAR(dx * r.vy - dy * r.vx, 0.0f, 0.05f * 15.0f);
            EXPECT_GE(dx * r.vx + dy * r.vy, -0.01f);
            EXPECT_LE(std::hypot(dx, dy), 7.6f);
        }
        const float x = shot->GetPositionX();
        const float y = shot->GetPositionY();
        h.Step(60);
        EXPECT_NEAR(shot->GetPositionX() - x, r.vx * 15.0f, 0.5f);
        EXPECT_NEAR(shot->GetPositionY() - y, r.vy * 15.0f, 0.5f);
    }
}

// A drop landing from its first update on: Falling in that update, Hit (its
// splash frame) in the next, destroyed in the one after; a drop that never
// lands keeps falling.
TEST(PuzzleShotsTest, ARainDropSplashesForOneFrame) {
    for (const bool lands : {true, false}) {
        SCOPED_TRACE(lands ? "landing" : "falling");
        GameTest::GameTestHarness h;
        Core::SmartPointer<RainClass> drop;
        EnterLevel(h, 1, [&](Kivo::Layer& layer) {
            // Across the drop's own segment, (1, -6) to (-1, -6).
            if (lands) {
                EXPECT_NE(layer.AddStaticLineSegment({0.0f, -20.0f}, {0.0f, 0.0f}, 0, 5), 0u);
            }
            drop = Add<RainClass>(layer, "masterRain", 0.0f, 0.0f, {kRainActor, 0, {0}},
                                  Animations({{"RAIN", "RAIN", 2, 1, 2}}));
        });
        ASSERT_TRUE(drop && drop->rainSM);
        int update = 0;
        while (drop->rainSM->IsFirstUpdate() && update < 10) h.Step(), ++update;
        ASSERT_FALSE(drop->rainSM->IsFirstUpdate());
        constexpr int kDestroy = 0, kHit = 1, kFalling = 2;
        EXPECT_EQ(drop->rainSM->GetCurrent(), kFalling);
        EXPECT_EQ(drop->GetCurrentFrameIndex(), 0);
        h.Step();
        if (lands) {
            EXPECT_EQ(drop->rainSM->GetCurrent(), kHit);
            EXPECT_EQ(drop->GetCurrentFrameIndex(), 1);
            EXPECT_FALSE(drop->IsDestroyRequested() || drop->IsDestroyed());
            h.Step();
            EXPECT_EQ(drop->rainSM->GetCurrent(), kDestroy);
            EXPECT_TRUE(drop->IsDestroyRequested() || drop->IsDestroyed());
        } else {
            h.Step(60);
            EXPECT_EQ(drop->rainSM->GetCurrent(), kFalling);
            EXPECT_FALSE(drop->IsDestroyRequested() || drop->IsDestroyed());
        }
    }
}

}  // namespace
