// The level camera in a running game: the follow view, the zoom out to the
// grid overview and back with its lock of the player's keys, a zoom called
// off part-way, the glides, a camera taken over by a level script or left
// without a player, the credits level's zoom, the shake; and the credits
// camera.

#include "Core_MemoryFile.h"
#include "DeviceModeFixture.h"
#include "Game_CreditsCameraClass.h"
#include "Kivo_Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace DeviceModeFixture;
using GameTest::kKeyD;
using GameTest::kKeyI;

constexpr int kZoomFrames = 15;

// What the camera and the player's locks look like after a frame.
struct Frame {
    int zoomStep;
    float scale;
    bool cameraLocked;
    bool following;
};

Frame Look(const DeviceModeRig& rig) {
    return {rig.camera->zoomStep, rig.camera->GetScaleX(), rig.player->cameraLocked, rig.camera->following};
}

void ExpectAt(const Kivo::GameObject& object, float x, float y, float tolerance = 1e-3f) {
    EXPECT_NEAR(object.GetPositionX(), x, tolerance);
    EXPECT_NEAR(object.GetPositionY(), y, tolerance);
}

TEST(LevelCameraGameTest, ZoomOutAndBackInByGridSize) {
    DeviceModeRig rig;
    const struct {
        int columns, rows;
        float glideX, glideY;
    } grids[] = {{3, 3, 500.0f, -500.0f}, {1, 1, 250.0f, 0.0f}, {2, 4, 250.0f, -750.0f}, {5, 2, 1000.0f, -250.0f}};
    for (const auto& grid : grids) {
        SCOPED_TRACE(testing::Message() << grid.columns << " x " << grid.rows);
        rig.Build(Options{});
        MyGame& game = rig.Game();
        CameraClass& camera = *rig.camera;
        PlayerClass& player = *rig.player;
        game.gridColumns = grid.columns;
        game.gridRows = grid.rows;
        const float zoom = CameraClass::OverviewZoom(grid.columns, grid.rows);
        rig.Step(2);
        // The follow view: on the player, at scale 1.
        EXPECT_TRUE(camera.following);
        ExpectAt(camera, player.GetPositionX(), player.GetPositionY());
        EXPECT_FLOAT_EQ(camera.GetScaleX(), 1.0f);

        // Out: 15 frames with the player's keys locked (D held walks only in
        // the first frame, which the player runs before the camera), the
        // glide to the grid's centre; then the overview holds and the keys
        // are free again.
        camera.overviewForced = true;
        rig.Harness().Hold(kKeyD);
        for (int frame = 1; frame <= kZoomFrames + 2; ++frame) {
            SCOPED_TRACE(frame);
            rig.Step();
            const Frame look = Look(rig);
            const int step = std::min(2 * frame, CameraClass::kOverviewStep);
            EXPECT_EQ(look.zoomStep, step);
            EXPECT_NEAR(look.scale, CameraClass::ZoomOutScale(zoom, step), 1e-5f);
            EXPECT_FLOAT_EQ(camera.GetScaleY(), look.scale);
            EXPECT_EQ(look.cameraLocked, frame <= kZoomFrames);
            EXPECT_FALSE(look.following);
            EXPECT_EQ(player.moving, frame == 1 || frame == kZoomFrames + 2);
            EXPECT_FALSE(player.inputLocked);
        }
        rig.Harness().Release(kKeyD);
        EXPECT_FALSE(camera.gliding);
        ExpectAt(camera, grid.glideX, grid.glideY, 0.01f);
        if (grid.columns == 3 && grid.rows == 3) {
            EXPECT_NEAR(camera.GetScaleX(), 2.239f, 1e-3f);
        }
        if (zoom == 0.0f) {
            EXPECT_FLOAT_EQ(camera.GetScaleX(), 1.0f);
        }

        // Back in: the glide back to where the player stands now, 15 frames
        // locked, then one more frame to follow again.
        rig.Step(3);
        camera.overviewForced = false;
        for (int frame = 1; frame <= kZoomFrames + 1; ++frame) {
            SCOPED_TRACE(frame);
            rig.Step();
            const Frame look = Look(rig);
            const int step = std::max(CameraClass::kOverviewStep - 2 * frame, 0);
            EXPECT_EQ(look.zoomStep, step);
            EXPECT_NEAR(look.scale, CameraClass::ZoomInScale(zoom, step), 1e-5f);
            EXPECT_EQ(look.cameraLocked, frame <= kZoomFrames);
            EXPECT_EQ(look.following, frame > kZoomFrames);
        }
        if (zoom > 0.0f) {
            EXPECT_NEAR(camera.GetScaleX(), 1.0f, 1e-5f);
        }
        ExpectAt(camera, camera.glideTargetX, camera.glideTargetY, 0.05f);
        // (The player still slides a little from its last steps.)
        EXPECT_NEAR(camera.glideTargetX, player.GetPositionX(), 2.0f);
        EXPECT_NEAR(camera.glideTargetY, player.GetPositionY(), 2.0f);
        rig.Step();
        EXPECT_FLOAT_EQ(camera.GetScaleX(), 1.0f);
        ExpectAt(camera, player.GetPositionX(), player.GetPositionY(), 0.01f);
    }

    // The first step back in drops the zoom-out's extra tenth.
    EXPECT_NEAR(CameraClass::ZoomInScale(CameraClass::OverviewZoom(3, 3), 28), 1.12f * 0.953125f + 1.0f, 1e-5f);
}

TEST(LevelCameraGameTest, ZoomCalledOffPartWayAndLocksOfOthers) {
    DeviceModeRig rig;
    CameraClass& camera = *rig.camera;
    PlayerClass& player = *rig.player;
    rig.Step(2);
    const float zoom = CameraClass::OverviewZoom(3, 3);

    // Called off after 5 frames: back in from step 10, with no glide back;
    // the keys stay locked until the camera follows again.
    camera.overviewForced = true;
    rig.Step(5);
    ASSERT_EQ(camera.zoomStep, 10);
    camera.overviewForced = false;
    for (int step : {8, 6, 4, 2, 0}) {
        rig.Step();
        EXPECT_EQ(camera.zoomStep, step);
        EXPECT_NEAR(camera.GetScaleX(), CameraClass::ZoomInScale(zoom, step), 1e-5f);
        EXPECT_TRUE(player.cameraLocked);
        EXPECT_FALSE(camera.following);
    }
    // The glide to the grid's centre runs its course meanwhile.
    EXPECT_TRUE(camera.gliding);
    EXPECT_FLOAT_EQ(camera.glideTargetX, 500.0f);
    rig.Step();
    EXPECT_TRUE(camera.following);
    EXPECT_FALSE(player.cameraLocked);
    rig.Step(12);
    EXPECT_FALSE(camera.gliding);

    // A lock a level script set survives the camera's whole zoom.
    player.inputLocked = true;
    camera.overviewForced = true;
    rig.Step(kZoomFrames + 3);
    EXPECT_EQ(camera.zoomStep, 30);
    EXPECT_FALSE(player.cameraLocked);
    EXPECT_TRUE(player.inputLocked);
    camera.overviewForced = false;
    rig.Step(kZoomFrames + 3);
    EXPECT_TRUE(camera.following);
    EXPECT_FALSE(player.cameraLocked);
    EXPECT_TRUE(player.inputLocked);
    player.inputLocked = false;

    // Taken over by a level script: no follow, no zoom, no lock.
    camera.followDisabled = true;
    camera.SetPosition(-40.0f, 70.0f);
    camera.SetScale(1.5f, 1.5f);
    camera.overviewForced = true;
    rig.Step(5);
    EXPECT_EQ(camera.zoomStep, 0);
    ExpectAt(camera, -40.0f, 70.0f);
    EXPECT_FLOAT_EQ(camera.GetScaleX(), 1.5f);
    EXPECT_FALSE(player.cameraLocked);
    camera.overviewForced = false;
    camera.followDisabled = false;
    rig.Step();
    ExpectAt(camera, player.GetPositionX(), player.GetPositionY());

    // The credits level keeps the follow view's zoom.
    rig.Game().levelNumber = 9;
    camera.SetScale(1.8f, 1.8f);
    rig.Step(3);
    EXPECT_FLOAT_EQ(camera.GetScaleX(), 1.8f);
    ExpectAt(camera, player.GetPositionX(), player.GetPositionY());
    rig.Game().levelNumber = 4;
    rig.Step();
    EXPECT_FLOAT_EQ(camera.GetScaleX(), 1.0f);

    // Without a player nothing follows or zooms, but a glide under way ends
    // where it was going.
    camera.overviewForced = true;
    rig.Step(2);
    ASSERT_TRUE(camera.gliding);
    player.SetName("someone");
    rig.Step(kZoomFrames + 2);
    EXPECT_EQ(camera.zoomStep, 4);
    EXPECT_FALSE(camera.gliding);
    ExpectAt(camera, 500.0f, -500.0f, 0.01f);
    EXPECT_TRUE(player.cameraLocked);  // left as the camera last set it
}

// In device mode the camera zooms out: the device-mode keys wait for the
// overview, and leaving device mode zooms back in.
TEST(LevelCameraGameTest, DeviceModeZoomsOutOverTheGrid) {
    DeviceModeRig rig;
    CameraClass& camera = *rig.camera;
    PlayerClass& player = *rig.player;
    rig.Step(2);
    rig.Tap(kKeyI);
    ASSERT_TRUE(player.usingDevice);
    ASSERT_EQ(player.selectedCell, 8);
    EXPECT_EQ(camera.zoomStep, 2);
    EXPECT_TRUE(player.cameraLocked);
    // Locked: a selection key does nothing while the camera zooms.
    rig.Tap(GameTest::kKeyW);
    EXPECT_EQ(player.selectedCell, 8);
    rig.Step(kZoomFrames - 1);
    EXPECT_EQ(camera.zoomStep, 30);
    EXPECT_FALSE(player.cameraLocked);
    EXPECT_NEAR(camera.GetScaleX(), 2.2390625f, 1e-5f);
    ExpectAt(camera, 500.0f, -500.0f, 0.01f);
    rig.Tap(GameTest::kKeyW);
    EXPECT_EQ(player.selectedCell, 2);
    // I leaves device mode; the camera comes back in 15 frames.
    rig.Tap(kKeyI);
    EXPECT_FALSE(player.usingDevice);
    EXPECT_EQ(camera.zoomStep, 28);
    EXPECT_TRUE(player.cameraLocked);
    rig.Step(kZoomFrames);
    EXPECT_TRUE(camera.following);
    EXPECT_FALSE(player.cameraLocked);
}

TEST(LevelCameraGameTest, TheShakeStaysWithinItsStrength) {
    DeviceModeRig rig;
    CameraClass& camera = *rig.camera;
    camera.followDisabled = true;
    rig.Step();
    EXPECT_EQ(camera.shakeLimit, 200);
    camera.SetPosition(100.0f, 50.0f);

    std::vector<int> draws;
    // 200 frames growing, 200 shrinking back to nothing.
    for (int i = 0; i < 400; ++i) draws.push_back((i * 7919 + 45) % 32768);
    Kivo::ScopedRandomDraws given(draws);
    constexpr float kDegreesToRadians = 0.017453292f;
    int largest = 0;
    bool shrank = false;
    for (std::size_t i = 0; i < draws.size(); ++i) {
        SCOPED_TRACE(i);
        const int amount = camera.shakeAmount;
        camera.shakeSM->UpdateWithOwner(GameTest::kFrameDt);
        EXPECT_FLOAT_EQ(camera.shakeBaseX, 100.0f);
        EXPECT_FLOAT_EQ(camera.shakeBaseY, 50.0f);
        const float radius = static_cast<float>(amount / 10);
        const float angle = static_cast<float>(draws[i] % 360) * kDegreesToRadians;
        EXPECT_NEAR(camera.GetPositionX(), 100.0f + std::cos(angle) * radius, 1e-3f);
        EXPECT_NEAR(camera.GetPositionY(), 50.0f + std::sin(angle) * radius, 1e-3f);
        const float dx = camera.GetPositionX() - 100.0f;
        const float dy = camera.GetPositionY() - 50.0f;
        EXPECT_LE(std::sqrt(dx * dx + dy * dy), radius + 1e-3f);
        largest = std::max(largest, camera.shakeAmount);
        if (!camera.shakeGrowing && camera.shakeAmount < 200) shrank = true;
    }
    EXPECT_EQ(given.GetDrawCount(), draws.size());
    EXPECT_EQ(largest, 200);
    EXPECT_TRUE(shrank);
    EXPECT_FALSE(camera.shakeGrowing);

    // Entered again: the strength starts from nothing, around where the
    // camera stands now.
    camera.SetPosition(-10.0f, -20.0f);
    ASSERT_TRUE(camera.shakeSM->ChangeState("Camera_Shake"));
    camera.shakeSM->UpdateWithOwner(GameTest::kFrameDt);
    EXPECT_TRUE(camera.shakeGrowing);
    EXPECT_EQ(camera.shakeAmount, 1);
    EXPECT_FLOAT_EQ(camera.shakeBaseX, -10.0f);
    ExpectAt(camera, -10.0f, -20.0f);

    // The camera's record carries the shake machine, not the fields; a copy
    // shakes itself.
    camera.shakeSM->UpdateWithOwner(GameTest::kFrameDt);
    Core::MemoryFile out;
    camera.Save(out);
    Core::MemoryFile in(out.GetBuffer().bytes);
    Core::SmartPointer<CameraClass> loaded(ENGINE_NEW CameraClass());
    loaded->Load(in);
    ASSERT_FALSE(in.HasFailed());
    EXPECT_FLOAT_EQ(loaded->GetFOV(), 45.0f);
    EXPECT_FLOAT_EQ(loaded->shakeSM->GetTimeInState(), camera.shakeSM->GetTimeInState());
    EXPECT_EQ(loaded->shakeSM->GetOwner(), loaded.Get());
    EXPECT_EQ(loaded->shakeAmount, 0);
    Core::SmartPointer<CameraClass> copy(static_cast<CameraClass*>(camera.Clone()));
    ASSERT_TRUE(copy->shakeSM);
    EXPECT_NE(copy->shakeSM.Get(), camera.shakeSM.Get());
    EXPECT_EQ(copy->shakeSM->GetOwner(), copy.Get());
    EXPECT_EQ(copy->shakeLimit, 200);
}

TEST(LevelCameraGameTest, TheCreditsCameraKeepsItsOffsetFromThePlayer) {
    Options options;
    options.camera = false;
    options.more = [](Kivo::Layer& layer) {
        Core::SmartPointer<CreditsCameraClass> camera(ENGINE_NEW CreditsCameraClass(45.0f));
        camera->SetName("camera0");
        camera->SetScale(3.0f, 3.0f);
        layer.AddGameObject(camera.Get());
    };
    DeviceModeRig rig(options);
    auto* camera = rig.Harness().Find<CreditsCameraClass>("camera0");
    ASSERT_TRUE(camera && rig.player);
    EXPECT_FLOAT_EQ(camera->GetScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(camera->GetScaleY(), 1.0f);
    for (float x : {-300.0f, 800.0f}) {
        rig.Teleport(x, kStandY);
        // (Standing still again, so that the physics step of the frame does
        // not move the player after the camera has placed itself.)
        rig.Step(5);
        ExpectAt(*camera, rig.player->GetPositionX() + 234.0f, rig.player->GetPositionY() + 226.0f, 0.01f);
    }
    // Without a player it stays where it is.
    const float x = camera->GetPositionX();
    const float y = camera->GetPositionY();
    rig.player->SetName("someone");
    rig.Teleport(0.0f, kStandY);
    rig.Step(3);
    ExpectAt(*camera, x, y);
}

}  // namespace
