// Level 1's title screen on the real level: the fade from black over the
// sleeping player, the three buttons and their keys, the options menu and the
// question before quitting, the rain, the lightning of the start, and the
// fall test.
#include "Level1Scenes.h"

#include "GLTestSupport.h"
#include "Game_CameraClass.h"
#include "Game_PlayerClass.h"
#include "Game_RainClass.h"
#include "Kivo_Random.h"
#include "Kivo_Sound.h"
#include "Kivo_Sprite.h"
#include "PAL_MessagePump.h"
#include "Renderer_IRenderer.h"
#include "SupportChecker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

namespace {

using Level1Scenes::Level1Game;

bool IsLit(Level1Game& g, const char* button) {
    const auto* sprite = g.Find<Kivo::Sprite>(button);
    return sprite && sprite->GetModulationColor().r == 1.0f;
}
bool IsDimmed(Level1Game& g, const char* button) {
    const auto* sprite = g.Find<Kivo::Sprite>(button);
    return sprite && sprite->GetModulationColor().r == 0.2f && sprite->GetModulationColor().a == 1.0f;
}
// Which of the three title buttons are lit: "s", "o", "e" in that order.
std::string LitButtons(Level1Game& g) {
    std::string lit;
    if (IsLit(g, "startButton")) lit += 's';
    if (IsLit(g, "optionButton")) lit += 'o';
    if (IsLit(g, "exitButton")) lit += 'e';
    return lit;
}

Kivo::Sound* Click(Level1Game& g) { return g.Find<Kivo::Sound>("menuSwitchSound"); }

}  // namespace

// From the level's first frame to quitting through the question: the title
// fades in while the player sleeps on the floor, the buttons follow the keys
// without wrapping, the options menu opens and closes, and the question
// resumes or quits.
TEST(Level1, TitleFadeNavigationOptionsAndQuit) {
    Level1Game g;
    MyGame& game = g.Game();
    ASSERT_NE(g.Level(), nullptr);
    // The level's first frame: OnStart dimmed the three buttons, STAR lit the
    // start button, made "whiteLoad" transparent and began the fade from
    // black.
    EXPECT_EQ(g.MenuState(), "STAR");
    EXPECT_EQ(LitButtons(g), "s");
    EXPECT_TRUE(IsDimmed(g, "optionButton") && IsDimmed(g, "exitButton"));
    EXPECT_LE(g.Find<Kivo::Sprite>("whiteLoad")->GetOpacity(), 0.0f);
    EXPECT_FLOAT_EQ(g.Find<Kivo::Sprite>("blackLoad")->GetOpacity(), 0.995f);
    EXPECT_EQ(g.Level()->flashCounter, 0);

    // The title fades in over the sleeping player, who rests on the floor.
    std::vector<SupportCheck::Rest> rests;
    int titleFrames = 0;
    rests = SupportCheck::RunAndCheckRest(
        [&] {
            g.Step();
            ++titleFrames;
            if (const PlayerClass* player = g.Find<PlayerClass>("player")) {
                EXPECT_TRUE(player->inputLocked);
                EXPECT_EQ(player->GetCurrentAnimationName().View(), "PLAYER_SLEEPING");
            }
        },
        {{"player", -27.0f}}, 240);
    EXPECT_EQ(SupportCheck::Failures(rests), "");
    EXPECT_EQ(g.MenuState(), "MENUBUTTON");
    EXPECT_FLOAT_EQ(g.Find<Kivo::Sprite>("blackLoad")->GetZOrder(), 1.0f);
    EXPECT_LE(g.Find<Kivo::Sprite>("blackLoad")->GetOpacity(), 0.0f);
    EXPECT_FALSE(game.inPlayableLevel);

    // Holding nothing keeps the start button lit.
    g.Step(30);
    EXPECT_EQ(g.MenuState(), "MENUBUTTON");
    EXPECT_EQ(LitButtons(g), "s");

    // While the option menu is open the title stands still and hears no key.
    game.menuOpen = true;
    g.Step(2);
    g.Press(GameTest::kKeyW);
    g.Step(2);
    g.Press(GameTest::kKeyReturn);
    g.Step(2);
    EXPECT_EQ(g.MenuState(), "MENUBUTTON");
    g.Press(GameTest::kKeyEscape);
    g.Step();
    EXPECT_LE(g.StepUntil([&] { return !game.menuOpen; }, 300), 300);
    g.Step();
    EXPECT_EQ(g.MenuState(), "MENUBUTTON");

    // The keys, in turn. `click`: "menuSwitchSound" was started from the
    // beginning in that frame (stopped before each row).
    struct Row {
        const char* from;
        std::vector<int> keys;
        const char* to;
        const char* lit;
        bool click;
    };
    using namespace GameTest;
    const std::vector<Row> rows = {
        {"MENUBUTTON", {kKeyW}, "OPTIONBUTTON", "o", true},
        {"OPTIONBUTTON", {kKeyW}, "OPTIONBUTTON", "o", false},  // no wrap
        {"OPTIONBUTTON", {kKeyUp}, "OPTIONBUTTON", "o", false},
        {"OPTIONBUTTON", {kKeyS}, "MENUBUTTON", "s", true},
        {"MENUBUTTON", {kKeyDown}, "EXITBUTTON", "e", true},
        {"EXITBUTTON", {kKeyS}, "EXITBUTTON", "e", false},  // no wrap
        {"EXITBUTTON", {kKeyDown}, "EXITBUTTON", "e", false},
        {"EXITBUTTON", {kKeyUp}, "MENUBUTTON", "s", true},
        {"MENUBUTTON", {kKeyUp, kKeyReturn}, "OPTIONBUTTON", "o", true},  // up is tested first
        {"OPTIONBUTTON", {kKeyDown}, "MENUBUTTON", "s", true},
        {"MENUBUTTON", {kKeyW, kKeyI}, "OPTIONBUTTON", "o", true},
        {"OPTIONBUTTON", {kKeyI}, "GOTOOPTION", "", true},  // restarted leaving and entering
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(i);
        ASSERT_EQ(g.MenuState(), row.from);
        ASSERT_NE(Click(g), nullptr);
        Click(g)->Stop();
        // Counted rather than asked whether it plays: under a slow checked
        // build the short click may be over by the end of the frame.
        const std::uint32_t starts = Click(g)->GetStarts();
        for (int key : row.keys) g.Press(key);
        g.Step();
        EXPECT_EQ(g.MenuState(), row.to);
        EXPECT_EQ(LitButtons(g), row.lit);
        EXPECT_EQ(Click(g)->GetStarts() != starts, row.click);
        // The key's release frame.
        g.Step();
        EXPECT_EQ(g.MenuState(), row.to);
    }

    // The options menu is MyGame's; the title waits for it, ignoring keys.
    EXPECT_TRUE(game.menuOpen);
    g.Step(40);
    g.Press(kKeyS);
    g.Step();
    EXPECT_EQ(g.MenuState(), "GOTOOPTION");
    g.Press(kKeyEscape);
    g.Step();
    EXPECT_LE(g.StepUntil([&] { return !game.menuOpen; }, 300), 300);
    g.Step();
    EXPECT_EQ(g.MenuState(), "OPTIONBUTTON");
    EXPECT_EQ(LitButtons(g), "o");

    // The question: resumed, then quitting.
    g.Press(kKeyS);
    g.Step(2);
    g.Press(kKeyS);
    g.Step(2);
    ASSERT_EQ(g.MenuState(), "EXITBUTTON");
    g.Press(kKeyReturn);
    g.Step();
    EXPECT_EQ(g.MenuState(), "Setup_Yousure");
    const auto* question = g.Find<Kivo::Sprite>("youSureMenu");
    ASSERT_NE(question, nullptr);
    EXPECT_TRUE(question->GetVisible());
    EXPECT_FLOAT_EQ(g.Find<Kivo::Sprite>("optionGear")->GetZOrder(), 0.4f);
    EXPECT_FLOAT_EQ(g.Find<Kivo::Sprite>("resumeButton")->GetZOrder(), 0.4f);
    EXPECT_FLOAT_EQ(g.Find<Kivo::Sprite>("menuButton")->GetZOrder(), 0.4f);
    const int fadeIn = g.StepUntil([&] { return g.MenuState() == "Resume"; }, 60);
    EXPECT_GE(fadeIn, 10);
    EXPECT_LE(fadeIn, 12);
    EXPECT_TRUE(g.Find<Kivo::Sprite>("resumeButton")->GetVisible());
    EXPECT_EQ(g.Find<Kivo::Sprite>("optionGear")->GetPosition(), Math::Point2D(-93.0f, -34.0f));
    g.Press(kKeyDown);
    g.Step(2);
    EXPECT_EQ(g.MenuState(), "Quit");
    EXPECT_EQ(g.Find<Kivo::Sprite>("optionGear")->GetPosition(), Math::Point2D(-93.0f, -68.0f));
    g.Press(kKeyUp);
    g.Step(2);
    EXPECT_EQ(g.MenuState(), "Resume");
    g.Press(kKeyReturn);
    g.Step();
    EXPECT_EQ(g.MenuState(), "Desetup_Yousure");
    // The gear fades with the panel; when the title has its exit button
    // back, nothing of the question shows.
    const auto* gear = g.Find<Kivo::Sprite>("optionGear");
    ASSERT_NE(gear, nullptr);
    float gearHalfWay = -1.0f, panelHalfWay = -1.0f;
    int fadeFrames = 0;
    const int fadeOut = g.StepUntil(
        [&] {
            if (++fadeFrames == 10) {
                gearHalfWay = gear->GetVisible() ? gear->GetOpacity() : -1.0f;
                panelHalfWay = question->GetOpacity();
            }
            return g.MenuState() == "EXITBUTTON";
        },
        120);
    EXPECT_GE(fadeOut, 29);
    EXPECT_LE(fadeOut, 32);
    EXPECT_EQ(LitButtons(g), "e");
    EXPECT_GT(gearHalfWay, 0.0f);
    EXPECT_LT(gearHalfWay, 1.0f);
    EXPECT_FLOAT_EQ(gearHalfWay, panelHalfWay);
    for (const char* name : {"youSureMenu", "optionGear", "greyOverlay", "resumeButton", "menuButton"}) {
        const auto* sprite = g.Find<Kivo::Sprite>(name);
        ASSERT_NE(sprite, nullptr) << name;
        EXPECT_TRUE(!sprite->GetVisible() || sprite->GetOpacity() <= 0.0f) << name;
    }

    PAL::PumpMessages();  // whatever start-up left queued
    g.Press(kKeyI);
    g.Step();
    g.StepUntil([&] { return g.MenuState() == "Resume"; }, 60);
    g.Press(kKeyS);
    g.Step(2);
    ASSERT_EQ(g.MenuState(), "Quit");
    EXPECT_TRUE(PAL::PumpMessages()) << "no quit message before the choice";
    g.Press(kKeyReturn);
    g.Step();
    EXPECT_EQ(g.MenuState(), "EXIT");
    EXPECT_FALSE(PAL::PumpMessages()) << "EXIT posts the quit message";
}

// Two drops a frame from above "camera0"; the flash of START in its first
// frame and 100 frames later; START's 2.9 s; the fall test at -200.
TEST(Level1, RainLightningAndFallTest) {
    Level1Game g;
    MyGame& game = g.Game();
    g.Step();

    const auto countDrops = [&] {
        int drops = 0;
        Kivo::Layer::ObjectList held;
        g.Level()->GetLayer(1u)->GetHeldObjects(held);
        std::vector<Kivo::GameObject*> seen;
        for (const auto& object : held)
            if (dynamic_cast<RainClass*>(object.Get()) &&
                std::find(seen.begin(), seen.end(), object.Get()) == seen.end()) {
                seen.push_back(object.Get());
                ++drops;
            }
        return drops;
    };
    {
        // Two drops a frame.
        const int before = countDrops();
        g.Step();
        EXPECT_EQ(countDrops(), before + 2);
        // Where SpawnRain puts them, with the draws fed.
        const auto* camera = g.Find<Kivo::Camera>("camera0");
        ASSERT_NE(camera, nullptr);
        const Math::Point2D at = camera->GetPosition();
        static constexpr int kDraws[] = {123, 4567};
        Kivo::ScopedRandomDraws draws(kDraws);
        g.Level()->SpawnRain();
        EXPECT_EQ(draws.GetDrawCount(), 2u);
        Kivo::Layer::ObjectList held;
        g.Level()->GetLayer(1u)->GetHeldObjects(held);
        std::vector<RainClass*> drops;
        for (const auto& object : held)
            if (auto* drop = dynamic_cast<RainClass*>(object.Get());
                drop && std::find(drops.begin(), drops.end(), drop) == drops.end())
                drops.push_back(drop);
        ASSERT_GE(drops.size(), 3u);
        EXPECT_EQ(drops.front(), g.Find<RainClass>("masterRain")) << "the model drop is found first";
        struct Expected {
            float x, angle, vx, vy;
        };
        const Expected expected[] = {{at.x + 123.0f, -30.0f, -40.0f, -50.0f}, {at.x + 567.0f, -25.0f, -35.0f, -45.0f}};
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(i);
            RainClass* drop = drops[drops.size() - 2 + i];
            EXPECT_FLOAT_EQ(drop->GetPositionX(), expected[i].x);
            EXPECT_FLOAT_EQ(drop->GetPositionY(), at.y + 1000.0f);
            EXPECT_FLOAT_EQ(drop->GetRotationAngle(), expected[i].angle);
            EXPECT_FLOAT_EQ(drop->GetLifeTime(), 10.0f);
            Math::Vector2D velocity;
            ASSERT_TRUE(drop->GetVelocity(velocity));
            EXPECT_FLOAT_EQ(velocity.x, expected[i].vx);
            EXPECT_FLOAT_EQ(velocity.y, expected[i].vy);
            EXPECT_EQ(drop->GetName().View(), "masterRain");
        }
    }

    // The fall test: exactly -200 asks for nothing; below it one request.
    PlayerClass* player = g.Find<PlayerClass>("player");
    ASSERT_NE(player, nullptr);
    const Math::Point2D rest = player->GetPosition();
    ASSERT_EQ(game.restartState, 0);
    player->SetPosition(rest.x, -200.0f);
    g.Step();
    EXPECT_EQ(game.restartState, 0);
    EXPECT_FALSE(game.restartBusy);
    player->SetPosition(rest.x, -200.5f);
    g.Step();
    EXPECT_EQ(game.restartState, 2);
    EXPECT_TRUE(game.restartBusy);
    // The restart runs its course and brings the player back.
    g.StepUntil([&] { return !game.restartBusy; }, 600);
    EXPECT_FALSE(game.restartBusy);

    // START: the sounds, the flash in its first frame and 100 frames later.
    g.StepUntil([&] { return g.MenuState() == "MENUBUTTON"; }, 600);
    ASSERT_EQ(g.MenuState(), "MENUBUTTON");
    g.Press(GameTest::kKeyReturn);
    g.Step();
    ASSERT_EQ(g.MenuState(), "START");
    EXPECT_TRUE(g.Find<Kivo::Sound>("shockBGM")->IsPlaying());
    EXPECT_TRUE(g.Find<Kivo::Sound>("thunderSound")->IsPlaying());
    const auto* flash = g.Find<Kivo::Sprite>("whiteScreen");
    ASSERT_NE(flash, nullptr);
    std::vector<int> flashes;
    int startFrames = 1;
    for (int frame = 0; g.MenuState() == "START"; ++frame) {
        EXPECT_TRUE(flash->GetVisible());
        if (flash->GetOpacity() == 1.0f) flashes.push_back(frame);
        g.Step();
        if (g.MenuState() == "START") ++startFrames;
        ASSERT_LT(frame, 400);
    }
    EXPECT_EQ(flashes, (std::vector<int>{0, 100}));
    EXPECT_NEAR(startFrames, 174, 2) << "START lasts 2.9 s";
    EXPECT_EQ(g.MenuState(), "Chapter_Splash");
    EXPECT_LT(g.Find<Kivo::Sprite>("startButton")->GetOpacity(), 0.0f);
}

// What the window shows: level 1's first drawn frame is black in the middle
// (the covers are up); once STAR's fade is over the title shows, neither
// black nor one colour.
TEST(Level1, WindowCoveredThenTitleShows) {
    Level1Game g;
    Renderer::IRenderer* renderer = g.Game().GetRenderer().Get();
    ASSERT_NE(renderer, nullptr);
    const Renderer::DisplaySettings display = renderer->GetDisplaySettings();
    const int w = display.width, h = display.height;
    ASSERT_GT(w, 0);
    ASSERT_GT(h, 0);
    // The constructor's last frame built level 1 and drew its first frame.
    ASSERT_EQ(g.MenuState(), "STAR");
    std::vector<std::uint8_t> frame = renderer->ReadPixels();
    ASSERT_EQ(frame.size(), static_cast<std::size_t>(w) * h * 3);
    EXPECT_TRUE(RendererTest::Near(RendererTest::PixelAt(frame, w, w / 2, h / 2), {0, 0, 0}, 3));

    g.WaitForTitle();
    ASSERT_EQ(g.MenuState(), "MENUBUTTON");
    frame = renderer->ReadPixels();
    std::set<std::array<int, 3>> colours;
    int bright = 0;
    for (int y = 0; y < h; y += 4)
        for (int x = 0; x < w; x += 4) {
            const RendererTest::Rgb pixel = RendererTest::PixelAt(frame, w, x, y);
            colours.insert(pixel);
            bright += pixel[0] + pixel[1] + pixel[2] > 60;
        }
    EXPECT_GT(colours.size(), 10u) << "not one colour";
    EXPECT_GT(bright, w * h / 16 / 10) << "not black";
}

// A saved and reloaded level 1 resumes menuSM in its state; the flash
// counter starts again from 0.
TEST(Level1, SaveAndLoadResumeTheMenuMachine) {
    Level1Game g(Level1Scenes::Drawing::kOff);
    g.WaitForTitle();
    g.Press(GameTest::kKeyReturn);
    g.Step(50);
    ASSERT_EQ(g.MenuState(), "START");
    EXPECT_EQ(g.Level()->flashCounter, 50);
    const float savedTime = g.Level()->menuSM->GetTimeInState();
    g.Game().SaveGame("level1");
    g.Step(150);
    ASSERT_EQ(g.MenuState(), "Chapter_Splash");
    g.Game().LoadGame("level1");
    g.Step();
    ASSERT_NE(g.Level(), nullptr);
    EXPECT_EQ(g.MenuState(), "START");
    EXPECT_NEAR(g.Level()->menuSM->GetTimeInState(), savedTime + 2.0f / 60.0f, 1.5f / 60.0f);
    EXPECT_EQ(g.Level()->flashCounter, 1) << "not saved: the load's first frame flashes again";
    EXPECT_FLOAT_EQ(g.Find<Kivo::Sprite>("whiteScreen")->GetOpacity(), 1.0f);
    const int rest = g.StepUntil([&] { return g.MenuState() != "START"; }, 300);
    EXPECT_NEAR(rest, 174 - 52, 3);
    EXPECT_EQ(g.MenuState(), "Chapter_Splash");
}
