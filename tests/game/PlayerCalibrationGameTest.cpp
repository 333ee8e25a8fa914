// The player's movement limits at fixed frame lengths, with the real player,
// the game's contact rules and the collision and physics engines: the jump
// apex and its frame on every kind of surface the levels give, the walking
// speed, the gaps and steps the levels are laid out around. Every run prints
// its numbers into the test log, so that a later change shows as a number.
//
// The full table runs only in builds without the sanitizers; those run one
// jump, one walk, one gap and one 51-unit step.

#include "PlayerScenes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace PlayerScenes;

constexpr float kFrame = 1.0f / 60.0f;
// Frames the player spends settling on its surface before anything else.
constexpr int kSettleFrames = 30;
// Frames of walking before a jump (full speed by then).
constexpr int kRunUpFrames = 30;

// One surface the player stands on, as one level gives it.
struct Surface {
    const char* what;
    std::uint32_t level;
    PlayerSettings player;
    // Null: static geometry; else the still surface's name.
    const char* name;
};

const PlayerSettings kThin{4.0f, false, {0}};
const PlayerSettings kThick{8.0f, true, {0}};
const PlayerSettings kFive{5.0f, false, {0}};

const Surface kSurfaces[] = {
    {"level1 static 0/0", 1, kThin, nullptr},
    {"level1 tile01 0.3/0", 1, kThin, "tile01"},
    {"level1 tile02 0/0", 1, kThin, "tile02"},
    {"level2 tile01 0.3/0.5", 2, kThin, "tile01"},
    {"level2 static 0.3/0.5", 2, kThin, nullptr},
    {"level3 tile01 0.01/0", 3, kThin, "tile01"},
    {"level4 tile01 0/0", 4, kThick, "tile01"},
    {"level5 tile01 0/0", 5, kThin, "tile01"},
    {"level5 box01 0/0.5", 5, kThin, "box01"},
    {"level5 energysource01 0/0.5", 5, kThin, "energysource01"},
    {"level6 tile01 0/0", 6, kThick, "tile01"},
    {"level7 tile02 0.01/0", 7, {5.0f, false, {0, 3}}, "tile02"},
    {"level8 tile01 0.01/0", 8, kFive, "tile01"},
    {"level9 tile01 0.01/0", 9, {5.0f, false, {0, 4}}, "tile01"},
    {"level9 static 0.3/0.5", 9, {5.0f, false, {0, 4}}, nullptr},
    {"storyroom static 0.3/0", 10, kThick, nullptr},
};
// Friction 0 (level 1's static geometry); friction 0.5 without bounce (level
// 5's box) for the walk, and with it (level 2's static geometry) for steps.
const Surface& kFrictionless = kSurfaces[0];
const Surface& kRoughWalk = kSurfaces[8];
const Surface& kRough = kSurfaces[4];

// The surface at height 0 under x in [left, right] (a still surface is one
// tile wide, centred at the middle).
void AddGround(Kivo::Layer& layer, const Surface& surface, float left, float right) {
    if (surface.name)
        AddStillSurface(layer, surface.name, 0.5f * (left + right), 0.0f);
    else
        AddFloor(layer, left, right, 0.0f);
}

struct Trace {
    std::vector<float> x, y, vy;
    std::vector<std::int32_t> state;
};

void Record(Trace& trace, PlayerClass& player) {
    Math::Vector2D v;
    player.GetVelocity(v);
    trace.x.push_back(player.GetPositionX());
    trace.y.push_back(player.GetPositionY());
    trace.vy.push_back(v.y);
    trace.state.push_back(player.platformSM ? player.platformSM->GetCurrent() : -1);
}

// The player dropped just above the ground at x, settled.
SmartPointer<PlayerClass> Settle(PlayerRig& rig, std::uint32_t level, const PlayerRig::Scene& ground,
                                 const PlayerSettings& settings, float x, int extraFrames, Trace* trace) {
    SmartPointer<PlayerClass> player;
    rig.Hold({});
    rig.Switch(level, [&](Kivo::Layer& layer) {
        ground(layer);
        player = AddPlayer(layer, x, kFeetBelowPosition + 0.5f, settings);
    });
    for (int i = 1; i < kSettleFrames + extraFrames; ++i) {
        rig.Step();
        if (trace) Record(*trace, *player);
    }
    return player;
}

struct Jump {
    float restY = 0, apex = 0;
    int apexFrame = 0, backFrame = 0;
    float restVy[4] = {};
};

// A jump from rest on the surface, W pressed after `parity` extra frames;
// frame 1 is the frame of the press.
Jump RunJump(PlayerRig& rig, const Surface& surface, int parity, float dt = kFrame) {
    Trace settle;
    SmartPointer<PlayerClass> player = Settle(
        rig, surface.level, [&](Kivo::Layer& layer) { AddGround(layer, surface, -400.0f, 400.0f); },
        surface.player, 0.0f, parity, &settle);
    Jump jump;
    for (int i = 0; i < 4; ++i) jump.restVy[i] = settle.vy[settle.vy.size() - 4 + i];
    jump.restY = player->GetPositionY();
    Trace trace;
    for (int frame = 1; frame <= 60; ++frame) {
        if (frame == 1)
            rig.StepWith(dt, {PlayerClass::kKeyW});
        else
            rig.StepWith(dt, {});
        Record(trace, *player);
    }
    jump.apex = *std::max_element(trace.y.begin(), trace.y.end()) - jump.restY;
    for (std::size_t i = 0; i < trace.y.size(); ++i)
        if (trace.y[i] - jump.restY >= jump.apex - 0.01f) {
            jump.apexFrame = static_cast<int>(i) + 1;
            break;
        }
    for (std::size_t i = static_cast<std::size_t>(jump.apexFrame); i < trace.y.size(); ++i)
        if (trace.y[i] - jump.restY <= 0.5f) {
            jump.backFrame = static_cast<int>(i) + 1;
            break;
        }
    return jump;
}

struct Walk {
    // Distance walked after k frames of D (k from 1), and the speed of frame k.
    std::vector<float> distance, speed;
    int frameTo90 = 0;
};

constexpr int kWalkFrames = 40;

Walk RunWalk(PlayerRig& rig, const Surface& surface) {
    SmartPointer<PlayerClass> player = Settle(
        rig, surface.level, [&](Kivo::Layer& layer) { AddGround(layer, surface, -250.0f, 250.0f); },
        surface.player, -220.0f, 0, nullptr);
    const float x0 = player->GetPositionX();
    float last = x0;
    Walk walk;
    rig.Hold({PlayerClass::kKeyD});
    for (int frame = 1; frame <= kWalkFrames; ++frame) {
        rig.Step();
        walk.distance.push_back(player->GetPositionX() - x0);
        walk.speed.push_back(player->GetPositionX() - last);
        last = player->GetPositionX();
    }
    rig.Hold({});
    const float top = walk.speed[29];
    for (std::size_t i = 0; i < walk.speed.size(); ++i)
        if (walk.speed[i] >= 0.9f * top) {
            walk.frameTo90 = static_cast<int>(i) + 1;
            break;
        }
    return walk;
}

// A run-up of kRunUpFrames with D towards x = 0 ending `takeOff` units
// before it (measured from the nose), a jump there with D still held, and
// `after` frames more. The ground is static floor on the surface's level.
Trace RunUpAndJump(PlayerRig& rig, const Surface& surface, const Walk& walk, float takeOff,
                   const PlayerRig::Scene& scene, int after) {
    const float x = -kNoseAhead - takeOff - walk.distance[kRunUpFrames - 1];
    SmartPointer<PlayerClass> player = Settle(rig, surface.level, scene, surface.player, x, 0, nullptr);
    Trace trace;
    for (int frame = 1; frame <= kRunUpFrames + after; ++frame) {
        if (frame == kRunUpFrames + 1)
            rig.Hold({PlayerClass::kKeyD, PlayerClass::kKeyW});
        else
            rig.Hold({PlayerClass::kKeyD});
        rig.Step();
        Record(trace, *player);
    }
    rig.Hold({});
    return trace;
}

constexpr float kGap = 100.0f;

// True when the player crossed the gap after x = 0 and never sank below the
// floor on the way.
bool RunGap(PlayerRig& rig, const Surface& surface, const Walk& walk, float takeOff, float restY) {
    const Trace trace = RunUpAndJump(
        rig, surface, walk, takeOff,
        [](Kivo::Layer& layer) {
            AddFloor(layer, -1000.0f, 0.0f, 0.0f);
            AddFloor(layer, kGap, 1000.0f, 0.0f);
        },
        60);
    const float lowest = *std::min_element(trace.y.begin(), trace.y.end());
    return lowest >= restY - 2.0f && trace.x.back() > kGap + 12.0f &&
           std::fabs(trace.y.back() - restY) < 2.0f && trace.state.back() == PlayerClass::kOnGround;
}

// True when the player ends standing on the step of `height` at x = 0.
bool RunStep(PlayerRig& rig, const Surface& surface, const Walk& walk, float takeOff, float height, float restY,
             bool* stoodOnTop) {
    const Trace trace = RunUpAndJump(
        rig, surface, walk, takeOff,
        [height](Kivo::Layer& layer) {
            AddFloor(layer, -1000.0f, 0.0f, 0.0f);
            AddRiser(layer, 0.0f, 0.0f, height);
            AddFloor(layer, 0.0f, 1000.0f, height);
        },
        70);
    bool stood = false;
    for (std::size_t i = 0; i < trace.y.size(); ++i)
        if (trace.y[i] >= height + restY - 3.0f && trace.state[i] == PlayerClass::kOnGround && trace.x[i] > 0.0f)
            stood = true;
    if (stoodOnTop) *stoodOnTop = stood;
    return stood && std::fabs(trace.y.back() - (height + restY)) < 3.0f &&
           trace.state.back() == PlayerClass::kOnGround;
}

#ifdef GAME_CALIBRATION_SAMPLE_ONLY
constexpr bool kFullTable = false;
#else
constexpr bool kFullTable = true;
#endif

// The sample rows of sanitizer builds.
const Surface& kSampleJump = kSurfaces[12];
constexpr float kSampleTakeOff = 10.0f;

TEST(PlayerCalibration, JumpFromRestOnEverySurface) {
    PlayerRig rig;
    std::printf("== jump from rest at 1/60 s: surface | parity | resting vy, last 4 frames | apex | apex frame | "
                "back frame\n");
    for (const Surface& surface : kSurfaces) {
        if (!kFullTable && &surface != &kSampleJump) continue;
        // The press in two consecutive frames: the resting contact of some
        // surfaces alternates from frame to frame.
        for (int parity = 0; parity < 2; ++parity) {
            SCOPED_TRACE(std::string(surface.what) + ", parity " + std::to_string(parity));
            const Jump jump = RunJump(rig, surface, parity);
            std::printf("%-28s | %d | %6.2f %6.2f %6.2f %6.2f | %6.2f | %2d | %2d\n", surface.what, parity,
                        jump.restVy[0], jump.restVy[1], jump.restVy[2], jump.restVy[3], jump.apex, jump.apexFrame,
                        jump.backFrame);
            EXPECT_NEAR(jump.apex, 56.7f, 0.5f);
            EXPECT_NEAR(jump.apexFrame, 16, 1);
            EXPECT_NEAR(jump.backFrame, 33, 1);
        }
    }
}

// The apex goes with the square of the frame length, so these rows show the
// step the engines really used.
TEST(PlayerCalibration, ApexFollowsTheFrameLength) {
    if (!kFullTable) GTEST_SKIP() << "full table only";
    PlayerRig rig;
    std::printf("== jump apex at other frame lengths on %s\n", kFrictionless.what);
    for (const auto& [perSecond, expected] : {std::pair<float, float>{62.0f, 53.07f}, {85.0f, 28.24f}}) {
        for (int parity = 0; parity < 2; ++parity) {
            const Jump jump = RunJump(rig, kFrictionless, parity, 1.0f / perSecond);
            std::printf("1/%g s | parity %d | apex %.2f\n", perSecond, parity, jump.apex);
            EXPECT_NEAR(jump.apex, expected, 0.3f) << "1/" << perSecond << " s, parity " << parity;
        }
    }
}

TEST(PlayerCalibration, WalkingSpeed) {
    PlayerRig rig;
    std::printf("== walk with D from rest: surface | speed of frames 1..8 | speed at frame 30 | frames to 90 %%\n");
    for (const Surface& surface : kSurfaces) {
        if (!kFullTable && &surface != &kFrictionless) continue;
        const Walk walk = RunWalk(rig, surface);
        std::printf("%-28s |", surface.what);
        for (int i = 0; i < 8; ++i) std::printf(" %5.2f", walk.speed[static_cast<std::size_t>(i)]);
        std::printf(" | %5.2f | %d\n", walk.speed[29], walk.frameTo90);
        if (&surface == &kFrictionless) {
            EXPECT_NEAR(walk.speed[29], 4.30f, 0.05f);
            EXPECT_LE(walk.frameTo90, 7);
        }
        if (&surface == &kRoughWalk) {
            EXPECT_NEAR(walk.speed[29], 3.70f, 0.05f);
        }
    }
}

TEST(PlayerCalibration, GapsAndSteps) {
    PlayerRig rig;
    const Walk frictionless = RunWalk(rig, kFrictionless);
    const float restY = RunJump(rig, kFrictionless, 0).restY;

    std::printf("== %g-unit gap on %s: take-off (nose to edge) | crossed\n", kGap, kFrictionless.what);
    for (int takeOff = 2; takeOff <= 30; takeOff += 2) {
        if (!kFullTable && takeOff != static_cast<int>(kSampleTakeOff)) continue;
        const bool crossed = RunGap(rig, kFrictionless, frictionless, static_cast<float>(takeOff), restY);
        std::printf("%3d | %s\n", takeOff, crossed ? "yes" : "NO");
        EXPECT_TRUE(crossed) << "take-off " << takeOff;
    }

    const std::vector<int> takeOffs = {2, 5, 10, 15, 20, 25, 30, 35, 40};
    std::printf("== steps on %s: height | take-off (nose to riser) | climbed | stood on it\n", kFrictionless.what);
    for (int height : {50, 51, 75}) {
        if (!kFullTable && height != 51) continue;
        for (int takeOff : takeOffs) {
            if (!kFullTable && takeOff != static_cast<int>(kSampleTakeOff)) continue;
            bool stood = false;
            const bool climbed = RunStep(rig, kFrictionless, frictionless, static_cast<float>(takeOff),
                                         static_cast<float>(height), restY, &stood);
            std::printf("%3d | %3d | %s | %s\n", height, takeOff, climbed ? "yes" : "no", stood ? "yes" : "no");
            if (height <= 51)
                EXPECT_TRUE(climbed) << "height " << height << ", take-off " << takeOff;
            else
                EXPECT_FALSE(stood) << "height " << height << ", take-off " << takeOff;
        }
    }
    if (!kFullTable) return;

    // For the report: the step heights climbed on both frictions.
    for (const Surface* surface : {&kFrictionless, &kRough}) {
        const Walk walk = surface == &kFrictionless ? frictionless : RunWalk(rig, *surface);
        const float rest = RunJump(rig, *surface, 0).restY;
        std::printf("== steps climbed on %s: take-off | heights 50..80 by 2 (+ climbed) | highest\n",
                    surface->what);
        for (int takeOff : takeOffs) {
            int highest = 0;
            std::string row;
            for (int height = 50; height <= 80; height += 2) {
                const bool climbed = RunStep(rig, *surface, walk, static_cast<float>(takeOff),
                                             static_cast<float>(height), rest, nullptr);
                row += climbed ? '+' : '.';
                if (climbed) highest = height;
            }
            std::printf("%2d | %s | %d\n", takeOff, row.c_str(), highest);
        }
    }
}

// Walking off an edge keeps the player in ONGROUND with its jump; a jump
// that was made leaves none until the feet touch something.
TEST(PlayerCalibration, OneJumpInTheAir) {
    PlayerRig rig;
    // Off the edge at x = 0 with D held; W once the player has sunk 10
    // units below the floor's resting height.
    SmartPointer<PlayerClass> player = Settle(
        rig, kFrictionless.level, [](Kivo::Layer& layer) { AddFloor(layer, -1000.0f, 0.0f, 0.0f); },
        kFrictionless.player, -60.0f, 0, nullptr);
    const float restY = player->GetPositionY();
    rig.Hold({PlayerClass::kKeyD});
    int frames = 0;
    while (player->GetPositionY() > restY - 10.0f && frames < 120) {
        rig.Step();
        ++frames;
        EXPECT_EQ(player->platformSM->GetCurrent(), PlayerClass::kOnGround) << "frame " << frames;
    }
    ASSERT_LT(frames, 120) << "the player never left the floor";
    Math::Vector2D falling;
    player->GetVelocity(falling);
    EXPECT_LT(falling.y, 0.0f);
    rig.Hold({PlayerClass::kKeyD, PlayerClass::kKeyW});
    rig.Step();
    EXPECT_TRUE(player->jumped);
    EXPECT_EQ(player->platformSM->GetCurrent(), PlayerClass::kJumping);
    // The jump from the fall starts from vertical rest, as one from the
    // ground: one frame of the push less gravity.
    Math::Vector2D rising;
    player->GetVelocity(rising);
    EXPECT_NEAR(rising.y, 400.0f / 15.0f, 0.05f);
    // No second jump in the air.
    const float before = player->GetPositionY();
    for (int frame = 0; frame < 6; ++frame) {
        rig.Hold({PlayerClass::kKeyD});
        rig.Step();
        rig.Hold({PlayerClass::kKeyD, PlayerClass::kKeyW});
        rig.Step();
        EXPECT_FALSE(player->jumped) << "frame " << frame;
        EXPECT_EQ(player->jumpCount, 1);
    }
    EXPECT_GT(player->GetPositionY(), before);

    // A jump from the floor: none more until the feet land, then one again.
    player = Settle(
        rig, kFrictionless.level, [](Kivo::Layer& layer) { AddFloor(layer, -1000.0f, 1000.0f, 0.0f); },
        kFrictionless.player, 0.0f, 0, nullptr);
    rig.Hold({PlayerClass::kKeyW});
    rig.Step();
    ASSERT_EQ(player->platformSM->GetCurrent(), PlayerClass::kJumping);
    int landed = 0;
    for (int frame = 2; frame <= 60 && !landed; ++frame) {
        rig.Hold(frame % 2 ? std::initializer_list<int>{PlayerClass::kKeyW} : std::initializer_list<int>{});
        rig.Step();
        if (player->platformSM->GetCurrent() == PlayerClass::kOnGround)
            landed = frame;
        else
            EXPECT_FALSE(player->jumped) << "frame " << frame;
    }
    EXPECT_NEAR(landed, 34, 1);
    rig.Hold({});
    rig.Step();
    rig.Hold({PlayerClass::kKeyW});
    rig.Step();
    EXPECT_TRUE(player->jumped);
}

}  // namespace
