// The scripts of the story room and of levels 2 and 3 on small levels built
// in code: the real level classes, MyGame, and the objects the scripts look
// up, with the content's collision actors. The harness parks the level flow:
// the tests drive `levelNumber` and the player themselves.

#include "GameTestHarness.h"
#include "Game_DeviceClass.h"
#include "Game_ExitClass.h"
#include "Game_Level2Class.h"
#include "Game_PlayerClass.h"
#include "Game_StoryLevel.h"
#include "Kivo_Sound.h"
#include "Kivo_Sprite.h"
#include "Kivo_StateMachine.h"
#include "PlayerScenes.h"
#include "PuzzleFixtures.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

using GameTest::GameTestHarness;
using GameTest::kKeyI;
using PuzzleTest::Add;
using PuzzleTest::AnimationSpec;
using PuzzleTest::Animations;
using PuzzleTest::JumpTo;

constexpr std::uint32_t kStoryRoom = 10;
constexpr int kTriggerActor = 155;
constexpr int kShadowActor = 157;
constexpr int kGearActor = 153;
constexpr float kAway = -1500.0f;  // far from every object of the fixtures
constexpr float kMachineX = 0.0f, kDoorX = 600.0f;

const char* const kShadows[] = {"shadow1", "shadow2", "shadow3", "shadow4", "shadow5", "shadow6"};
const char* const kGears[] = {"gears1", "gears2", "gears3", "gears4", "gears5", "gears6"};

// A plain sprite of `animations` without a collision object.
Kivo::Sprite* AddPicture(Kivo::Layer& layer, const char* name, std::initializer_list<AnimationSpec> animations,
                         bool visible = true) {
    Kivo::Sprite* sprite = Add<Kivo::Sprite>(layer, name, 0.0f, 300.0f, {}, Animations(animations));
    sprite->Stop();
    sprite->SetVisible(visible);
    return sprite;
}

// The player, added last (the pairs are tested from the other side), away
// from everything, without a body: it stays where a test puts it. With it
// the black cover, transparent, that MyGame's restart fades.
void AddPlayer(Kivo::Layer& layer) {
    AddPicture(layer, "blackLoad", {{"BLACK", "BLACK"}}, false)->SetOpacity(0.0f);
    Add<PlayerClass>(layer, "player", kAway, 0.0f, {PuzzleTest::kPlayerActor, PuzzleTest::kPlayerZ, {0}});
}

// The story room as StoryLevel uses it: the story machine at x 0 and the
// door at x 600 (both colliding by bounding rectangle, as in the content),
// the page (8 frames, transparent), the room with its lit picture, the
// window, six shadows, six gears, the two sounds, the player. Shadows can be
// left out.
struct StoryRoomOptions {
    bool allShadows = true;
};

void BuildStoryRoom(GameTestHarness& h, Kivo::Layer& layer, const StoryRoomOptions& options = {}) {
    PlayerScenes::SetSceneGrid(layer);
    Add<Kivo::Sprite>(layer, "storyTrigger", kMachineX, 0.0f, {kTriggerActor, 0, {0, 1}, 0});
    Add<ExitClass>(layer, "exitStory", kDoorX, 0.0f, {PuzzleTest::kExitActor, 0, {1}, 0},
                   Animations({{"EXIT", "EXIT", 2, 1, 2}, {"EXITOPEN", "EXITOPEN", 3, 3, 7},
                               {"EXITCLOSE", "EXITCLOSE", 3, 3, 7}}));
    Kivo::Sprite* page = AddPicture(layer, "storySprite", {{"STORY", "STORY", 3, 3, 8}});
    page->SetOpacity(0.0f);
    AddPicture(layer, "room", {{"MYST_ROOM", "MYST_ROOM"}, {"MYST_ROOM_LITE", "MYST_ROOM_LITE"}});
    AddPicture(layer, "window", {{"WINDOW", "WINDOW"}});
    for (const char* name : kShadows)
        if (options.allShadows || std::string(name) != "shadow6")
            Add<Kivo::Sprite>(layer, name, 200.0f, 300.0f, {kShadowActor, 0, {0}}, Animations({{"shadow", "shadow", 2, 2, 4}}));
    for (const char* name : kGears) Add<Kivo::Sprite>(layer, name, -300.0f, 300.0f, {kGearActor, 0, {0}});
    PuzzleTest::AddSound(h, layer, "clinkClank")->Stop();
    PuzzleTest::AddSound(h, layer, "exitSound")->Stop();
    AddPlayer(layer);
}

// A harness whose story room is the fixture, started in the (empty) intro.
struct ChapterRig {
    explicit ChapterRig(StoryRoomOptions options = {}) : factory(ENGINE_NEW GameTest::FixtureFactory()) {
        factory->Set(kStoryRoom, [this, options](Kivo::Level&, Kivo::Layer& layer) { BuildStoryRoom(*h, layer, options); });
        h = std::make_unique<GameTestHarness>(factory, 0);
    }
    MyGame& Game() { return h->Game(); }
    Kivo::Sprite* Sprite(const char* name) { return h->Find<Kivo::Sprite>(name); }
    PlayerClass* Player() { return h->Find<PlayerClass>("player"); }
    // The player to (x, 0) before the next frame.
    void PutPlayer(float x) {
        if (PlayerClass* player = Player()) JumpTo(*player, x, 0.0f);
    }
    // The story room built again for chapter `chapter`.
    void EnterStoryRoom(int chapter) {
        Game().levelNumber = chapter;
        h->SwitchLevel(kStoryRoom);
    }
    int VisibleShadows() {
        int shown = 0;
        for (const char* name : kShadows)
            if (Kivo::Sprite* shadow = Sprite(name); shadow && shadow->GetVisible()) ++shown;
        return shown;
    }
    bool Playing(const char* name) {
        Kivo::Sound* sound = h->Find<Kivo::Sound>(name);
        return sound && sound->IsPlaying();
    }

    Core::SmartPointer<GameTest::FixtureFactory> factory;
    std::unique_ptr<GameTestHarness> h;
};

}  // namespace

// At the start of each visit: the shadows and the page's frame by chapter
// (any number a save may bring), the page rolled up, the clink only before
// the last level, and the exit and leaving flags cleared.
TEST(StoryRoom, ShadowsPageAndClinkByChapter) {
    ChapterRig rig;
    struct Row {
        int chapter;
        int shadows;
        int frame;  // a frame the strip lacks leaves the page on frame 0
        bool clink;
    };
    const Row rows[] = {{0, 0, 0, false}, {1, 0, 0, false},  {2, 0, 0, false},  {3, 1, 1, false},
                        {4, 2, 2, false}, {5, 3, 3, false},  {6, 4, 4, false},  {7, 5, 5, false},
                        {8, 6, 6, false}, {9, 6, 7, true},   {10, 6, 0, false}, {11, 0, 0, false},
                        {12, 0, 0, false}, {-1, 0, 0, false}, {INT_MIN, 0, 0, false}, {INT_MAX, 0, 0, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE("levelNumber " + std::to_string(row.chapter));
        rig.Game().storyExitReached = true;
        rig.Game().leavingLevel = true;
        rig.EnterStoryRoom(row.chapter);
        EXPECT_EQ(rig.VisibleShadows(), row.shadows);
        for (int i = 0; i < row.shadows; ++i) EXPECT_TRUE(rig.Sprite(kShadows[i])->GetVisible()) << kShadows[i];
        Kivo::Sprite* page = rig.Sprite("storySprite");
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->GetCurrentFrameIndex(), row.frame);
        EXPECT_EQ(page->GetScaleX(), StoryLevel::kPageStartScale);
        EXPECT_EQ(page->GetScaleY(), StoryLevel::kPageStartScale);
        EXPECT_EQ(page->GetOpacity(), 0.0f);
        EXPECT_EQ(rig.Playing("clinkClank"), row.clink);
        EXPECT_FALSE(rig.Game().storyExitReached);
        EXPECT_FALSE(rig.Game().leavingLevel);
    }
}

// With one shadow missing the others keep the visibility they were made
// with.
TEST(StoryRoom, ShadowsNeedAllSix) {
    ChapterRig rig({false});
    for (int chapter : {2, 6}) {
        rig.EnterStoryRoom(chapter);
        EXPECT_EQ(rig.VisibleShadows(), 5) << chapter;
    }
}

// One frame on the story machine unrolls the page: 40 frames in height,
// then 40 in width, then it stays; it shows at full opacity from the touch
// on. The gears turn a quarter degree a frame, 2 and 5 the other way.
TEST(StoryRoom, PageUnrollsAfterAOneFrameTouch) {
    ChapterRig rig;
    rig.EnterStoryRoom(4);
    Kivo::Sprite* page = rig.Sprite("storySprite");
    ASSERT_NE(page, nullptr);
    rig.h->Step(10);
    EXPECT_EQ(page->GetScaleY(), StoryLevel::kPageStartScale);
    EXPECT_EQ(page->GetOpacity(), 0.0f);
    EXPECT_FALSE(static_cast<StoryLevel*>(rig.h->Level())->storyShown);

    std::vector<float> gearsBefore;
    for (const char* name : kGears) gearsBefore.push_back(rig.Sprite(name)->GetRotationAngle());

    // The frame whose collision step records the touch, then away: the
    // next frame's script sees it.
    rig.PutPlayer(kMachineX);
    rig.h->Step();
    rig.PutPlayer(kAway);
    int heightFrames = 0, widthFrames = 0;
    float lastX = page->GetScaleX(), lastY = page->GetScaleY();
    for (int frame = 0; frame < 120; ++frame) {
        rig.h->Step();
        if (page->GetScaleY() != lastY) {
            ++heightFrames;
            EXPECT_EQ(widthFrames, 0) << "width before height, frame " << frame;
        }
        if (page->GetScaleX() != lastX) ++widthFrames;
        lastX = page->GetScaleX(), lastY = page->GetScaleY();
    }
    EXPECT_TRUE(static_cast<StoryLevel*>(rig.h->Level())->storyShown);
    EXPECT_EQ(heightFrames, 40);
    EXPECT_EQ(widthFrames, 40);
    EXPECT_GT(page->GetScaleX(), 1.0f);
    EXPECT_LT(page->GetScaleX(), 1.0f + StoryLevel::kPageGrowth);
    EXPECT_GT(page->GetScaleY(), 1.0f);
    EXPECT_TRUE(page->GetVisible());
    EXPECT_EQ(page->GetOpacity(), 1.0f);
    // The chapter's page, stopped.
    EXPECT_EQ(page->GetCurrentFrameIndex(), 2);

    const int turned = 1 + 120;  // frames since gearsBefore
    for (std::size_t i = 0; i < std::size(kGears); ++i) {
        const float turn = (i == 1 || i == 4) ? StoryLevel::kGearTurn : -StoryLevel::kGearTurn;
        EXPECT_NEAR(rig.Sprite(kGears[i])->GetRotationAngle() - gearsBefore[i], turn * turned, 0.01f) << kGears[i];
    }
}

// The door leaves the room only with the touch and I in one frame: I
// before the machine was ever touched still leaves; walking through without
// I, or I just before reaching the door, does nothing.
TEST(StoryRoom, DoorNeedsTouchAndIInOneFrame) {
    ChapterRig rig;
    struct Row {
        const char* name;
        std::vector<float> path;  // the player's x, one frame each
        std::vector<bool> keyI;   // I pressed in that frame
        bool leaves;
    };
    const Row rows[] = {
        {"I at the door, machine untouched", {kDoorX, kDoorX, kDoorX}, {false, true, false}, true},
        {"through the door without I", {kDoorX - 60, kDoorX, kDoorX + 60, kAway}, {false, false, false, false}, false},
        {"I just before the door", {kAway, kDoorX, kDoorX}, {true, false, false}, false},
        {"I at the machine, then the door", {kMachineX, kMachineX, kDoorX, kDoorX}, {false, true, false, false}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        rig.EnterStoryRoom(5);
        rig.h->Step(2);
        for (std::size_t i = 0; i < row.path.size(); ++i) {
            rig.PutPlayer(row.path[i]);
            if (row.keyI[i]) rig.h->Press(kKeyI);
            rig.h->Step();
        }
        rig.PutPlayer(kAway);
        rig.h->Step();
        EXPECT_EQ(rig.Game().storyExitReached, row.leaves);
        EXPECT_EQ(rig.Game().leavingLevel, row.leaves);
        EXPECT_EQ(rig.Playing("exitSound"), row.leaves);
    }
}

// Before the last level, I at the story machine lights the room; in any
// other chapter I there only keeps the page shown.
TEST(StoryRoom, LastChapterLightsTheRoomAtTheMachine) {
    ChapterRig rig;
    for (int chapter : {9, 5}) {
        SCOPED_TRACE(chapter);
        rig.EnterStoryRoom(chapter);
        rig.h->Step(2);
        rig.PutPlayer(kMachineX);
        rig.h->Step();
        rig.h->Press(kKeyI);
        rig.h->Step();
        const bool lit = chapter == 9;
        EXPECT_EQ(rig.Sprite("room")->GetCurrentAnimationName().ToStdString(), lit ? "MYST_ROOM_LITE" : "MYST_ROOM");
        EXPECT_EQ(rig.Sprite("window")->GetOpacity(), lit ? 0.0f : 1.0f);
        EXPECT_TRUE(rig.Sprite("storySprite")->GetVisible());
        EXPECT_EQ(rig.Sprite("storySprite")->GetOpacity(), 1.0f);
        EXPECT_FALSE(rig.Game().storyExitReached);
    }
}

namespace {

constexpr float kDeviceX = 0.0f;

// Level 2's hint: the device, the two hint sprites (transparent, hidden),
// the player away from the device.
void BuildLevel2(Kivo::Layer& layer) {
    PlayerScenes::SetSceneGrid(layer);
    Add<DeviceClass>(layer, "device01", kDeviceX, 0.0f, {PuzzleTest::kDeviceActor, 0, {1}, 0},
                     Animations({{"DEVICE", "DEVICE", 2, 2, 4}}));
    AddPicture(layer, "movementTutorial",
               {{"TUTORIAL_MOVEMENT", "TUTORIAL_MOVEMENT", 2, 2, 3}, {"TUTORIAL_JUMP", "TUTORIAL_JUMP", 2, 1, 2},
                {"TUTORIAL_ACTION", "TUTORIAL_ACTION", 2, 1, 2}},
               false)
        ->SetOpacity(0.0f);
    AddPicture(layer, "thoughtBubble", {{"THOUGHT_BUBBLE", "THOUGHT_BUBBLE", 2, 2, 3}}, false)->SetOpacity(0.0f);
    AddPlayer(layer);
}

std::string StateOf(const Level2Class& level) {
    const auto* state = level.eventSM->GetState(level.eventSM->GetCurrent());
    return state ? state->GetName().ToStdString() : "?";
}

}  // namespace

// I before the device does nothing; touching it starts the hint, which grows
// more opaque than 1 until I; then it fades out, hides, and stays hidden,
// also after a restart. The hints follow the player every frame.
TEST(Level2, ActionHintMachine) {
    Core::SmartPointer<GameTest::FixtureFactory> factory(ENGINE_NEW GameTest::FixtureFactory());
    factory->Set(2, [](Kivo::Level&, Kivo::Layer& layer) { BuildLevel2(layer); });
    GameTestHarness h(factory, 2);
    auto* level = dynamic_cast<Level2Class*>(h.Level());
    ASSERT_NE(level, nullptr);
    ASSERT_TRUE(level->eventSM);
    Kivo::Sprite* hint = h.Find<Kivo::Sprite>("movementTutorial");
    Kivo::Sprite* bubble = h.Find<Kivo::Sprite>("thoughtBubble");
    PlayerClass* player = h.Find<PlayerClass>("player");
    ASSERT_TRUE(hint && bubble && player);
    const auto put = [&](float x) { JumpTo(*player, x, 0.0f); };

    h.Step(3);
    h.Press(kKeyI);
    h.Step(3);
    EXPECT_EQ(StateOf(*level), "idle");
    EXPECT_FALSE(hint->GetVisible());
    EXPECT_FALSE(bubble->GetVisible());
    EXPECT_EQ(hint->GetOpacity(), 0.0f);
    // Hidden or not, the hints follow the player.
    EXPECT_EQ(hint->GetPositionX(), kAway + 10.0f);
    EXPECT_EQ(hint->GetPositionY(), 75.0f);
    EXPECT_EQ(bubble->GetPositionX(), kAway + 10.0f);
    EXPECT_EQ(bubble->GetPositionY(), 60.0f);

    // The touch (one frame is enough), then 40 frames at the device.
    put(kDeviceX);
    h.Step(41);
    EXPECT_EQ(StateOf(*level), "actiontrigger");
    EXPECT_TRUE(hint->GetVisible());
    EXPECT_TRUE(bubble->GetVisible());
    EXPECT_EQ(hint->GetCurrentAnimationName().ToStdString(), "TUTORIAL_ACTION");
    EXPECT_EQ(bubble->GetScaleX(), 0.85f);
    EXPECT_NEAR(hint->GetOpacity(), 2.0f, 0.06f);
    EXPECT_NEAR(bubble->GetOpacity(), hint->GetOpacity(), 1e-6f);
    EXPECT_EQ(bubble->GetPositionX(), kDeviceX + 10.0f);

    // I: the fade takes as long as the opacity gained.
    put(kAway);
    const float peak = hint->GetOpacity() + 0.05f;
    h.Press(kKeyI);
    h.Step();
    EXPECT_EQ(StateOf(*level), "fadeout");
    int fading = 1;
    while (hint->GetVisible() && fading < 200) {
        h.Step();
        ++fading;
    }
    EXPECT_FALSE(hint->GetVisible());
    EXPECT_FALSE(bubble->GetVisible());
    EXPECT_NEAR(fading, static_cast<int>(peak / 0.05f) + 1, 2);

    // For good: the device and I again, and a restart.
    put(kDeviceX);
    h.Step(5);
    h.Press(kKeyI);
    h.Step(5);
    EXPECT_FALSE(hint->GetVisible());
    h.Game().RequestRestart();
    for (int frame = 0; frame < 600 && h.Game().restartBusy; ++frame) h.Step();
    EXPECT_FALSE(h.Game().restartBusy);
    EXPECT_EQ(StateOf(*level), "fadeout");
    put(kDeviceX);
    h.Step(10);
    EXPECT_FALSE(hint->GetVisible());
    EXPECT_FALSE(bubble->GetVisible());
}

// The fall tests are strict: at the threshold nothing, just below it one
// restart request (MyGame takes the first and ignores the rest while the
// restart runs).
TEST(Level2And3, FallThresholdsAreStrict) {
    Core::SmartPointer<GameTest::FixtureFactory> factory(ENGINE_NEW GameTest::FixtureFactory());
    for (std::uint32_t index : {2u, 3u})
        factory->Set(index, [](Kivo::Level&, Kivo::Layer& layer) {
            PlayerScenes::SetSceneGrid(layer);
            AddPlayer(layer);
        });
    GameTestHarness h(factory, 2);
    struct Row {
        std::uint32_t level;
        float y;
        bool restarts;
    };
    const Row rows[] = {{2, -200.0f, false}, {2, -200.5f, true}, {2, 10.0f, false},
                        {3, -850.0f, false}, {3, -850.5f, true}, {3, -200.5f, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE("level " + std::to_string(row.level) + " y " + std::to_string(row.y));
        h.SwitchLevel(row.level);
        h.Step(2);
        // A restart from the row before has ended.
        ASSERT_FALSE(h.Game().restartBusy);
        PlayerClass* player = h.Find<PlayerClass>("player");
        ASSERT_NE(player, nullptr);
        JumpTo(*player, 0.0f, row.y);
        h.Step();
        EXPECT_EQ(h.Game().restartBusy, row.restarts);
        EXPECT_EQ(h.Game().restartState, row.restarts ? 2 : 0);
        for (int frame = 0; frame < 600 && h.Game().restartBusy; ++frame) h.Step();
    }
}

// A saved level 2 brings its hint machine back in the state it was saved in.
TEST(Level2, EventMachineComesBackFromASave) {
    Core::SmartPointer<GameTest::FixtureFactory> factory(ENGINE_NEW GameTest::FixtureFactory());
    factory->Set(2, [](Kivo::Level&, Kivo::Layer& layer) { BuildLevel2(layer); });
    GameTestHarness h(factory, 2);
    PlayerClass* player = h.Find<PlayerClass>("player");
    ASSERT_NE(player, nullptr);
    JumpTo(*player, kDeviceX, 0.0f);
    h.Step(3);
    ASSERT_EQ(StateOf(*dynamic_cast<Level2Class*>(h.Level())), "actiontrigger");
    // Away from the device: a machine started afresh would stay idle.
    JumpTo(*player, kAway, 0.0f);
    h.Step(2);
    h.Game().SaveGame("level2");
    h.Step();
    h.Press(kKeyI);
    h.Step(2);
    ASSERT_EQ(StateOf(*dynamic_cast<Level2Class*>(h.Level())), "fadeout");

    const int builds = h.Factory().builds;
    h.Game().LoadGame("level2");
    h.Step();
    EXPECT_EQ(h.Factory().builds, builds) << "served from the file";
    auto* level = dynamic_cast<Level2Class*>(h.Level());
    ASSERT_NE(level, nullptr);
    ASSERT_TRUE(level->eventSM);
    EXPECT_EQ(StateOf(*level), "actiontrigger");
    h.Step(3);
    EXPECT_EQ(StateOf(*level), "actiontrigger");
}
