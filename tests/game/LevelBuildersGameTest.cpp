// The eleven level builders and their jukeboxes, from empty tables: the
// level objects, layers, cameras and viewport of each level, its music, and
// each layer reading its own collision file.

#include "Collision_Engine.h"
#include "Collision_Layer.h"
#include "Collision_Shapes.h"
#include "ContentTestSupport.h"
#include "Kivo_Camera.h"
#include "Kivo_JukeBox.h"
#include "Kivo_Layer.h"
#include "Kivo_Viewport.h"
#include "Math_Random.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>

using ContentTest::RecordingFactory;

namespace {

// Expected shape of one layer: name, z order (compared bit for bit through Bits), grid origin, and
// grid width and height; every layer is also expected to have a grid cell size of 100.
struct LayerRow {
    const char* name;
    float z;
    float originX, originY;
    std::int32_t width, height;
};

// Expected shape of one level. Only the first layerCount entries of layers are read. clears also
// decides whether the clear colour is checked. grey picks the viewport clear colour: 64/255 grey
// when true, black otherwise.
struct LevelRow {
    const char* name;
    const char* className;
    bool clears;
    std::uint32_t layerCount;
    LayerRow layers[4];
    const char* viewportCamera;
    const char* cameraClass;  // of "camera0"
    float fieldOfView;        // of "camera0"
    bool grey;
};

// HUD geometry templates without a name: the origin is minus half the size, so -640 = -1280 / 2
// and -384 = -768 / 2; Hud supplies the name.
constexpr LayerRow kHud = {nullptr, 0.0f, -640.0f, -384.0f, 1280, 768};
constexpr LayerRow kSmall = {nullptr, 0.0f, -400.0f, -300.0f, 800, 600};
// Takes the row by value and returns a named copy, constexpr so it can be used inside the kRows
// initialiser.
constexpr LayerRow Hud(const char* name, LayerRow row) {
    row.name = name;
    return row;
}
// Shared layer2 rows for levels 2 to 9, whose layer2 has z 928.058; Intro, level1 and storyroom
// write their own layer2 with z 927.058.
constexpr LayerRow kL2 = {"layer2", 928.058f, -640.0f, -384.0f, 1280, 768};
constexpr LayerRow kL2Small = {"layer2", 928.058f, -400.0f, -300.0f, 800, 600};

// Indexed by level number, the same index passed to SwitchLevel. Intro and storyroom list three
// layers, so their fourth entry is zero-filled and never read because layerCount is 3.
const LevelRow kRows[11] = {
    {"Intro", "IntroClass", true, 3,
     {Hud("Intro_HUD", kHud), {"layer1", 0.0f, -640, -384, 1280, 768}, {"layer2", 927.058f, -640, -384, 1280, 768}},
     "camera0", "Kivo::Camera", 45.0f, false},
    {"level1", "Level1Class", true, 4,
     {Hud("level1_HUD", kHud), {"layer1", 1.0f, -2887, -945, 4100, 2317}, {"layer2", 927.058f, -1580, -300, 1980, 600},
      {"layer3", 0.0f, -3750, -2250, 6000, 4500}},
     "menuCamera", "CameraClass", 40.0f, true},
    {"level2", "Level2Class", false, 4,
     {Hud("level2_HUD", kSmall), {"layer1", 1.0f, -1300, -1206, 3541, 2006}, kL2Small,
      {"layer3", 0.0f, -2250, -4431, 5729, 6681}},
     "camera0", "CameraClass", 45.0f, true},
    {"level3", "Level3Class", false, 4,
     {Hud("level3_HUD", kSmall), {"layer1", 1.0f, -1322, -1206, 3734, 2006}, kL2Small,
      {"layer3", 0.0f, -2250, -2250, 6000, 4500}},
     "camera0", "CameraClass", 45.0f, true},
    {"level4", "Level4Class", false, 4,
     {Hud("level4_HUD", kHud), {"layer1", 1.0f, -1300, -1806, 3530, 2599}, kL2,
      {"layer3", 0.0f, -2250, -2250, 5644, 4500}},
     "camera0", "CameraClass", 45.0f, true},
    {"level5", "Level5Class", false, 4,
     {Hud("level5_HUD", kHud), {"layer1", 1.0f, -1300, -3806, 5386, 4418}, kL2,
      {"layer3", 0.001f, -1904, -2038, 6346, 3138}},
     "camera0", "CameraClass", 45.0f, true},
    {"level6", "Level6Class", false, 4,
     {Hud("level6_HUD", kSmall), {"layer1", 1.0f, -2597, -12530, 7847, 14780}, kL2Small,
      {"layer3", 0.0f, -2605, -3750, 6790, 6000}},
     "camera0", "CameraClass", 45.0f, true},
    {"level7", "Level7Class", false, 4,
     {Hud("level7_HUD", kHud), {"layer1", 1.0f, -5015, -1250, 6765, 4265}, kL2,
      {"layer3", 0.0f, -2250, -2250, 6000, 4500}},
     "camera0", "CameraClass", 45.0f, true},
    {"level8", "Level8Class", false, 4,
     {Hud("level8_HUD", kHud), {"layer1", 1.0f, -4976, -1250, 6226, 3672}, kL2,
      {"layer3", 0.0f, -1289, -2012, 4683, 3112}},
     "camera0", "CameraClass", 45.0f, true},
    {"level9", "Level9Class", false, 4,
     {Hud("level9_HUD", kHud), {"layer1", 1.0f, -25000, -1200, 50000, 3622}, kL2,
      {"layer4", 0.101f, -1500, -812, 12501, 2062}},
     "camera0", "CreditsCameraClass", 45.0f, true},
    {"storyroom", "StoryLevel", true, 3,
     {Hud("storyroom_HUD", kHud), {"layer1", 0.0f, -4096, -384, 9096, 2403}, {"layer2", 927.058f, -640, -384, 1280, 768}},
     "camera0", "Kivo::Camera", 37.0f, false},
};

// Copies the float's bytes so z orders match exactly; EXPECT_EQ on floats would treat 0.0f and
// -0.0f as equal, and memcpy avoids an aliasing cast.
std::uint32_t Bits(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// Level L's layer Y file: one segment whose user id marks it (1000 + 10 L + Y).
std::int32_t Mark(std::uint32_t level, std::uint32_t layer) { return static_cast<std::int32_t>(1000 + 10 * level + layer); }

// Setup callback for ContentGame. It writes one file per layer index, named by level and index,
// e.g. level 9, layer 3 gives level9_layer3.txt holding one segment whose last field is Mark(9, 3)
// = 1093.
void WriteCollisionFiles(ContentTest::ContentFolder& folder) {
    const auto dir = folder.Resources() / "Layers Collisions";
    // Follows each row's layerCount, so Intro and storyroom get three files and the other levels
    // four.
    for (std::uint32_t level = 0; level < 11; ++level)
        for (std::uint32_t layer = 0; layer < kRows[level].layerCount; ++layer) {
            if (level == 3 && layer == 1) continue;  // missing: the level is built all the same
            std::ofstream out(dir / ("level" + std::to_string(level) + "_layer" + std::to_string(layer) + ".txt"));
            out << "segments 1\n0 , 0 , 10 , 0 , 0 , " << Mark(level, layer) << "\ncircles 0\n";
        }
}

// The user ids of the static segments of a layer's collision layer.
std::vector<std::int32_t> SegmentMarks(MyGame& game, Kivo::Layer& layer) {
    std::vector<std::int32_t> marks;
    // Resolves the engine's collision layer from the id the layer holds; with no such layer the
    // result is empty, which matches the expectation for level 3's missing file.
    Collision2D::CollisionLayer* collision = game.GetCollisionEngine()->GetLayer(layer.GetLayerCollision());
    if (!collision) return marks;
    // Probes indices 0 through the segment count inclusive and keeps only the slots that return a
    // segment, so the result lists every segment's user id whichever index the table starts at.
    for (std::int32_t i = 0; i < collision->GetLineSegmentsNumber() + 1; ++i)
        if (auto* segment = collision->GetStaticLineSegment(i)) marks.push_back(segment->GetUserId());
    return marks;
}

}  // namespace

TEST(LevelBuilders, EveryLevelWithItsJukeBoxAndCollisionFiles) {
    // Pins the random seed so that each level's jukebox draws the same first track, which is
    // checked after the loop; the pin is released at the end.
    Math::PinClockSeed(4242);
    // Built from empty content tables, starting on level 0, with the "Layers Collisions" folder
    // filled by WriteCollisionFiles before loading.
    ContentTest::ContentGame game(GameContent::EmptyContentTables(), 0, {"Layers Collisions"}, WriteCollisionFiles);
    RecordingFactory& factory = game.Factory();
    std::vector<std::int32_t> tracks;
    for (std::uint32_t L = 0; L < 11; ++L) {
        SCOPED_TRACE("level " + std::to_string(L));
        // Level 0 is built by the constructor; each later level comes from SwitchLevel, and
        // factory.built records the index of the level built last.
        if (L > 0) game.SwitchLevel(L);
        ASSERT_EQ(factory.built.back(), L);
        Kivo::Level* level = game.Level();
        const LevelRow& row = kRows[L];
        ASSERT_NE(level, nullptr);
        EXPECT_EQ(factory.levels[L], level);
        EXPECT_EQ(level->GetName().ToStdString(), row.name);
        EXPECT_STREQ(level->GetClassName(), row.className);
        EXPECT_EQ(level->GetClearBackBuffer(), row.clears);
        if (row.clears) {
            EXPECT_EQ(level->GetClearColor(), Math::Color(0, 0, 0, 1));
        }

        // An ASSERT here ends the whole test, because the layer loop below indexes row.layers by
        // this count.
        ASSERT_EQ(level->GetLayersCount(), row.layerCount);
        for (std::uint32_t y = 0; y < row.layerCount; ++y) {
            SCOPED_TRACE("layer " + std::to_string(y));
            Kivo::Layer* layer = level->GetLayer(y);
            const LayerRow& lr = row.layers[y];
            EXPECT_EQ(factory.layers[y], layer);
            // A layer's index is its position in the level, even when the name differs, e.g. level
            // 9's "layer4" sits at index 3.
            EXPECT_EQ(layer->GetIndex(), static_cast<std::int32_t>(y));
            EXPECT_EQ(layer->GetName().ToStdString(), lr.name);
            EXPECT_EQ(Bits(layer->GetZOrder()), Bits(lr.z));
            EXPECT_EQ(layer->GetScaleX(), 1.0f);
            EXPECT_EQ(layer->GetScaleY(), 1.0f);
            EXPECT_EQ(layer->GetRotation(), 0.0f);
            EXPECT_EQ(layer->GetGridOrigin().x, lr.originX);
            EXPECT_EQ(layer->GetGridOrigin().y, lr.originY);
            EXPECT_EQ(layer->GetGridWidth(), lr.width);
            EXPECT_EQ(layer->GetGridHeight(), lr.height);
            EXPECT_EQ(layer->GetGridCellSize(), 100);
            // Each layer read its own file, by index ("layer4" of level 9
            // reads level9_layer3.txt); level 3's missing layer-1 file
            // leaves that layer without shapes.
            const std::vector<std::int32_t> expected =
                L == 3 && y == 1 ? std::vector<std::int32_t>{} : std::vector<std::int32_t>{Mark(L, y)};
            EXPECT_EQ(SegmentMarks(game.Game(), *layer), expected);
        }
        // Only the four-layer levels 1 to 9 have a fourth layer to compare with the factory's
        // record.
        if (L != 0 && L != 10) {
            EXPECT_EQ(factory.layers[3], level->GetLayer(3u));
        }

        // Cameras: "camera0" first and active; in level 1 the viewport sees
        // through "menuCamera" at (-1000, 200).
        Kivo::Layer* cameraLayer = level->GetLayer(2u);
        // The lookup is by name; camera0 lives on layer 2 in every level, which is the layer
        // checked just below.
        auto* camera0 = Kivo::FindObject<Kivo::Camera>("camera0");
        ASSERT_NE(camera0, nullptr);
        EXPECT_EQ(camera0->GetLayer(), cameraLayer);
        EXPECT_STREQ(camera0->GetClassName(), row.cameraClass);
        EXPECT_EQ(camera0->GetFOV(), row.fieldOfView);
        EXPECT_EQ(camera0->GetPositionX(), 0.0f);
        EXPECT_EQ(camera0->GetPositionY(), 0.0f);
        EXPECT_EQ(Kivo::Camera::GetActiveCamera(), camera0);
        // One factory record per level, ordered like kRows so that fields[L] is the camera built
        // for level L.
        Kivo::Camera* const fields[11] = {factory.introCamera,  factory.level1Camera, factory.level2Camera,
                                          factory.level3Camera, factory.level4Camera, factory.level5Camera,
                                          factory.level6Camera, factory.level7Camera, factory.level8Camera,
                                          factory.level9Camera, factory.storyRoomCamera};
        EXPECT_EQ(fields[L], camera0);
        Kivo::Layer::ObjectList held;
        // Only level 1 places a second camera, menuCamera, on the camera layer; every other level
        // must hold none there.
        cameraLayer->GetGameObjectsByName("menuCamera", held);
        if (L == 1) {
            ASSERT_EQ(held.size(), 1u);
            EXPECT_EQ(factory.menuCamera, held[0].Get());
            EXPECT_STREQ(held[0]->GetClassName(), "Kivo::Camera");
            EXPECT_EQ(factory.menuCamera->GetFOV(), 45.0f);
            EXPECT_EQ(held[0]->GetPositionX(), -1000.0f);
            EXPECT_EQ(held[0]->GetPositionY(), 200.0f);
        } else {
            EXPECT_TRUE(held.empty());
        }
        // The viewport is always 1280 x 768 at the origin, even in levels whose HUD layer is 800 x
        // 600.
        ASSERT_EQ(level->GetViewportsCount(), 1u);
        Kivo::Viewport* view = level->GetViewport(0u);
        EXPECT_EQ(factory.viewport, view);
        EXPECT_EQ(view->GetCamera()->GetName().ToStdString(), row.viewportCamera);
        EXPECT_EQ(view->GetX(), 0);
        EXPECT_EQ(view->GetY(), 0);
        EXPECT_EQ(view->GetWidth(), 1280);
        EXPECT_EQ(view->GetHeight(), 768);
        // Grey is 64/255, about 0.251, on red, green and blue with alpha 1.
        const float grey = 64.0f / 255.0f;
        EXPECT_EQ(view->GetClearColor(), row.grey ? Math::Color(grey, grey, grey, 1) : Math::Color(0, 0, 0, 1));

        // Music: the intro none; level 1 its rain box, silent; levels 2 to
        // 10 a fresh box playing one of the four tracks at volume 1.
        Kivo::JukeBox* box = level->GetJukeBox().Get();
        // Music depends on the level: none for level 0, level 1's own box, and the shared box for
        // levels 2 to 10.
        if (L == 0) {
            EXPECT_EQ(box, nullptr);
        } else if (L == 1) {
            EXPECT_EQ(box, factory.level1JukeBox);
            // Each kind of box excludes the other: in level 1 factory.jukeBox stays null, and in
            // later levels level1JukeBox does.
            EXPECT_EQ(factory.jukeBox, nullptr);
            ASSERT_NE(box, nullptr);
            ASSERT_NE(box->GetCurrentPlaylist(), nullptr);
            EXPECT_EQ(box->GetLoadedSounds().size(), 1u);
            EXPECT_FALSE(box->IsMusicPlaying());
            EXPECT_EQ(box->GetVoice(), nullptr);
        } else {
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box, factory.jukeBox);
            EXPECT_EQ(factory.level1JukeBox, nullptr);
            EXPECT_EQ(box->GetLoadedSounds().size(), 4u);
            EXPECT_TRUE(box->GetShuffle());
            EXPECT_TRUE(box->GetRepeat());
            EXPECT_EQ(box->GetFadeTime(), 0.0f);
            EXPECT_TRUE(box->IsMusicPlaying());
            EXPECT_EQ(box->GetMusicVolume(), 1.0f);
            EXPECT_EQ(box->GetVoiceVolume(), 1.0f);
            // Four sounds are loaded, so the current track must be 0 to 3.
            EXPECT_GE(box->GetCurrentTrack(), 0);
            EXPECT_LT(box->GetCurrentTrack(), 4);
            tracks.push_back(box->GetCurrentTrack());
        }
    }
    // The same pinned seed draws the same first track in every level.
    ASSERT_EQ(tracks.size(), 9u);
    // Nine tracks were collected, from levels 2 to 10, and the pinned seed makes every one equal
    // to the first.
    for (std::int32_t track : tracks) EXPECT_EQ(track, tracks[0]);
    Math::UnpinClockSeed();
}
