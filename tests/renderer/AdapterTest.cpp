// The display adapter over a scripted display: the choice of the nearest
// mode, the full-screen switch and its restore, and a display that lists
// nothing.

#include "OGLTestSupport.h"

#include <gtest/gtest.h>

namespace {

using Renderer::DisplayMode;
using RendererTest::FakeDisplay;
using RendererTest::FakeDisplayLog;
using RendererTest::Text;

// The table pins down the choice rule through its expected modes. Width is settled first, then
// height, depth and rate, each taking the nearest listed value not below the request, or the
// largest when all are below. For example, request 1024x1000x32@85: width 1024 lists only height
// 768, which is below 1000, so the width moves up to 1280. There the smallest height, 768, is
// taken, and rate 85 rises to 100.
TEST(AdapterTest, FindBestModeTakesTheNearestModeNotBelowTheRequest) {
    // Deliberately out of order, with a duplicate: the index sorts and merges.
    const std::vector<DisplayMode> desktop = {
        {1280, 1024, 32, 60}, {800, 600, 32, 60},   {1280, 768, 32, 60}, {1280, 768, 32, 75},
        {1280, 768, 32, 100}, {1024, 768, 32, 85},  {1280, 800, 32, 60}, {1600, 1200, 32, 60},
        {640, 480, 16, 60},   {1280, 768, 32, 60},  {1920, 1080, 16, 60}, {1920, 1080, 16, 72},
    };
    // One row per case: a label for the failure trace, the raw mode list, the request and the mode
    // expected back.
    const struct {
        const char* what;
        std::vector<DisplayMode> modes;
        DisplayMode request;
        DisplayMode best;
    } table[] = {
        {"exact", desktop, {1280, 768, 32, 75}, {1280, 768, 32, 75}},
        {"rate between two: the next above", desktop, {1280, 768, 32, 85}, {1280, 768, 32, 100}},
        {"same width, next height", desktop, {1280, 700, 32, 60}, {1280, 768, 32, 60}},
        {"next width, its smallest height", desktop, {1100, 900, 32, 60}, {1280, 768, 32, 60}},
        {"width before height", desktop, {1024, 1000, 32, 85}, {1280, 768, 32, 100}},
        {"size above all: the largest", desktop, {4000, 3000, 32, 60}, {1600, 1200, 32, 60}},
        {"depth between: the next above", desktop, {640, 480, 24, 60}, {800, 600, 32, 60}},
        {"depth above all: the largest", desktop, {1920, 1080, 64, 60}, {1600, 1200, 32, 60}},
        {"rate above all: the highest", desktop, {1280, 768, 32, 144}, {1280, 768, 32, 100}},
        {"the adapter's default request", desktop, {100, 100, 16, 60}, {640, 480, 16, 60}},
        // The game's request on this machine's Xvfb screens.
        {"Xvfb 1280x768", {{1280, 768, 24, 0}}, {1280, 768, 32, 85}, {1280, 768, 24, 0}},
        {"Xvfb 1280x1024", {{1280, 1024, 24, 0}}, {1280, 768, 32, 85}, {1280, 1024, 24, 0}},
    };
    // Each row builds its own index from its raw list. An ASSERT failure inside the loop ends the
    // whole test, not just that row.
    for (const auto& row : table) {
        SCOPED_TRACE(row.what);
        Renderer::DisplayModes modes(row.modes);
        DisplayMode best;
        ASSERT_TRUE(modes.FindBestMode(row.request, best));
        EXPECT_EQ(Text(best), Text(row.best));
        // The result must be one of the listed modes, not fields mixed from several. In the Xvfb
        // rows depth 32 and rate 85 are both above the only mode, which is returned as it is.
        EXPECT_TRUE(modes.Contains(best));
    }
}

// An empty index reports failure and copies the request into the out value, overwriting the
// {1,2,3,4} sentinel.
TEST(AdapterTest, NoModesGiveTheRequestBackAndFailEveryTest) {
    Renderer::DisplayModes none;
    const DisplayMode request{1280, 768, 32, 85};
    DisplayMode best{1, 2, 3, 4};
    EXPECT_FALSE(none.FindBestMode(request, best));
    EXPECT_EQ(best, request);

    // The fake display lists no modes, so no mode can be found. The adapter never asks the display
    // to test or set one: both log counters stay untouched.
    auto log = std::make_shared<FakeDisplayLog>();
    Renderer::AdapterHandle adapter(std::make_unique<FakeDisplay>(log));
    adapter->SetRequestedMode(request);
    EXPECT_FALSE(adapter->TestRequestedMode());
    EXPECT_FALSE(adapter->SetFullScreenMode(true));
    EXPECT_FALSE(adapter->IsDisplayModeChanged());
    EXPECT_TRUE(log->set.empty());
    EXPECT_EQ(log->tests, 0);  // nothing to test
}

// Request 1280x768x24@70 resolves to 1280x768x32@85: no depth 24 is listed, so depth rises to 32,
// and rate 70 rises to 85.
TEST(AdapterTest, SwitchesTheDisplayOnceAndRestoresOnlyWhatItChanged) {
    auto log = std::make_shared<FakeDisplayLog>();
    log->modes = {{1280, 768, 32, 60}, {1280, 768, 32, 85}, {1920, 1080, 32, 60}};
    Renderer::AdapterHandle adapter(std::make_unique<FakeDisplay>(log));
    EXPECT_EQ(adapter->GetRequestedMode(), Renderer::Adapter::kDefaultRequestedMode);

    // Off without a change does nothing.
    EXPECT_TRUE(adapter->SetFullScreenMode(false));
    // Leaving full screen before anything was switched must not ask the display to restore.
    EXPECT_EQ(log->restores, 0);

    adapter->SetRequestedMode({1280, 768, 24, 70});
    EXPECT_TRUE(adapter->TestRequestedMode());
    EXPECT_TRUE(adapter->SetFullScreenMode(true));
    // A second switch while already switched records no second set.
    EXPECT_TRUE(adapter->SetFullScreenMode(true));
    ASSERT_EQ(log->set.size(), 1u);
    EXPECT_EQ(Text(log->set[0]), Text(DisplayMode{1280, 768, 32, 85}));
    EXPECT_TRUE(adapter->IsDisplayModeChanged());

    EXPECT_TRUE(adapter->SetFullScreenMode(false));
    // Two switches back give one restore: the adapter restores only while it holds a change.
    EXPECT_TRUE(adapter->SetFullScreenMode(false));
    EXPECT_EQ(log->restores, 1);
    EXPECT_FALSE(adapter->IsDisplayModeChanged());
}

// With the display's test failing, neither the test nor a direct ApplyDisplayMode reaches a set
// call.
TEST(AdapterTest, AModeTheDisplayRefusesIsNeverSwitchedTo) {
    auto log = std::make_shared<FakeDisplayLog>();
    log->modes = {{1280, 768, 32, 60}};
    log->testSucceeds = false;
    Renderer::AdapterHandle adapter(std::make_unique<FakeDisplay>(log));
    adapter->SetRequestedMode({1280, 768, 32, 60});
    EXPECT_FALSE(adapter->TestRequestedMode());
    EXPECT_FALSE(adapter->ApplyDisplayMode({1280, 768, 32, 60}));
    EXPECT_FALSE(adapter->SetFullScreenMode(true));
    EXPECT_TRUE(log->set.empty());

    // A switch the display reports as failed leaves nothing changed.
    log->testSucceeds = true;
    // The test now passes but the set reports failure, so the adapter does not count the display
    // as changed.
    log->setSucceeds = false;
    EXPECT_FALSE(adapter->SetFullScreenMode(true));
    EXPECT_FALSE(adapter->IsDisplayModeChanged());
}

// An empty list is not kept: the next GetDisplayModes enumerates again and finds the new mode.
// Once the list has modes, further calls reuse it without enumerating.
TEST(AdapterTest, ADisplayThatListsNothingYetIsAskedAgain) {
    auto log = std::make_shared<FakeDisplayLog>();
    Renderer::AdapterHandle adapter(std::make_unique<FakeDisplay>(log));
    EXPECT_TRUE(adapter->GetDisplayModes().IsEmpty());
    log->modes = {{800, 600, 32, 60}};
    EXPECT_EQ(adapter->GetDisplayModes().GetModes().size(), 1u);
    const int enumerations = log->enumerations;
    adapter->GetDisplayModes();
    EXPECT_EQ(log->enumerations, enumerations);  // listed once it has modes
    EXPECT_EQ(adapter->GetDesktopMode(), log->desktop);
}

// GetAdapter gives an empty handle when no adapter exists. The first handle creates the adapter,
// and later handles share it while it lives. It is destroyed with the last handle, so each test's
// handle, dropped at its end, lets the next test install its own FakeDisplay.
TEST(AdapterTest, HandlesShareOneAdapterThatGoesWithTheLast) {
    EXPECT_FALSE(Renderer::GetAdapter());
    auto first = std::make_unique<Renderer::AdapterHandle>(std::make_unique<FakeDisplay>(std::make_shared<FakeDisplayLog>()));
    Renderer::Adapter* adapter = first->Get();
    EXPECT_EQ(Renderer::GetAdapter().Get(), adapter);
    {
        // A second handle shares it; its back-end is not used.
        Renderer::AdapterHandle second(std::make_unique<FakeDisplay>(std::make_shared<FakeDisplayLog>()));
        EXPECT_EQ(second.Get(), adapter);
    }
    EXPECT_EQ(Renderer::GetAdapter().Get(), adapter);
    first.reset();
    EXPECT_FALSE(Renderer::GetAdapter());
}

}  // namespace
