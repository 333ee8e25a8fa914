// The ladder in a running game: its climb zone measured from the picture's
// frame size for the six ladder pictures, upright and lying, the dependency
// on the picture, and the climb machine's hold on the player's climbing up.

#include "Game_LadderClass.h"
#include "Game_MyGame.h"
#include "Game_PlayerClass.h"
#include "PuzzleFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace PuzzleTest;

// Each ladder at (1000 k, 0), named ladder01.. in the order of kLadders; a
// last one, "ladder07", of a picture that is not there.
TEST(PuzzleLadderTest, TheClimbZoneComesFromThePicturesFrameSize) {
    GameTest::GameTestHarness h;
    WriteLadderPictures(h.Folder());
    EnterLevel(h, 8, [](Kivo::Layer& layer) {
        int k = 0;
        for (const LadderKind& kind : kLadders) {
            const std::string name = "ladder0" + std::to_string(k + 1);
            Add<LadderClass>(layer, name.c_str(), 1000.0f * static_cast<float>(k), 0.0f, {kind.actor, 0, {kPlayerZ}, 0},
                             Animations({{kind.picture, kind.picture, 1, 1, 1}}));
            ++k;
        }
        Add<LadderClass>(layer, "ladder07", -1000.0f, 0.0f, {}, Animations({{"LADDER", "NO_SUCH_LADDER", 1, 1, 1}}));
    });
    int k = 0;
    for (const LadderKind& kind : kLadders) {
        SCOPED_TRACE(kind.picture);
        const std::string name = "ladder0" + std::to_string(k + 1);
        LadderClass* ladder = h.Find<LadderClass>(name.c_str());
        ASSERT_NE(ladder, nullptr);
        EXPECT_EQ(ladder->GetFrameWidth(0), kind.width);
        EXPECT_EQ(ladder->GetFrameHeight(0), kind.height);
        const float lx = ladder->GetPositionX();
        const float ly = ladder->GetPositionY();
        const float w = static_cast<float>(kind.width / 2);
        const float hh = static_cast<float>(kind.height / 2);
        const struct {
            float angle;
            float px, py;
            bool contact;
            bool inside;
            bool aboveTop;
        } rows[] = {
            // Upright: lx - w - 3 <= px <= lx + w - 3, py > ly - h; the top
            // line is ly + h + 21.
            {0.0f, lx + w - 3.0f, ly, true, true, false},
            {0.0f, lx + w - 2.5f, ly, true, false, false},
            {0.0f, lx - w - 3.0f, ly, true, true, false},
            {0.0f, lx - w - 3.5f, ly, true, false, false},
            {0.0f, lx, ly - hh, true, false, false},
            {0.0f, lx, ly - hh + 0.5f, true, true, false},
            {0.0f, lx, ly + hh + 21.0f, true, true, false},
            {0.0f, lx, ly + hh + 21.5f, true, true, true},
            {0.0f, lx, ly, false, false, false},
            {180.0f, lx + w - 3.0f, ly, true, true, false},
            {180.0f, lx + w - 2.5f, ly, true, false, false},
            // Lying: lx - h <= px <= lx + h, py >= ly + w - 28; the top line
            // is ly + w + 21.
            {90.0f, lx + hh, ly + w, true, true, false},
            {90.0f, lx + hh + 0.5f, ly + w, true, false, false},
            {90.0f, lx - hh, ly + w, true, true, false},
            {90.0f, lx - hh - 0.5f, ly + w, true, false, false},
            {90.0f, lx, ly + w - 28.0f, true, true, false},
            {90.0f, lx, ly + w - 28.5f, true, false, false},
            {90.0f, lx, ly + w + 21.5f, true, true, true},
            {270.0f, lx, ly + w - 28.5f, true, false, false},
            {270.0f, lx - hh, ly + w + 21.5f, true, true, true},
        };
        for (const auto& row : rows) {
            SCOPED_TRACE(testing::Message() << "angle " << row.angle << " at (" << row.px - lx << ", "
                                            << row.py - ly << ")");
            ladder->SetRotationAngle(row.angle);
            const LadderClass::Zone zone = ladder->TestZone(row.px, row.py, row.contact);
            EXPECT_TRUE(zone.known);
            EXPECT_EQ(zone.inside, row.inside);
            EXPECT_EQ(zone.aboveTop, row.aboveTop);
        }
        // Any other angle has no zone.
        for (const float angle : {45.0f, 5.0f, 355.0f, 360.0f}) {
            ladder->SetRotationAngle(angle);
            EXPECT_FALSE(ladder->TestZone(lx, ly, true).known) << angle;
        }
        ladder->SetRotationAngle(0.0f);
        ++k;
    }
    // Without its picture a ladder is cut from the 256 x 256 test pattern:
    // its zone is that of a 256 x 256 ladder, wider than any real one.
    LadderClass* missing = h.Find<LadderClass>("ladder07");
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->GetFrameWidth(0), 256);
    EXPECT_TRUE(missing->TestZone(missing->GetPositionX() + 100.0f, missing->GetPositionY(), true).inside);
}

// A LADDER2 ladder (50 x 100) at the origin and the player, which updates
// before it here, so that what the ladder writes is what the frame leaves.
// The player is moved without a sweep; the ladder reads the contacts of the
// frame before.
TEST(PuzzleLadderTest, TheClimbMachineHoldsClimbingUpAtTheTop) {
    GameTest::GameTestHarness h;
    WriteLadderPictures(h.Folder());
    EnterLevel(h, 8, [](Kivo::Layer& layer) {
        Add<PlayerClass>(layer, "player", 0.0f, 300.0f, {kPlayerActor, kPlayerZ, {2}});
        Add<LadderClass>(layer, "ladder01", 0.0f, 0.0f, {102, 2, {kPlayerZ}, 0},
                         Animations({{"LADDER2", "LADDER2", 1, 1, 1}}));
    });
    MyGame& game = h.Game();
    PlayerClass* player = h.Find<PlayerClass>("player");
    LadderClass* ladder = h.Find<LadderClass>("ladder01");
    ASSERT_TRUE(player && ladder && ladder->climbStateSM);
    h.Step();
    EXPECT_FLOAT_EQ(ladder->GetZOrder(), 2.0f);

    constexpr int kNormal = 0;
    constexpr int kReachTop = 1;
    const struct {
        const char* what;
        float angle;
        float px, py;
        const char* device;  // after the frame
        int kind;
        bool touching;
        bool canClimbUp;  // after the frame (it is cleared before each)
        int state;
    } frames[] = {
        {"away", 0.0f, 0.0f, 300.0f, "other", 1, false, false, kNormal},
        {"onto the ladder", 0.0f, 0.0f, 0.0f, "other", 1, false, false, kNormal},
        {"on the ladder", 0.0f, 0.0f, 10.0f, "ladder01", 99, true, true, kNormal},
        {"climbing", 0.0f, 0.0f, 40.0f, "ladder01", 99, true, true, kNormal},
        // Above the top line (50 + 21) and still touching: REACHTOP clears it.
        {"at the top", 0.0f, 0.0f, 73.0f, "ladder01", 99, true, false, kReachTop},
        {"still at the top", 0.0f, 0.0f, 73.0f, "ladder01", 99, true, false, kReachTop},
        // Back below: NORMAL sets it again in its first frame.
        {"down again", 0.0f, 0.0f, 30.0f, "ladder01", 99, true, true, kNormal},
        // A ladder half-way through a turn neither gives nor withdraws.
        {"turned 45", 45.0f, 0.0f, 30.0f, "other", 1, true, true, kNormal},
        {"turned 45, player away", 45.0f, 0.0f, 300.0f, "other", 1, true, true, kNormal},
        {"upright, player away", 0.0f, 0.0f, 300.0f, "", 0, false, false, kNormal},
        // Leaving a ladder the player never touched changes nothing.
        {"still away", 0.0f, 0.0f, 300.0f, "other", 1, false, false, kNormal},
    };
    for (const auto& frame : frames) {
        SCOPED_TRACE(frame.what);
        ladder->SetRotationAngle(frame.angle);
        JumpTo(*player, frame.px, frame.py);
        player->SetDevice("other", 1);
        player->canClimbUp = false;
        h.Step();
        EXPECT_EQ(player->deviceName.ToStdString(), frame.device);
        EXPECT_EQ(player->deviceKind, frame.kind);
        EXPECT_EQ(ladder->touchingPlayer, frame.touching);
        EXPECT_EQ(player->canClimbUp, frame.canClimbUp);
        EXPECT_EQ(ladder->climbStateSM->GetCurrent(), frame.state);
    }

    // Restart frames put a turned ladder back.
    ladder->SetRotationAngle(90.0f);
    JumpTo(*ladder, 20.0f, 20.0f);
    game.restartState = 1;
    h.Step();
    game.restartState = 0;
    EXPECT_EQ(ladder->GetRotationAngle(), 0.0f);
    EXPECT_EQ(ladder->GetPositionX(), 0.0f);
    EXPECT_EQ(ladder->GetPositionY(), 0.0f);
}

}  // namespace
