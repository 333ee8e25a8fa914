// The level camera's arithmetic: the overview zoom of a grid, the scales of
// the zoom out and back in, where the glide to the grid's centre ends; and
// the shake's strength limit before any level sets one.

#include "Game_CameraClass.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(LevelCameraTest, OverviewZoomAndScalesByGridSize) {
    const struct {
        int columns, rows;
        float zoom;
        float overviewScale;  // at zoomStep 30
    } rows[] = {
        {0, 0, 0.0f, 1.0f},
        {1, 1, 0.0f, 1.0f},
        {1, 2, 0.3020833f, 1.3927083f},
        {2, 2, 0.3020833f, 1.3927083f},
        {3, 3, 0.953125f, 2.2390625f},
        {3, 2, 0.953125f, 2.2390625f},
        {2, 4, 1.6041667f, 3.0854167f},
        {5, 5, 2.2552083f, 3.9317708f},
        {4, 5, 2.2552083f, 3.9317708f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.columns << " x " << row.rows);
        const float zoom = CameraClass::OverviewZoom(row.columns, row.rows);
        EXPECT_NEAR(zoom, row.zoom, 1e-6f);
        EXPECT_NEAR(CameraClass::ZoomOutScale(zoom, CameraClass::kOverviewStep), row.overviewScale, 1e-5f);
        // Back in: the first step down lacks the zoom-out's extra tenth.
        EXPECT_NEAR(CameraClass::ZoomInScale(zoom, 28), 1.12f * row.zoom + 1.0f, 1e-5f);
        EXPECT_FLOAT_EQ(CameraClass::ZoomInScale(zoom, 0), 1.0f);
        EXPECT_NEAR(CameraClass::ZoomOutScale(zoom, 2), 0.18f * row.zoom + 1.0f, 1e-5f);
    }
}

TEST(LevelCameraTest, GlideTargetsOfTheGridCentre) {
    const struct {
        int cells;
        int x;  // for that many columns
        int y;  // for that many rows
    } rows[] = {
        {0, 250, 0}, {1, 250, 0}, {2, 250, -250}, {3, 500, -500}, {4, 750, -750}, {5, 1000, -1000},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.cells);
        EXPECT_EQ(CameraClass::GridCentreX(row.cells), row.x);
        EXPECT_EQ(CameraClass::GridCentreY(row.cells), row.y);
    }
    // No grid size overflows.
    EXPECT_EQ(CameraClass::GridCentreX(std::numeric_limits<int>::max()), 536870911500LL);
    EXPECT_EQ(CameraClass::GridCentreY(std::numeric_limits<int>::max()), -536870911500LL);
    EXPECT_EQ(CameraClass::GridCentreX(std::numeric_limits<int>::min()), 250);
    EXPECT_EQ(CameraClass::GridCentreY(std::numeric_limits<int>::min()), 0);
}

TEST(LevelCameraTest, ShakeLimitHasAValueBeforeAnyLevelSetsOne) {
    CameraClass camera;
    EXPECT_EQ(camera.shakeLimit, 200);
    camera.OnStart();
    EXPECT_EQ(camera.shakeLimit, 200);
    EXPECT_TRUE(camera.shakeGrowing);
    EXPECT_EQ(camera.shakeAmount, 0);
    EXPECT_EQ(camera.glideSteps, 14);
    EXPECT_TRUE(camera.following);
    ASSERT_TRUE(camera.shakeSM);
    EXPECT_EQ(camera.shakeSM->GetOwner(), &camera);
}

}  // namespace
