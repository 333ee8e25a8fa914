// The intro: the two logos and the black fade on the real content, handed
// over to level 1 by the level flow; RETURN in each of the intro's states on
// a fixture intro without the level flow.
#include "ContentTestSupport.h"
#include "GameTestHarness.h"
#include "Game_IntroClass.h"
#include "Kivo_Sprite.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace {

std::string IntroState(Kivo::Level* level) {
    auto* intro = dynamic_cast<IntroClass*>(level);
    if (!intro || !intro->introSM) return "";
    const auto* state = intro->introSM->GetState(intro->introSM->GetCurrent());
    return state ? std::string(state->GetName().View()) : "";
}

}  // namespace

// Unattended: about 3 + 3 + 3 + 3 + 1.7 s, then level 1.
TEST(Intro, TimelineToLevel1) {
    ContentTest::ContentGame game(GameContent::GameContentTables(), 0);
    MyGame& myGame = game.Game();
    // The level flow from its start: its first update builds the intro once
    // more.
    myGame.LevelSM->ChangeState("INTRO");
    for (int i = 0; i < 5 && game.Factory().built.size() < 2; ++i) game.Step();
    ASSERT_EQ(game.Factory().built, (std::vector<std::uint32_t>{0, 0}));

    struct Stay {
        std::string state;
        int frames;
    };
    std::vector<Stay> stays;
    float makerPeak = 0.0f;
    int continueFrame = -1;
    for (int frame = 1; frame <= 1000 && myGame.GetCurrentLevelIndex() == 0; ++frame) {
        game.Step();
        const std::string state = IntroState(game.Level());
        if (state.empty()) break;
        if (stays.empty() || stays.back().state != state) stays.push_back({state, 0});
        ++stays.back().frames;
        if (const auto* logo = game.Find<Kivo::Sprite>("stennicklogo")) makerPeak = std::max(makerPeak, logo->GetOpacity());
        if (state == "CONTINUE" && continueFrame < 0) {
            continueFrame = frame;
            EXPECT_EQ(myGame.levelNumber, 1);
            const auto* black = game.Find<Kivo::Sprite>("blackLoading");
            EXPECT_TRUE(black->GetVisible());
            EXPECT_FLOAT_EQ(black->GetZOrder(), 1.0f);
            EXPECT_GE(black->GetOpacity(), 1.0f);
            EXPECT_FALSE(game.Find<Kivo::Sprite>("stennicklogo")->GetVisible());
        }
    }
    const std::vector<std::string> order = {"SHOWSTENNICK", "STENNICKFADEOUT", "SHOWKIVO", "KVFADEOUT",
                                            "FADEINLOADING", "CONTINUE"};
    ASSERT_GE(stays.size(), order.size());
    for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(stays[i].state, order[i]);
    const int expected[] = {180, 180, 180, 180, 100};
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(stays[i].frames, expected[i], 3) << order[i];
    // Unclamped: the logo faded in for the whole 3 s and out from there.
    EXPECT_NEAR(makerPeak, 1.8f, 0.03f);
    EXPECT_NEAR(continueFrame, 820, 8) << "about 13.7 s";
    // The level flow takes level 1 from there.
    EXPECT_EQ(myGame.GetCurrentLevelIndex(), 1u);
    EXPECT_EQ(myGame.levelNumber, 1);
}

// RETURN skips to the black fade from each state; without the level flow,
// CONTINUE stays where it is.
TEST(Intro, ReturnInEachState) {
    struct Row {
        const char* state;
        int framesIn;  // frames spent in `state` before RETURN
    };
    const Row rows[] = {{"SHOWSTENNICK", 60}, {"STENNICKFADEOUT", 30}, {"SHOWKIVO", 40}, {"KVFADEOUT", 20},
                        {"FADEINLOADING", 50}, {"CONTINUE", 5}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.state);
        Core::SmartPointer<GameTest::FixtureFactory> factory(ENGINE_NEW GameTest::FixtureFactory());
        factory->Set(0, [](Kivo::Level&, Kivo::Layer& layer) {
            for (const char* name : {"stennicklogo", "kvlogo", "blackLoading"}) {
                auto sprite = GameTest::Place<Kivo::Sprite>(name, 0.0f, 0.0f);
                sprite->SetVisible(false);
                sprite->SetZOrder(0.1f);
                layer.AddGameObject(sprite.Get());
            }
        });
        GameTest::GameTestHarness h(factory, 0);
        MyGame& game = h.Game();
        game.LevelSM = nullptr;
        int in = 0;
        for (int frame = 0; frame < 1200 && in < row.framesIn; ++frame) {
            h.Step();
            if (IntroState(h.Level()) == row.state) ++in;
        }
        ASSERT_EQ(in, row.framesIn);
        auto* maker = h.Find<Kivo::Sprite>("stennicklogo");
        auto* engine = h.Find<Kivo::Sprite>("kvlogo");
        auto* black = h.Find<Kivo::Sprite>("blackLoading");
        const float makerOpacity = maker->GetOpacity();
        const float engineOpacity = engine->GetOpacity();
        const bool makerShown = maker->GetVisible();
        const bool engineShown = engine->GetVisible();
        if (std::string(row.state) == "CONTINUE") {
            EXPECT_EQ(game.levelNumber, 1);
            game.levelNumber = 0;
        }

        h.Press(GameTest::kKeyReturn);
        h.Step();
        EXPECT_EQ(IntroState(h.Level()), row.state) << "the machine switches at its next update";
        h.Step();
        EXPECT_EQ(IntroState(h.Level()), "FADEINLOADING");
        EXPECT_TRUE(black->GetVisible());
        EXPECT_NEAR(black->GetOpacity(), 0.01f, 1e-6f) << "the black fade starts over";
        EXPECT_FLOAT_EQ(black->GetZOrder(), 1.0f);
        const std::string state = row.state;
        // The maker's logo is hidden only by leaving STENNICKFADEOUT; the
        // logos stop where they were otherwise.
        EXPECT_EQ(maker->GetVisible(), state == "STENNICKFADEOUT" ? false : makerShown);
        const float makerStep = state == "SHOWSTENNICK" ? 0.01f : state == "STENNICKFADEOUT" ? -0.01f : 0.0f;
        const float engineStep = state == "SHOWKIVO" ? 0.01f : state == "KVFADEOUT" ? -0.01f : 0.0f;
        EXPECT_NEAR(maker->GetOpacity(), makerOpacity + makerStep, 1e-5f);
        EXPECT_NEAR(engine->GetOpacity(), engineOpacity + engineStep, 1e-5f);
        EXPECT_EQ(engine->GetVisible(), engineShown);

        // Black fades in once more, and CONTINUE sets the level number again.
        int frames = 0;
        while (IntroState(h.Level()) != "CONTINUE" && frames < 200) {
            h.Step();
            ++frames;
        }
        EXPECT_NEAR(frames, 100, 2);
        EXPECT_EQ(game.levelNumber, 1);
    }
}

// A saved and reloaded intro resumes IntroSM in its state, with its time.
TEST(Intro, SaveAndLoadResumeTheLogoMachine) {
    ContentTest::ContentGame game(GameContent::GameContentTables(), 0);
    game.Game().LevelSM->ChangeState("INTRO");
    for (int i = 0; i < 5 && game.Factory().built.size() < 2; ++i) game.Step();
    for (int i = 0; i < 600 && IntroState(game.Level()) != "SHOWKIVO"; ++i) game.Step();
    game.Step(60);
    ASSERT_EQ(IntroState(game.Level()), "SHOWKIVO");
    const float savedTime = dynamic_cast<IntroClass*>(game.Level())->introSM->GetTimeInState();
    const float savedOpacity = game.Find<Kivo::Sprite>("kvlogo")->GetOpacity();
    game.Game().SaveGame("intro");
    game.Step();
    game.Step(150);
    ASSERT_EQ(IntroState(game.Level()), "KVFADEOUT");
    game.Game().LoadGame("intro");
    game.Step();
    auto* intro = dynamic_cast<IntroClass*>(game.Level());
    ASSERT_NE(intro, nullptr);
    ASSERT_TRUE(intro->introSM);
    EXPECT_EQ(IntroState(intro), "SHOWKIVO");
    // The save was taken in the frame after the request; one more frame since the load.
    EXPECT_NEAR(intro->introSM->GetTimeInState(), savedTime + 2.0f / 60.0f, 1.5f / 60.0f);
    EXPECT_NEAR(game.Find<Kivo::Sprite>("kvlogo")->GetOpacity(), savedOpacity + 0.02f, 0.015f);
    // And it goes on from there: about 2 s to the fade-out.
    int frames = 0;
    while (IntroState(intro) == "SHOWKIVO" && frames < 400) {
        game.Step();
        ++frames;
    }
    EXPECT_NEAR(frames, 180 - 62, 3);
}
