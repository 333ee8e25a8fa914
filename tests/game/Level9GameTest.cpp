// Level 9's script on fixture levels built in code: the backgrounds that
// change as the player passes its thresholds, RETURN's skip, the stop and
// the sleep at the end with the one raise of the chapter number, the fall
// test, and the credits (the fade chain on fake texts, the order of the
// groups by the player's x, the hold on the last name of the thanks).
//
// The player of the fixture has no body: a test puts it where a row needs it
// before each frame.
#include "GameTestHarness.h"
#include "Game_Level9Class.h"
#include "Game_PlayerClass.h"
#include "Kivo_Sprite.h"
#include "Kivo_SpriteAnimation.h"
#include "Kivo_Text.h"
#include "TestImages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using GameTest::GameTestHarness;

constexpr float kStep = 0.004f;  // the level's fadeStep
constexpr float kStartX = -142.0f;
constexpr int kSleepFrames = 3;  // of 0.5 s: the fixture's sleep lasts 90 frames

const char* const kBackgrounds[] = {"cheese", "desert", "volcano", "ice", "vines", "forest1", "forest2", "ocean"};

// An animation named `name` of `frames` frames of `seconds` each, cut from a
// small picture of the executable's folder.
Core::SmartPointer<Kivo::SpriteAnimation> Strip(const char* name, int frames, float seconds) {
    const std::filesystem::path dir =
        std::filesystem::path(Kivo::Game::GetDirectory().ToStdString()) / "Resources" / "Animations";
    std::filesystem::create_directories(dir);
    if (!std::filesystem::exists(dir / "strip.png"))
        TestSupport::WriteImage((dir / "strip.png").string(), 4, 1, std::vector<std::uint8_t>(16, 200));
    Core::SmartPointer<Kivo::SpriteAnimation> strip(
        ENGINE_NEW Kivo::SpriteAnimation(Kivo::Game::GetDirectory() + "\\Resources\\Animations\\strip.png", frames,
                                         1, std::vector<float>(static_cast<std::size_t>(frames), seconds)));
    strip->SetName(name);
    return strip;
}

struct Content {
    bool player = true;
    bool texts = true;
    std::vector<std::string> leaveOut;  // texts not made
};

// Level 9 with the player (walking and sleeping animations), the eight
// backgrounds as the content makes them, and the credits texts.
void Build(Kivo::Layer& layer, const Content& content) {
    if (content.player) {
        auto player = GameTest::Place<PlayerClass>(
            "player", kStartX, 0.0f,
            Kivo::Sprite::AnimationList{Strip("PLAYER_WALKING", 4, 0.2f), Strip("PLAYER_IDLE", 2, 0.4f),
                                        Strip("PLAYER_SLEEP", kSleepFrames, 0.5f)});
        layer.AddGameObject(player.Get());
    }
    for (const char* name : kBackgrounds) {
        auto sprite = GameTest::Place<Kivo::Sprite>(name, 0.0f, 0.0f, Kivo::Sprite::AnimationList{});
        sprite->SetOpacity(std::string(name) == "cheese" ? 1.0f : 0.0f);
        layer.AddGameObject(sprite.Get());
    }
    // The cover the restart fades.
    auto black = GameTest::Place<Kivo::Sprite>("blackLoad", 0.0f, 0.0f, Kivo::Sprite::AnimationList{});
    black->SetOpacity(0.0f);
    layer.AddGameObject(black.Get());
    if (!content.texts) return;
    std::vector<std::string> names = {"stennick0", "stennick1", "instructor0", "instructor1", "instructor2",
                                      "devTeam0",  "devTeam1",  "devTeam11",   "devTeam2",    "devTeam21",
                                      "devTeam3",  "devTeam31", "thank"};
    for (int i = 1; i <= 30; ++i) names.push_back("sThanks" + std::to_string(i));
    for (const std::string& name : names) {
        if (std::find(content.leaveOut.begin(), content.leaveOut.end(), name) != content.leaveOut.end()) continue;
        auto text = GameTest::Place<Kivo::Text>(name.c_str(), 0.0f, 0.0f);
        text->SetOpacity(0.0f);
        layer.AddGameObject(text.Get());
    }
    auto skip = GameTest::Place<Kivo::Text>("skipText", 0.0f, 0.0f);
    skip->SetVisible(false);
    layer.AddGameObject(skip.Get());
    auto key = GameTest::Place<Kivo::Sprite>("enterkey", 0.0f, 0.0f, Kivo::Sprite::AnimationList{});
    key->SetVisible(false);
    layer.AddGameObject(key.Get());
}

// The harness on the intro, the level flow parked, and level 9 ready to be
// built (again) from `content`.
class Level9Fixture {
public:
    Level9Fixture() { h.Game().LevelSM->ChangeState("Cheat"); }

    // Builds level 9 afresh and steps the frame that builds it (the level's
    // first update comes with the next frame).
    Level9Class& Enter(Content content = {}) {
        h.Factory().Set(9, [content](Kivo::Level&, Kivo::Layer& layer) { Build(layer, content); });
        h.ReleaseAll();
        h.SwitchLevel(9);
        h.Game().levelNumber = 9;
        auto* level = dynamic_cast<Level9Class*>(h.Level());
        EXPECT_NE(level, nullptr);
        return *level;
    }
    // The player to (x, y), then one frame.
    void StepAt(float x, float y = 0.0f) {
        if (PlayerClass* player = Player()) player->SetPosition(Math::Point2D(x, y));
        h.Step();
    }

    PlayerClass* Player() { return h.Find<PlayerClass>("player"); }
    Kivo::Sprite* Sprite(const char* name) { return h.Find<Kivo::Sprite>(name); }
    Kivo::Text* Text(const std::string& name) { return h.Find<Kivo::Text>(name.c_str()); }
    static std::string State(const MachineRef<Level9Class>& machine) {
        return std::string(machine->GetState(machine->GetCurrent())->GetName().View());
    }

    GameTestHarness h;
};

float ParallaxX(float playerX, float anchor) { return anchor + (playerX - anchor) / 1.5f + 300.0f; }

}  // namespace

// The seven backgrounds one after another: no change at a threshold, a
// change just past it; the new background starts at opacity 0 at the
// player's x and moves at two thirds of its speed 300 to the right, the old
// one fades out from its own anchor ("cheese" without it); the forest pair
// stands 50 left and 1450 right of the formula, "forest2" one step ahead.
TEST(Level9Backgrounds, ThresholdsAndTheCrossFade) {
    Level9Fixture f;
    Level9Class& level = f.Enter();
    // The first update: "cheese" is current, opaque, placed without the
    // anchor (the player's x at that update).
    f.StepAt(kStartX);
    EXPECT_EQ(Level9Fixture::State(level.backgroundSM), "first");
    EXPECT_FLOAT_EQ(level.anchorX, kStartX);
    EXPECT_FLOAT_EQ(f.Sprite("cheese")->GetOpacity(), 1.0f);
    EXPECT_FLOAT_EQ(f.Sprite("cheese")->GetPositionX(), 300.0f);
    f.StepAt(450.0f);
    EXPECT_FLOAT_EQ(f.Sprite("cheese")->GetPositionX(), (450.0f - kStartX) / 1.5f + 300.0f);
    EXPECT_FLOAT_EQ(f.Sprite("cheese")->GetOpacity(), 1.0f);

    struct Row {
        float threshold;
        const char* before;
        const char* after;
        const char* incoming;
        const char* outgoing;
    };
    const Row rows[] = {
        {1000.0f, "first", "second", "ocean", "cheese"},  {2000.0f, "second", "third", "desert", "ocean"},
        {4000.0f, "third", "fourth", "volcano", "desert"}, {5500.0f, "fourth", "fifth", "ice", "volcano"},
        {7000.0f, "fifth", "sixth", "vines", "ice"},       {9000.0f, "sixth", "seventh", "forest1", "vines"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.after);
        const bool forest = std::string(row.incoming) == "forest1";
        const bool cheese = std::string(row.outgoing) == "cheese";
        // At the threshold: nothing changes.
        f.StepAt(row.threshold);
        EXPECT_EQ(Level9Fixture::State(level.backgroundSM), row.before);
        f.Sprite(row.outgoing)->SetOpacity(1.0f);
        // Just past it: the next background starts here and takes its first step.
        const float anchorBefore = level.anchorX;
        const float start = row.threshold + 0.25f;
        f.StepAt(start);
        EXPECT_EQ(Level9Fixture::State(level.backgroundSM), row.after);
        EXPECT_FLOAT_EQ(level.anchorX, start);
        EXPECT_FLOAT_EQ(level.previousAnchorX, anchorBefore);
        EXPECT_TRUE(f.Sprite(row.incoming)->GetVisible());
        EXPECT_FLOAT_EQ(f.Sprite(row.incoming)->GetOpacity(), kStep);
        if (forest) {
            EXPECT_FLOAT_EQ(f.Sprite("forest2")->GetOpacity(), 2.0f * kStep);
        }
        // 300 further on.
        const float x = start + 300.0f;
        f.StepAt(x);
        const float formula = ParallaxX(x, start);
        if (forest) {
            EXPECT_FLOAT_EQ(f.Sprite("forest1")->GetPositionX(), formula - 50.0f);
            EXPECT_FLOAT_EQ(f.Sprite("forest2")->GetPositionX(), formula + 1450.0f);
            EXPECT_FLOAT_EQ(f.Sprite("forest2")->GetOpacity(), f.Sprite("forest1")->GetOpacity() + kStep);
        } else {
            EXPECT_FLOAT_EQ(f.Sprite(row.incoming)->GetPositionX(), formula);
        }
        EXPECT_FLOAT_EQ(f.Sprite(row.incoming)->GetOpacity(), 2.0f * kStep);
        const float outgoingX = cheese ? (x - anchorBefore) / 1.5f + 300.0f : ParallaxX(x, anchorBefore);
        EXPECT_FLOAT_EQ(f.Sprite(row.outgoing)->GetPositionX(), outgoingX);
        EXPECT_FLOAT_EQ(f.Sprite(row.outgoing)->GetOpacity(), 1.0f - 2.0f * kStep);
    }

    // The outgoing background stops at its first opacity below 0 and is no
    // longer moved; the incoming one has no upper bound.
    Kivo::Sprite* vines = f.Sprite("vines");
    vines->SetOpacity(0.006f);
    f.Sprite("forest1")->SetOpacity(0.998f);
    f.StepAt(9600.0f);
    EXPECT_NEAR(vines->GetOpacity(), 0.002f, 1e-6f);
    f.StepAt(9650.0f);
    EXPECT_NEAR(vines->GetOpacity(), -0.002f, 1e-6f);
    const float stoppedAt = vines->GetPositionX();
    EXPECT_FLOAT_EQ(stoppedAt, ParallaxX(9650.0f, level.previousAnchorX));
    f.StepAt(9800.0f);
    EXPECT_NEAR(vines->GetOpacity(), -0.002f, 1e-6f);
    EXPECT_FLOAT_EQ(vines->GetPositionX(), stoppedAt);
    EXPECT_NEAR(f.Sprite("forest1")->GetOpacity(), 0.998f + 3.0f * kStep, 1e-5f);
    EXPECT_NEAR(f.Sprite("forest2")->GetOpacity(), 0.998f + 4.0f * kStep, 1e-5f);
    EXPECT_EQ(Level9Fixture::State(level.backgroundSM), "seventh");
}

// RETURN raises the chapter number once per press while the player's x is
// 10 000 or less; the walk locks the player's keys and shows it walking; at
// x 10 000 it stops, sleeps once through and the number is raised once; a
// fall below -500 asks for a restart; R does nothing here.
TEST(Level9Event, ReturnSkipStopSleepAndTheFallTest) {
    Level9Fixture f;
    MyGame& game = f.h.Game();
    struct ReturnRow {
        float x;
        int presses;  // each a frame down, then a frame up
        int holdFrames;
        int raises;
    };
    const ReturnRow rows[] = {
        {kStartX, 1, 0, 1},   {9999.5f, 1, 0, 1},  {10000.0f, 1, 0, 1}, {10000.5f, 1, 0, 0},
        {12000.0f, 2, 0, 0},  {500.0f, 2, 0, 2},   {500.0f, 0, 20, 1},
    };
    for (const ReturnRow& row : rows) {
        SCOPED_TRACE("x " + std::to_string(row.x) + " presses " + std::to_string(row.presses) + " held " +
                     std::to_string(row.holdFrames));
        f.Enter();
        f.StepAt(row.x);
        for (int i = 0; i < row.presses; ++i) {
            f.h.Press(GameTest::kKeyReturn);
            f.StepAt(row.x);
            f.StepAt(row.x);
        }
        if (row.holdFrames > 0) {
            f.h.Hold(GameTest::kKeyReturn);
            for (int i = 0; i < row.holdFrames; ++i) f.StepAt(row.x);
            f.h.Release(GameTest::kKeyReturn);
        }
        EXPECT_EQ(game.levelNumber, 9 + row.raises);
    }

    // The walk, then the stop.
    Level9Class& level = f.Enter();
    f.StepAt(5000.0f);
    PlayerClass* player = f.Player();
    EXPECT_TRUE(level.walkingIn);
    EXPECT_TRUE(player->inputLocked);
    EXPECT_EQ(player->GetCurrentAnimationName().View(), "PLAYER_WALKING");
    f.StepAt(9999.9f);
    EXPECT_EQ(Level9Fixture::State(level.eventSM), "Idle");
    f.StepAt(10000.0f);
    EXPECT_EQ(Level9Fixture::State(level.eventSM), "stopMoving");
    EXPECT_FALSE(level.walkingIn);
    EXPECT_TRUE(player->inputLocked);
    EXPECT_EQ(player->GetCurrentAnimationName().View(), "PLAYER_SLEEP");
    EXPECT_FALSE(player->GetLoop());
    EXPECT_TRUE(player->IsPlaying());
    int sleeping = 1;
    while (game.levelNumber == 9 && sleeping < 400) {
        f.StepAt(10000.0f);
        ++sleeping;
    }
    EXPECT_EQ(game.levelNumber, 10);
    EXPECT_NEAR(sleeping, kSleepFrames * 30, 2);
    EXPECT_EQ(Level9Fixture::State(level.eventSM), "exit_stage");
    EXPECT_EQ(player->GetCurrentAnimationName().View(), "PLAYER_SLEEP");
    for (int i = 0; i < 120; ++i) f.StepAt(10000.0f);
    EXPECT_EQ(game.levelNumber, 10);
    EXPECT_FALSE(level.walkingIn);

    // The fall test: below -500, not at it. R asks for nothing in this level.
    f.Enter();
    f.StepAt(0.0f, -500.0f);
    EXPECT_EQ(game.restartState, 0);
    f.h.Press(GameTest::kKeyR);
    f.StepAt(0.0f, 0.0f);
    EXPECT_EQ(game.restartState, 0);
    f.StepAt(0.0f, -500.5f);
    EXPECT_EQ(game.restartState, 2);
    for (int i = 0; i < 600 && game.restartState != 0; ++i) f.h.Step();

    // A fall restart puts the player back at its start; the level has no
    // restart of its own: its machines, anchors and walk keep their state.
    Level9Class& walking = f.Enter();
    for (int i = 0; i < 6; ++i) f.StepAt(2600.0f);
    const float anchor = walking.anchorX;
    const std::string backgrounds = Level9Fixture::State(walking.backgroundSM);
    const std::string credits = Level9Fixture::State(walking.creditsSM);
    ASSERT_EQ(backgrounds + " " + credits, "third devteam");
    f.StepAt(2600.0f, -600.0f);
    EXPECT_EQ(game.restartState, 2);
    int frames = 0;
    while (game.restartState != 0 && frames < 600) {
        f.h.Step();
        ++frames;
    }
    EXPECT_EQ(game.restartState, 0);
    EXPECT_FLOAT_EQ(f.Player()->GetPositionX(), kStartX);
    EXPECT_EQ(Level9Fixture::State(walking.backgroundSM), backgrounds);
    EXPECT_EQ(Level9Fixture::State(walking.creditsSM), credits);
    EXPECT_FLOAT_EQ(walking.anchorX, anchor);
    EXPECT_TRUE(walking.walkingIn);

    // Without a player the level only runs its machines.
    Level9Class& empty = f.Enter({.player = false, .texts = true, .leaveOut = {}});
    f.h.Press(GameTest::kKeyReturn);
    f.h.Step(3);
    EXPECT_EQ(game.levelNumber, 9);
    EXPECT_EQ(Level9Fixture::State(empty.backgroundSM), "first");
    EXPECT_EQ(Level9Fixture::State(empty.creditsSM), "idle");
    EXPECT_TRUE(empty.walkingIn);
}

// The fade chain on fake texts: the first text steps by k x 0.004, each next
// one once the text before it has reached 0.5 in this update; no clamping at
// 1 or 0; a text that does not exist is skipped and the next one follows the
// last that exists.
TEST(Credits, FadeChainOnFakeTexts) {
    Level9Fixture f;
    Level9Class& level = f.Enter();
    f.StepAt(kStartX);
    auto opacities = [&](std::initializer_list<const char*> names) {
        std::vector<float> values;
        for (const char* name : names) values.push_back(f.Text(name) ? f.Text(name)->GetOpacity() : -99.0f);
        return values;
    };
    auto set = [&](std::initializer_list<const char*> names, float value) {
        for (const char* name : names) f.Text(name)->SetOpacity(value);
    };
    const std::initializer_list<const char*> chain = {"sThanks1", "sThanks2", "sThanks3"};

    struct Row {
        int k;
        Level9Class::Fade direction;
        float from;
        int updates;
        std::vector<float> expected;
    };
    const Row rows[] = {
        // In: k = 2 (0.008): the second starts in update 63, the third once
        // the second has reached 0.5 (63 updates later).
        {2, Level9Class::Fade::kIn, 0.0f, 62, {0.496f, 0.0f, 0.0f}},
        {2, Level9Class::Fade::kIn, 0.0f, 63, {0.504f, 0.008f, 0.0f}},
        {2, Level9Class::Fade::kIn, 0.0f, 125, {1.0f, 0.504f, 0.008f}},
        // k = 4 (0.016): the second starts in update 32; k = 8 (0.032) in 16.
        {4, Level9Class::Fade::kIn, 0.0f, 31, {0.496f, 0.0f, 0.0f}},
        {4, Level9Class::Fade::kIn, 0.0f, 32, {0.512f, 0.016f, 0.0f}},
        {8, Level9Class::Fade::kIn, 0.0f, 15, {0.48f, 0.0f, 0.0f}},
        {8, Level9Class::Fade::kIn, 0.0f, 16, {0.512f, 0.032f, 0.0f}},
        // Out, the same the other way.
        {8, Level9Class::Fade::kOut, 1.0f, 15, {0.52f, 1.0f, 1.0f}},
        {8, Level9Class::Fade::kOut, 1.0f, 16, {0.488f, 0.968f, 1.0f}},
        {2, Level9Class::Fade::kOut, 1.0f, 63, {0.496f, 0.992f, 1.0f}},
        // No clamping: a text ends a step past 1 (or 0) and then stays.
        {8, Level9Class::Fade::kIn, 0.99f, 3, {1.022f, 1.022f, 1.022f}},
        {8, Level9Class::Fade::kOut, 0.01f, 3, {-0.022f, -0.022f, -0.022f}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("k " + std::to_string(row.k) + (row.direction == Level9Class::Fade::kIn ? " in " : " out ") +
                     std::to_string(row.updates) + " updates");
        set(chain, row.from);
        for (int i = 0; i < row.updates; ++i) level.FadeChain(chain, row.direction, row.k);
        const std::vector<float> got = opacities(chain);
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], row.expected[i], 1e-4f) << "text " << i;
    }
    // A text already below 0 is not faded out further; the next one goes.
    set(chain, 1.0f);
    f.Text("sThanks1")->SetOpacity(-0.01f);
    level.FadeChain(chain, Level9Class::Fade::kOut, 2);
    EXPECT_EQ(opacities(chain), (std::vector<float>{-0.01f, 1.0f - 0.008f, 1.0f}));

    // A missing text is skipped: the next one follows the one before it.
    Level9Class& gap = f.Enter({.leaveOut = {"sThanks2"}});
    f.StepAt(kStartX);
    for (const char* name : {"sThanks1", "sThanks3"}) f.Text(name)->SetOpacity(0.0f);
    for (int i = 0; i < 63; ++i) gap.FadeChain(chain, Level9Class::Fade::kIn, 2);
    EXPECT_EQ(f.Text("sThanks2"), nullptr);
    EXPECT_NEAR(f.Text("sThanks1")->GetOpacity(), 0.504f, 1e-4f);
    EXPECT_NEAR(f.Text("sThanks3")->GetOpacity(), 0.008f, 1e-4f);
    // A missing first text: the first that exists leads.
    for (int i = 0; i < 10; ++i) gap.FadeChain({"sThanks2", "sThanks3"}, Level9Class::Fade::kIn, 2);
    EXPECT_NEAR(f.Text("sThanks3")->GetOpacity(), 0.088f, 1e-4f);
}

// The credits by the player's walk: the skip hint from the start, then the
// groups at x 300, 800, 1700, 2500, 3750 and 5000 (the instructors' chain
// stepped twice in the frame that enters it); the thanks then by time, with
// the 5 s hold on "sThanks30" restarting when it drops below 1; the closing
// line last.
TEST(Credits, StateOrderByTheWalkAndTheHolds) {
    Level9Fixture f;
    Level9Class& level = f.Enter();
    auto state = [&] { return Level9Fixture::State(level.creditsSM); };
    f.StepAt(kStartX);
    EXPECT_EQ(state(), "idle");
    EXPECT_TRUE(f.Text("skipText")->GetVisible());
    EXPECT_TRUE(f.Sprite("enterkey")->GetVisible());
    // Both start at 1 and gain 0.01 while at 1 or less.
    EXPECT_FLOAT_EQ(f.Text("skipText")->GetOpacity(), 1.01f);
    EXPECT_FLOAT_EQ(f.Sprite("enterkey")->GetOpacity(), 1.01f);

    struct Row {
        float justBefore;
        float at;
        const char* before;
        const char* after;
        const char* firstText;  // the group's first text after the entering frame
        float firstOpacity;
    };
    const Row rows[] = {
        {299.9f, 300.0f, "idle", "president", "stennick0", 0.008f},
        {799.9f, 800.0f, "president", "instructors", "instructor0", 0.016f},  // enter and update: two steps
        {1699.9f, 1700.0f, "instructors", "clear", "stennick0", 0.0f},
        {2499.9f, 2500.0f, "clear", "devteam", "devTeam0", 0.008f},
        {3749.9f, 3750.0f, "devteam", "clear_again", "devTeam0", 0.0f},
        {4999.9f, 5000.0f, "clear_again", "thank_everyone", "sThanks1", 0.032f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.after);
        f.StepAt(row.justBefore);
        EXPECT_EQ(state(), row.before);
        const bool out = std::string(row.after).rfind("clear", 0) == 0;
        f.Text(row.firstText)->SetOpacity(out ? 0.008f : 0.0f);
        f.StepAt(row.at);
        EXPECT_EQ(state(), row.after);
        EXPECT_NEAR(f.Text(row.firstText)->GetOpacity(), row.firstOpacity, 1e-5f);
    }
    // The skip hint stays.
    EXPECT_TRUE(f.Text("skipText")->GetVisible());

    // The thanks come up by time: each name starts in the update in which
    // the one before it reaches 0.5 (16 updates after it started, counting
    // that one), and the last takes 32 updates to 1: 15 x 29 + 32 updates,
    // the entering one included.
    int frames = 1;
    while (f.Text("sThanks30")->GetOpacity() < 1.0f && frames < 1000) {
        f.StepAt(5000.0f);
        ++frames;
    }
    EXPECT_EQ(frames, 15 * 29 + 32);
    // The hold: 5 s with "sThanks30" at 1 or more; a drop below 1 starts it
    // again.
    f.h.Step(200);
    EXPECT_EQ(state(), "thank_everyone");
    f.Text("sThanks30")->SetOpacity(0.9f);
    int held = 0;
    while (state() == "thank_everyone" && held < 1000) {
        f.StepAt(5000.0f);
        ++held;
    }
    EXPECT_EQ(state(), "clear_everyone");
    // 0.9 climbs back past 1 in four updates (0.032 each), then 5 s.
    EXPECT_NEAR(held, 4 + 300, 2);
    // Out in the same order; when the last is gone, the closing line in,
    // held 5 s once opaque, then out for good.
    frames = 0;
    while (state() == "clear_everyone" && frames < 1000) {
        f.StepAt(5000.0f);
        ++frames;
    }
    EXPECT_EQ(state(), "and_you");
    EXPECT_LE(f.Text("sThanks30")->GetOpacity(), 0.0f);
    frames = 0;
    while (state() == "and_you" && frames < 1000) {
        f.StepAt(5000.0f);
        ++frames;
    }
    EXPECT_EQ(state(), "clear_you");
    EXPECT_NEAR(frames, 63 + 300, 3);  // 0.016 an update to 1, then the hold
    f.h.Step(120);
    EXPECT_EQ(state(), "clear_you");
    EXPECT_LT(f.Text("thank")->GetOpacity(), 0.0f);
}

// A fade cut short by the state after it (a player faster than the fades,
// as on a slow machine) ends at its target when its state ends. The
// fade-outs of the credits leave their whole group at 0 under the next group
// (the thanks too, when the last of them is gone); a cross-fade leaves the
// new background at least opaque (above 1 stays above) and the old one at 0.
TEST(Level9Fades, ACutShortFadeEndsAtItsTarget) {
    Level9Fixture f;
    Level9Class& level = f.Enter();
    auto credits = [&] { return Level9Fixture::State(level.creditsSM); };
    f.StepAt(kStartX);

    struct CreditsRow {
        float entersAt;  // the player's x that enters the fade-out
        const char* fadeOut;
        float endsAt;  // the x that ends it
        const char* next;
        std::vector<std::string> group;
    };
    const CreditsRow creditsRows[] = {
        {1700.0f, "clear", 2500.0f, "devteam",
         {"stennick0", "stennick1", "instructor0", "instructor1", "instructor2"}},
        {3750.0f, "clear_again", 5000.0f, "thank_everyone",
         {"devTeam0", "devTeam1", "devTeam11", "devTeam2", "devTeam21", "devTeam3", "devTeam31"}},
    };
    for (float x : {300.0f, 800.0f}) f.StepAt(x);
    for (const CreditsRow& row : creditsRows) {
        SCOPED_TRACE(row.fadeOut);
        f.StepAt(row.entersAt - 1.0f);
        f.StepAt(row.entersAt);
        ASSERT_EQ(credits(), row.fadeOut);
        // The chain under way, each text at its own opacity.
        float opacity = 0.1f;
        for (const std::string& name : row.group) f.Text(name)->SetOpacity(opacity += 0.15f);
        f.StepAt(row.endsAt);
        ASSERT_EQ(credits(), row.next);
        for (const std::string& name : row.group) EXPECT_EQ(f.Text(name)->GetOpacity(), 0.0f) << name;
    }
    // The thanks: all opaque and held 5 s, then out; the last one gone with
    // an earlier one still above 0 ends the fade-out and hides the group.
    for (int i = 1; i <= 30; ++i) f.Text("sThanks" + std::to_string(i))->SetOpacity(1.0f);
    for (int i = 0; i < 320 && credits() == "thank_everyone"; ++i) f.StepAt(5000.0f);
    ASSERT_EQ(credits(), "clear_everyone");
    f.Text("sThanks7")->SetOpacity(0.7f);
    f.Text("sThanks30")->SetOpacity(0.0f);
    f.StepAt(5000.0f);
    ASSERT_EQ(credits(), "and_you");
    for (int i = 1; i <= 30; ++i) EXPECT_LE(f.Text("sThanks" + std::to_string(i))->GetOpacity(), 0.0f) << i;

    // The backgrounds, on the level built afresh: each state entered just
    // past its threshold, its cross-fade part done when the next threshold is
    // passed. The new background then takes the first step of its own
    // fade-out in the same update.
    Level9Class& fresh = f.Enter();
    f.StepAt(kStartX);
    struct BackgroundRow {
        float entersAt;
        float endsAt;
        const char* incoming;
        const char* outgoing;
        float incomingOpacity;  // when the next threshold is passed
    };
    const BackgroundRow backgroundRows[] = {
        {1000.25f, 2000.25f, "ocean", "cheese", 0.6f},   {2000.5f, 4000.25f, "desert", "ocean", 0.3f},
        {4000.5f, 5500.25f, "volcano", "desert", 2.5f},  {5500.5f, 7000.25f, "ice", "volcano", 0.9f},
        {7000.5f, 9000.25f, "vines", "ice", 0.5f},
    };
    for (const BackgroundRow& row : backgroundRows) {
        SCOPED_TRACE(row.incoming);
        f.StepAt(row.entersAt);
        f.Sprite(row.incoming)->SetOpacity(row.incomingOpacity);
        f.Sprite(row.outgoing)->SetOpacity(0.4f);
        f.StepAt(row.endsAt);
        EXPECT_NEAR(f.Sprite(row.incoming)->GetOpacity(), std::max(row.incomingOpacity, 1.0f) - kStep, 1e-6f);
        EXPECT_EQ(f.Sprite(row.outgoing)->GetOpacity(), 0.0f);
    }
    EXPECT_EQ(Level9Fixture::State(fresh.backgroundSM), "seventh");
}

// A save holds the level's record and its three machines; a loaded level
// (which gets no OnStart) goes on from there: walking while EventSM has not
// stopped the player, fading by the same step.
TEST(Level9Save, MachinesAfterTheLevelRecordAndTheWalkGoesOn) {
    Level9Fixture f;
    Level9Class* level = &f.Enter();
    f.StepAt(kStartX);
    for (int i = 0; i < 5; ++i) f.StepAt(2600.0f);  // a group a frame: credits at "devteam"
    auto states = [&] {
        return Level9Fixture::State(level->backgroundSM) + " " + Level9Fixture::State(level->creditsSM) + " " +
               Level9Fixture::State(level->eventSM);
    };
    ASSERT_EQ(states(), "third devteam Idle");
    f.h.Game().SaveGame("walking");
    f.h.Step();
    f.StepAt(10000.0f);  // the next background, and the stop
    ASSERT_FALSE(level->walkingIn);
    f.h.Game().SaveGame("stopped");
    f.h.Step();
    const std::string stopped = states();

    struct Row {
        const char* save;
        std::string states;
        bool walking;
    };
    for (const Row& row : {Row{"walking", "third devteam Idle", true}, Row{"stopped", stopped, false}}) {
        SCOPED_TRACE(row.save);
        f.h.Game().LoadGame(row.save);
        f.h.Step();
        level = dynamic_cast<Level9Class*>(f.h.Level());
        ASSERT_NE(level, nullptr);
        EXPECT_EQ(states(), row.states);
        EXPECT_EQ(level->walkingIn, row.walking);
        EXPECT_FLOAT_EQ(level->fadeStep, kStep);
        EXPECT_FLOAT_EQ(level->parallaxDivisor, 1.5f);
        EXPECT_FLOAT_EQ(level->parallaxOffset, 300.0f);
    }
    // The loaded walk: the credits go on fading by the level's step.
    f.h.Game().LoadGame("walking");
    f.h.Step();
    level = dynamic_cast<Level9Class*>(f.h.Level());
    ASSERT_NE(level, nullptr);
    const float before = f.Text("devTeam0")->GetOpacity();
    f.StepAt(2800.0f);
    EXPECT_NEAR(f.Text("devTeam0")->GetOpacity(), before + 2.0f * kStep, 1e-6f);
    EXPECT_TRUE(f.Player()->inputLocked);
}
