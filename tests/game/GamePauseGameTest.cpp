// The pause behind the option menu: while the menu is open the world stands
// still (bodies, lifetimes, machines, level scripts, key readers) while the
// menu, the volume and the music go on; after it closes everything continues
// from where it stopped; a restart interrupted by the menu still completes.

#include "GameFlowFixture.h"

#include "Game_BulletAClass.h"
#include "Game_ClassFrame.h"
#include "Game_Level4Class.h"
#include "Game_Level5Class.h"
#include "Kivo_JukeBox.h"
#include "Kivo_StateMachineBuilder.h"
#include "Physics_Force.h"
#include "Physics_MassProperties.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace {

using GameFlowTest::FlowGame;
using GameFlowTest::StateOf;

// Every key a player, device mode or a level script reads.
const int kGameplayKeys[] = {GameTest::kKeyW,    GameTest::kKeyA,  GameTest::kKeyS,     GameTest::kKeyD,
                             GameTest::kKeyI,    GameTest::kKeyO,  GameTest::kKeyR,     GameTest::kKeyLeft,
                             GameTest::kKeyRight, GameTest::kKeyUp, GameTest::kKeyDown, GameTest::kKeyReturn};

// Counts the gameplay keys it sees go down, straight from the keyboard (as
// a careless script would).
int CountKeysDown() {
    int seen = 0;
    const auto& keyboard = MyGame::GetMyGame()->GetKeyboard();
    for (int key : kGameplayKeys) seen += keyboard->IsTriggered(key);
    return seen;
}

class KeyReader : public Kivo::GameObject {
public:
    void OnUpdate(float) override {
        ++updates;
        keysSeen += CountKeysDown();
    }
    int updates = 0;
    int keysSeen = 0;
};

// Level 4 with a script that reads keys.
class ScriptedLevel4 : public Level4Class {
public:
    void Update(float dt) override {
        Level4Class::Update(dt);
        ++updates;
        keysSeen += CountKeysDown();
    }
    int updates = 0;
    int keysSeen = 0;
};

// An object with a machine whose timer runs in its update.
class TimerObject : public Kivo::GameObject {
public:
    TimerObject() {
        static const Kivo::StateRow states[] = {{"WAIT", nullptr, nullptr, nullptr, 0.0f, nullptr},
                                                {"DONE", nullptr, nullptr, nullptr, 0.0f, nullptr}};
        static const Kivo::TransitionRow transitions[] = {{"WAIT", "DONE", "AlwaysTrue", 100.0f}};
        static const Kivo::MachineRows table[] = {{"TimerSM", "WAIT", states, transitions}};
        static const Kivo::StateConditionName<TimerObject> conditions[] = {{"AlwaysTrue", &TimerObject::AlwaysTrue}};
        static const Kivo::StateMachineNames<TimerObject> names{{}, conditions};
        machine = Kivo::BuildStateMachine(std::span<const Kivo::MachineRows>(table), "TimerSM", names, this).machine;
    }
    void OnUpdate(float dt) override { machine->UpdateWithOwner(dt); }
    bool AlwaysTrue(float) { return true; }
    float Held() const { return machine->GetState(0)->GetTransitions()[0].elapsed; }
    MachineRef<TimerObject> machine;
};

// Goes back to its start pose in the restart frames, and otherwise walks
// right one unit a frame.
class PoseKeeper : public Kivo::GameObject {
public:
    void OnStart() override { RememberStartPose(*this, startX, startY, startAngle); }
    void OnUpdate(float) override {
        if (IsRestartFrame())
            RestoreStartPose(*this, startX, startY, startAngle);
        else
            SetPositionX(GetPositionX() + 1.0f);
    }
    float startX = 0.0f, startY = 0.0f, startAngle = 0.0f;
};

struct Body {
    Math::Point2D position;
    Math::Vector2D velocity;
    bool operator==(const Body& other) const {
        return position.x == other.position.x && position.y == other.position.y &&
               velocity.x == other.velocity.x && velocity.y == other.velocity.y;
    }
};

Body BodyOf(const Kivo::GameObject& object) {
    Body body{object.GetPosition(), {}};
    object.GetVelocity(body.velocity);
    return body;
}

void Launch(Kivo::GameObject& object, const Math::Vector2D& velocity, bool gravity) {
    std::vector<Core::SmartPointer<Physics2D::Force>> forces;
    if (gravity) forces.emplace_back(ENGINE_NEW Physics2D::GravityForce(Math::Vector2D(0.0f, -1.0f), 400.0f));
    ASSERT_TRUE(object.AddPhysicalProperties(Physics2D::MassProperties(1.0f, 1.0f, Math::Point2D(0.0f, 0.0f)), forces));
    ASSERT_TRUE(object.SetVelocity(velocity));
}

// 120 frames behind the open menu, with every gameplay key pressed on the
// way: the player in mid-jump, a falling box, a bullet, an object's lifetime
// and a machine's timer keep their values exactly, no script or object
// update runs and no key reaches them, R restarts nothing and device mode is
// left alone; the menu fades in, its gear moves, the volume eases and the
// music fades in. Closed again, the jump goes on from where it stopped.
TEST(GamePause, WorldStandsStillBehindTheMenu) {
    FlowGame g;
    MyGame& game = g.Game();
    ScriptedLevel4* script = nullptr;
    g.H().Factory().SetLevel(4, [&] {
        Core::SmartPointer<ScriptedLevel4> level(ENGINE_NEW ScriptedLevel4());
        level->SetName("level4");
        Core::SmartPointer<Kivo::Layer> layer(ENGINE_NEW Kivo::Layer(0.0f));
        level->AddLayer(layer);
        g.AddContent(4, *layer);
        script = level.Get();
        return Core::SmartPointer<Kivo::Level>(level);
    });
    g.Content(4).extra = [](Kivo::Layer& layer) {
        Core::SmartPointer<Kivo::Sprite> box(GameTest::Place<Kivo::Sprite>("box01", 300.0f, 500.0f));
        Launch(*box, {0.0f, 0.0f}, true);
        layer.AddGameObject(box.Get());
        Core::SmartPointer<BulletAClass> bullet(GameTest::Place<BulletAClass>("bulletA", -400.0f, 0.0f));
        Launch(*bullet, {250.0f, 0.0f}, false);
        layer.AddGameObject(bullet.Get());
        Core::SmartPointer<Kivo::GameObject> spark(GameTest::Place<Kivo::GameObject>("spark", 0.0f, 0.0f));
        spark->SetLifeTime(30.0f);
        layer.AddGameObject(spark.Get());
        layer.AddGameObject(GameTest::Place<TimerObject>("timer", 0.0f, 0.0f).Get());
        layer.AddGameObject(GameTest::Place<KeyReader>("reader", 0.0f, 0.0f).Get());
    };
    g.Step(2);
    g.Cheat(4);
    ASSERT_NE(script, nullptr);
    PlayerClass* player = g.Player();
    Launch(*player, {0.0f, 300.0f}, true);
    // Music: a ten-second tone as the level's one track.
    const std::filesystem::path sounds = std::filesystem::path(Kivo::Game::GetDirectory().ToStdString()) / "Resources" / "Sounds";
    TestSupport::WriteBytes((sounds / "music.wav").string(),
                            TestSupport::SimpleWave(TestSupport::SquareWave16(80000, 1, 0.5f), 1, 8000));
    const std::vector<Core::String> tracks = {Kivo::Game::GetDirectory() + "\\Resources\\Sounds\\music.wav"};
    Core::SmartPointer<Kivo::JukeBox> music(ENGINE_NEW Kivo::JukeBox(tracks));
    g.H().Level()->SetJukeBox(music);
    g.Step(9);
    const float stride = player->GetPositionY();
    g.Step();

    auto* box = g.H().Find<Kivo::Sprite>("box01");
    auto* bullet = g.H().Find<BulletAClass>("bulletA");
    auto* spark = g.H().Find<Kivo::GameObject>("spark");
    auto* timer = g.H().Find<TimerObject>("timer");
    auto* reader = g.H().Find<KeyReader>("reader");
    ASSERT_TRUE(box && bullet && spark && timer && reader);
    const Body jump = BodyOf(*player), fall = BodyOf(*box), shot = BodyOf(*bullet);
    const float rise = jump.position.y - stride;  // the last frame's climb
    ASSERT_GT(jump.velocity.y, 0.0f) << "rising";
    ASSERT_LT(fall.velocity.y, 0.0f) << "falling";
    const float age = spark->GetAge();
    const float timeInState = timer->machine->GetTimeInState();
    const float held = timer->Held();
    ASSERT_GT(age, 0.1f);
    ASSERT_GT(held, 0.1f);
    const int scriptUpdates = script->updates, readerUpdates = reader->updates;

    // Device mode (set in the frame the menu opens, which the player's own
    // update no longer sees): its keys must not reach the tiles.
    player->SetDevice(Core::String("device01"), 1);
    player->usingDevice = true;
    player->selectedCell = 3;
    game.SetMasterVolume(0.0f);
    music->SetFadeTime(2.0f);
    ASSERT_TRUE(music->PlayMusic(0));
    g.Press(GameTest::kKeyEscape);
    g.Step();
    ASSERT_TRUE(game.IsPaused());

    // Keys while the menu fades in and sits on its volume line; S and W move
    // the gear, and I on the mute line mutes and unmutes.
    std::vector<float> menuOpacity, volume, musicVolume;
    bool gearMoved = false;
    const std::vector<int> keys = {GameTest::kKeyR, GameTest::kKeyO,    GameTest::kKeyA,     GameTest::kKeyD,
                                      GameTest::kKeyW, GameTest::kKeyLeft, GameTest::kKeyRight, GameTest::kKeyUp,
                                      GameTest::kKeyS, GameTest::kKeyI,    GameTest::kKeyI,     GameTest::kKeyW,
                                      GameTest::kKeyDown, GameTest::kKeyReturn, GameTest::kKeyUp, GameTest::kKeyR};
    for (int frame = 1; frame < 120; ++frame) {
        const std::size_t slot = static_cast<std::size_t>(frame - 25) / 6;
        if (frame >= 25 && (frame - 25) % 6 == 0 && slot < keys.size()) g.Press(keys[slot]);
        g.Step();
        menuOpacity.push_back(g.Sprite("optionMenu")->GetOpacity());
        volume.push_back(game.GetMasterVolume());
        musicVolume.push_back(music->GetVoiceVolume());
        gearMoved |= g.Sprite("optionGear")->GetPositionY() != 171.0f;
    }
    EXPECT_TRUE(game.menuOpen);
    EXPECT_EQ(StateOf(*game.optionMenuSM), "VOLUME") << "the menu took its keys";
    EXPECT_GE(menuOpacity[25], 1.0f);
    EXPECT_GT(menuOpacity[10], menuOpacity[5]);
    EXPECT_TRUE(gearMoved);
    EXPECT_GT(volume[40], volume[0]);
    EXPECT_GT(musicVolume.back(), musicVolume.front());

    EXPECT_TRUE(BodyOf(*player) == jump);
    EXPECT_TRUE(BodyOf(*box) == fall);
    EXPECT_TRUE(BodyOf(*bullet) == shot);
    EXPECT_EQ(spark->GetAge(), age);
    EXPECT_FALSE(spark->HasEnded());
    EXPECT_EQ(timer->machine->GetTimeInState(), timeInState);
    EXPECT_EQ(timer->Held(), held);
    EXPECT_EQ(script->updates, scriptUpdates);
    EXPECT_EQ(reader->updates, readerUpdates);
    EXPECT_EQ(script->keysSeen, 0);
    EXPECT_EQ(reader->keysSeen, 0);
    EXPECT_FALSE(game.restartBusy);
    EXPECT_TRUE(player->usingDevice);
    EXPECT_EQ(player->selectedCell, 3);
    EXPECT_TRUE(player->inputLocked);

    // Closed: the first frame of the world continues the jump.
    g.Step();
    g.Press(GameTest::kKeyEscape);
    g.Step();
    EXPECT_EQ(StateOf(*game.optionMenuSM), "DEINIT");
    EXPECT_TRUE(BodyOf(*player) == jump) << "still paused while the menu fades out";
    g.StepUntil([&] { return !game.menuOpen; });
    EXPECT_FALSE(game.IsPaused());
    const Body after = BodyOf(*player);
    EXPECT_GT(after.position.y, jump.position.y) << "still rising";
    EXPECT_NEAR(after.position.y - jump.position.y, rise, 0.1f * rise) << "one frame's climb on from where it stood";
    EXPECT_LT(after.velocity.y, jump.velocity.y);
    EXPECT_GT(after.velocity.y, jump.velocity.y - 400.0f * GameTest::kFrameDt * 1.5f);
    EXPECT_GT(spark->GetAge(), age);
    EXPECT_GT(timer->machine->GetTimeInState(), timeInState);
    EXPECT_EQ(script->updates, scriptUpdates + 1);
    EXPECT_FALSE(player->inputLocked);
}

// R, then ESC during the fade to black and ESC again: the restart waits
// behind the menu and, once it is closed, completes: the objects stand on
// their start poses in every frame of the black hold, and go on from there.
TEST(GamePause, EscapeDuringARestartStillCompletesIt) {
    FlowGame g;
    MyGame& game = g.Game();
    g.Content(5).extra = [](Kivo::Layer& layer) {
        layer.AddGameObject(GameTest::Place<PoseKeeper>("keeper", 100.0f, 50.0f).Get());
    };
    g.Step(2);
    g.Cheat(5);
    auto* keeper = g.H().Find<PoseKeeper>("keeper");
    ASSERT_NE(keeper, nullptr);
    g.Sprite("blackLoad")->SetOpacity(0.0f);
    g.Step(20);
    g.Press(GameTest::kKeyR);
    g.Step(5);
    ASSERT_EQ(StateOf(*game.restartSM), "fade_to_black");
    g.Press(GameTest::kKeyEscape);
    g.Step();
    const float black = g.Sprite("blackLoad")->GetOpacity();
    g.Step(60);
    EXPECT_EQ(StateOf(*game.restartSM), "fade_to_black") << "waits behind the menu";
    EXPECT_EQ(game.restartState, 2);
    EXPECT_FLOAT_EQ(g.Sprite("blackLoad")->GetOpacity(), black);
    g.Press(GameTest::kKeyEscape);
    g.Step();
    g.StepUntil([&] { return !game.menuOpen; });

    int holdFrames = 0;
    for (int frame = 0; frame < 400 && game.restartBusy; ++frame) {
        g.Step();
        if (game.restartState != 1) continue;
        ++holdFrames;
        EXPECT_FLOAT_EQ(keeper->GetPositionX(), 100.0f) << "frame " << frame;
        EXPECT_FLOAT_EQ(keeper->GetPositionY(), 50.0f);
    }
    EXPECT_GE(holdFrames, 6);
    EXPECT_FALSE(game.restartBusy);
    EXPECT_EQ(game.restartState, 0);
    EXPECT_GT(keeper->GetPositionX(), 100.0f);
    EXPECT_LT(keeper->GetPositionX(), 100.0f + 80.0f) << "walked on from its start pose";
}

}  // namespace
