/*
 * Builds a game level from two sources: the fixed per-level data in kLevels (level class, juke
 * box, layers with their collision grids, cameras, viewport) and the content tables, whose rows
 * become each layer's objects. CreateLevel rebuilds the shared collision actors and preloads the
 * level's pictures. BuildLevel then runs a fixed order: level, juke box, layers, cameras,
 * viewport, attaching layers and viewport, filling each layer from its table and collision file,
 * and last OnLevelBuilt. The factory's fields keep raw pointers to what was built, and Reset nulls
 * them all.
 */
#include "Game_MyLevelFactory.h"

#include "Collision_Actor.h"
#include "Core_Base.h"
#include "Game_CollisionActors.h"
#include "Game_ContentClasses.h"
#include "Game_LevelNames.h"
#include "Kivo_Camera.h"
#include "Kivo_Game.h"
#include "Kivo_JukeBox.h"
#include "Kivo_KivNet.h"
#include "Kivo_Layer.h"
#include "Kivo_Level.h"
#include "Kivo_Viewport.h"
#include "Math_Random.h"
#include "Renderer_TextureCache.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace {

// ---- the levels' fixed data

struct LayerData {
    // Null in the HUD templates below; Named fills it per level.
    const char* name;
    float zOrder;
    float originX, originY;
    std::int32_t width, height;
};

// One camera to create; field names the factory member that receives it, written through
// this->*field in BuildLevel.
struct CameraData {
    const char* className;
    const char* name;
    float fieldOfView;
    float x, y;
    Kivo::Camera* MyLevelFactory::*field;
};

// kRain builds level1JukeBox from kRainTracks, kShip builds jukeBox from kShipTracks.
enum class JukeBoxKind { kNone, kRain, kShip };

// Level L is named kGameLevelNames[L].
struct LevelData {
    const char* className;
    bool clearBackBuffer;
    JukeBoxKind jukeBox;
    // Only the first layerCount entries of layers are built (3 or 4 here).
    std::uint32_t layerCount;
    LayerData layers[4];
    std::uint32_t cameraCount;
    CameraData cameras[2];
    // Level 1 sets this to 1, so its viewport starts on menuCamera rather than camera0.
    std::uint32_t viewportCamera;  // index into cameras
    bool greyViewport;
};

// The camera layer's depth: 384 / tan(22.5 degrees) = 927.058 above the play
// layer, so that one unit of it is one pixel of the 768-pixel view through a
// 45-degree camera (the play layer lies at 0 in the intro, level 1 and the
// story room, at 1 in the chapter levels).
constexpr float kCameraOverZero = 927.058f;
// The chapter levels' play layer sits at 1, so their camera layer is one unit deeper than
// kCameraOverZero.
constexpr float kCameraOverOne = 928.058f;
// The grid cell size handed to each layer's SetCollisionProperties.
constexpr std::int32_t kCellSize = 100;

// HUD templates: the origin is minus half the size, so -640,-384 centres a 1280x768 area on 0,0
// (800x600 for the small HUD).
constexpr LayerData kScreenHud = {nullptr, 0.0f, -640.0f, -384.0f, 1280, 768};
constexpr LayerData kSmallHud = {nullptr, 0.0f, -400.0f, -300.0f, 800, 600};

// Copies a template and sets its name; being constexpr, it can be used inside kLevels.
constexpr LayerData Named(const char* name, LayerData data) {
    data.name = name;
    return data;
}

// The shared camera layer (index 2) of the chapter levels, at kCameraOverOne.
constexpr LayerData kLayer2Screen = {"layer2", kCameraOverOne, -640.0f, -384.0f, 1280, 768};
constexpr LayerData kLayer2Small = {"layer2", kCameraOverOne, -400.0f, -300.0f, 800, 600};

// Every chapter level uses a CameraClass named camera0 at the origin with a 45-degree view; only
// the target field differs.
constexpr CameraData ChapterCamera(Kivo::Camera* MyLevelFactory::*field) {
    return {"CameraClass", "camera0", 45.0f, 0.0f, 0.0f, field};
}

// Keeps kLevels and kGameLevelNames indexed alike, so kLevels[L] is the level named
// kGameLevelNames[L].
static_assert(MyLevelFactory::kLevelsCount == kGameLevelCount);

// Indexed by level number. BuildLevel adds every camera to layers[2], so each entry needs at least
// three layers, and all of them have three or four. Level 9's fourth layer is named "layer4" but
// is still index 3 for tables and collision files.
const LevelData kLevels[MyLevelFactory::kLevelsCount] = {
    {"IntroClass", true, JukeBoxKind::kNone, 3,
     {Named("Intro_HUD", kScreenHud), {"layer1", 0.0f, -640.0f, -384.0f, 1280, 768},
      {"layer2", kCameraOverZero, -640.0f, -384.0f, 1280, 768}},
     1, {{"Kivo::Camera", "camera0", 45.0f, 0.0f, 0.0f, &MyLevelFactory::introCamera}}, 0, false},
    {"Level1Class", true, JukeBoxKind::kRain, 4,
     {Named("level1_HUD", kScreenHud), {"layer1", 1.0f, -2887.0f, -945.0f, 4100, 2317},
      {"layer2", kCameraOverZero, -1580.0f, -300.0f, 1980, 600}, {"layer3", 0.0f, -3750.0f, -2250.0f, 6000, 4500}},
     2,
     {{"CameraClass", "camera0", 40.0f, 0.0f, 0.0f, &MyLevelFactory::level1Camera},
      {"Kivo::Camera", "menuCamera", 45.0f, -1000.0f, 200.0f, &MyLevelFactory::menuCamera}},
     1, true},
    {"Level2Class", false, JukeBoxKind::kShip, 4,
     {Named("level2_HUD", kSmallHud), {"layer1", 1.0f, -1300.0f, -1206.0f, 3541, 2006}, kLayer2Small,
      {"layer3", 0.0f, -2250.0f, -4431.0f, 5729, 6681}},
     1, {ChapterCamera(&MyLevelFactory::level2Camera)}, 0, true},
    {"Level3Class", false, JukeBoxKind::kShip, 4,
     {Named("level3_HUD", kSmallHud), {"layer1", 1.0f, -1322.0f, -1206.0f, 3734, 2006}, kLayer2Small,
      {"layer3", 0.0f, -2250.0f, -2250.0f, 6000, 4500}},
     1, {ChapterCamera(&MyLevelFactory::level3Camera)}, 0, true},
    {"Level4Class", false, JukeBoxKind::kShip, 4,
     {Named("level4_HUD", kScreenHud), {"layer1", 1.0f, -1300.0f, -1806.0f, 3530, 2599}, kLayer2Screen,
      {"layer3", 0.0f, -2250.0f, -2250.0f, 5644, 4500}},
     1, {ChapterCamera(&MyLevelFactory::level4Camera)}, 0, true},
    {"Level5Class", false, JukeBoxKind::kShip, 4,
     {Named("level5_HUD", kScreenHud), {"layer1", 1.0f, -1300.0f, -3806.0f, 5386, 4418}, kLayer2Screen,
      {"layer3", 0.001f, -1904.0f, -2038.0f, 6346, 3138}},
     1, {ChapterCamera(&MyLevelFactory::level5Camera)}, 0, true},
    {"Level6Class", false, JukeBoxKind::kShip, 4,
     {Named("level6_HUD", kSmallHud), {"layer1", 1.0f, -2597.0f, -12530.0f, 7847, 14780}, kLayer2Small,
      {"layer3", 0.0f, -2605.0f, -3750.0f, 6790, 6000}},
     1, {ChapterCamera(&MyLevelFactory::level6Camera)}, 0, true},
    {"Level7Class", false, JukeBoxKind::kShip, 4,
     {Named("level7_HUD", kScreenHud), {"layer1", 1.0f, -5015.0f, -1250.0f, 6765, 4265}, kLayer2Screen,
      {"layer3", 0.0f, -2250.0f, -2250.0f, 6000, 4500}},
     1, {ChapterCamera(&MyLevelFactory::level7Camera)}, 0, true},
    {"Level8Class", false, JukeBoxKind::kShip, 4,
     {Named("level8_HUD", kScreenHud), {"layer1", 1.0f, -4976.0f, -1250.0f, 6226, 3672}, kLayer2Screen,
      {"layer3", 0.0f, -1289.0f, -2012.0f, 4683, 3112}},
     1, {ChapterCamera(&MyLevelFactory::level8Camera)}, 0, true},
    {"Level9Class", false, JukeBoxKind::kShip, 4,
     {Named("level9_HUD", kScreenHud), {"layer1", 1.0f, -25000.0f, -1200.0f, 50000, 3622}, kLayer2Screen,
      {"layer4", 0.101f, -1500.0f, -812.0f, 12501, 2062}},
     1, {{"CreditsCameraClass", "camera0", 45.0f, 0.0f, 0.0f, &MyLevelFactory::level9Camera}}, 0, true},
    {"StoryLevel", true, JukeBoxKind::kShip, 3,
     {Named("storyroom_HUD", kScreenHud), {"layer1", 0.0f, -4096.0f, -384.0f, 9096, 2403},
      {"layer2", kCameraOverZero, -640.0f, -384.0f, 1280, 768}},
     1, {{"Kivo::Camera", "camera0", 37.0f, 0.0f, 0.0f, &MyLevelFactory::storyRoomCamera}}, 0, false},
};

// Paths relative to the game directory; BuildJukeBox prefixes Kivo::Game::GetDirectory().
const char* const kRainTracks[] = {
    "\\Resources\\JukeBoxes\\Level1\\06 - Rain Medium On Porch And Plants With Distant Traffic.wav",
};
const char* const kShipTracks[] = {
    "\\Resources\\JukeBoxes\\level2\\01 - SPACE, SHIP CONTROL ROOM.wav",
    "\\Resources\\JukeBoxes\\level2\\02 - SPACE, SHIP ALIEN CONTROL ROOM.wav",
    "\\Resources\\JukeBoxes\\level2\\03 - SPACE, SHIP LOW THROB.wav",
    "\\Resources\\JukeBoxes\\level2\\08 - SPACE, SHIP LOW THROBBING HEART BEAT.wav",
};

// Grey 64 of the chapter levels' viewports.
const Math::Color kGrey64(64.0f / 255.0f, 64.0f / 255.0f, 64.0f / 255.0f, 1.0f);
// Clears the back buffer of levels that clear it, and the viewports of levels with greyViewport
// false.
const Math::Color kBlack(0.0f, 0.0f, 0.0f, 1.0f);

}  // namespace

namespace GameContent {

// Has no layers, slots or snapshots: FindLayer and FindSnapshot return null, and the factory's
// objectSlots_ is empty.
const ContentTableSet& EmptyContentTables() {
    static const ContentTableSet tables = {nullptr, 0, 0, nullptr, 0};
    return tables;
}

}  // namespace GameContent

// False only when a game exists, its network is in a network game and this side is not the server;
// with no game or no network it counts as host.
bool ContentHostTest() {
    Kivo::Game* game = Kivo::Game::GetGame();
    Kivo::KivNet* network = game ? game->GetNetwork() : nullptr;
    return !network || !network->IsNetworkGame() || network->IsServer();
}

// One null slot per table row across all layers; a row's object goes to its layer's firstSlot plus
// its index.
MyLevelFactory::MyLevelFactory(const GameContent::ContentTableSet& tables)
    : tables_(tables), objectSlots_(tables.slotCount, nullptr) {}

// Null for an index of kLevelsCount or more.
const char* MyLevelFactory::GetLevelName(std::uint32_t index) {
    return index < kLevelsCount ? kGameLevelNames[index] : nullptr;
}

// A null index only tests the name; on failure *index is left as it was.
bool MyLevelFactory::GetLevelIndex(const Core::String& name, std::uint32_t* index) {
    std::uint32_t found = 0;
    if (!FindGameLevelIndex(name.View(), found)) return false;
    if (index) *index = found;
    return true;
}

// Runs on every CreateLevel. Each actor goes to the game, which then holds it; with no game it is
// destroyed at once and its entry left null.
void MyLevelFactory::BuildAllCollisionActors() {
    Kivo::Game* game = Kivo::Game::GetGame();
    GameData::BuildAllCollisionActors([this, game](int index, Collision2D::CollisionActor* actor) {
        if (!game) {  // nothing would own it
            Collision2D::DestroyCollisionActor(actor);
            collisionActors[index] = nullptr;
            return;
        }
        game->AddCollisionAsset(actor);
        collisionActors[index] = actor;
    });
}

// Collision actors are rebuilt before the index is checked, so an out-of-range index still
// rebuilds them and then yields null.
Core::SmartPointer<Kivo::Level> MyLevelFactory::CreateLevel(std::uint32_t index) {
    BuildAllCollisionActors();
    if (index >= kLevelsCount) return nullptr;
    // The level's pictures are decoded side by side before the builders ask
    // for them one at a time.
    Renderer::PreloadTextures(LevelPictures(index), true);
    return BuildLevel(index);
}

// Nulls every field a build fills, the object slots included, so the next build starts with no
// stale pointers.
void MyLevelFactory::Reset() {
    introCamera = level1Camera = menuCamera = nullptr;
    level2Camera = level3Camera = level4Camera = level5Camera = level6Camera = level7Camera = level8Camera = nullptr;
    level9Camera = storyRoomCamera = nullptr;
    viewport = nullptr;
    std::fill(std::begin(layers), std::end(layers), nullptr);
    level1JukeBox = jukeBox = nullptr;
    std::fill(std::begin(levels), std::end(levels), nullptr);
    std::fill(objectSlots_.begin(), objectSlots_.end(), nullptr);
}

Core::SmartPointer<Kivo::Level> MyLevelFactory::BuildLevel(std::uint32_t index) {
    const LevelData& data = kLevels[index];
    Core::SmartPointer<Kivo::Level> level = GameContent::MakeLevelObject(data.className);
    // levels keeps a raw pointer; the returned smart pointer holds the level.
    levels[index] = level.Get();
    level->SetName(kGameLevelNames[index]);
    level->SetClearBackBuffer(data.clearBackBuffer);
    // The clear colour matters only when the back buffer is cleared, so it is set just then.
    if (data.clearBackBuffer) level->SetClearColor(kBlack);
    if (data.jukeBox != JukeBoxKind::kNone) {
        // Must come first: BuildJukeBox fills the field SetJukeBox reads next.
        BuildJukeBox(index);
        level->SetJukeBox(data.jukeBox == JukeBoxKind::kRain ? level1JukeBox : jukeBox);
    }
    // Holds each new layer until AddLayer takes it; entries past layerCount stay empty.
    Core::SmartPointer<Kivo::Layer> owned[kLayersCount];
    for (std::uint32_t y = 0; y < data.layerCount; ++y) {
        const LayerData& l = data.layers[y];
        owned[y] = ENGINE_NEW Kivo::Layer(l.zOrder);
        layers[y] = owned[y].Get();
        layers[y]->SetName(l.name);
        // Only layers 1 and up get scale 1 and rotation 0; the HUD layer keeps its defaults.
        if (y >= 1) {
            layers[y]->SetScale(1.0f, 1.0f);
            layers[y]->SetRotation(0.0f);
        }
        // For example, level 1's layer1 spans 4100x2317 units from -2887,-945 in cells of 100.
        layers[y]->SetCollisionProperties(Math::Point2D(l.originX, l.originY), l.width, l.height, kCellSize);
    }
    for (std::uint32_t c = 0; c < data.cameraCount; ++c) {
        const CameraData& cd = data.cameras[c];
        Core::SmartPointer<Kivo::Camera> camera(GameContent::MakeCamera(cd.className, cd.fieldOfView));
        this->*cd.field = camera.Get();
        camera->SetName(cd.name);
        camera->SetPosition(cd.x, cd.y);
        // All cameras, the menu camera too, live on layer 2, the layer at the camera depth.
        layers[2]->AddGameObject(camera.Get(), false, nullptr);
    }
    Core::SmartPointer<Kivo::Viewport> view(ENGINE_NEW Kivo::Viewport(0, 0, 1280, 768));
    viewport = view.Get();
    viewport->SetClearColor(data.greyViewport ? kGrey64 : kBlack);
    // Reads the camera through its field, which the loop above has just set.
    viewport->SetCamera(this->*data.cameras[data.viewportCamera].field);
    for (std::uint32_t y = 0; y < data.layerCount; ++y) level->AddLayer(owned[y]);
    level->AddViewport(view);
    // Objects are created only after the level holds its layers and viewport, and OnLevelBuilt
    // comes last, before the level's first update, when the slots still describe the level.
    for (std::uint32_t y = 0; y < data.layerCount; ++y) BuildLayer(index, y);
    OnLevelBuilt(index);
    return level;
}

// Turns each track into a full path, then sets no fade, shuffle and repeat; only the ship box
// starts playing here, and the rain box plays at half volume.
void MyLevelFactory::BuildJukeBox(std::uint32_t index) {
    const bool rain = kLevels[index].jukeBox == JukeBoxKind::kRain;
    std::vector<Core::String> tracks;
    const Core::String directory = Kivo::Game::GetDirectory();
    if (rain) {
        for (const char* track : kRainTracks) tracks.push_back(directory + track);
    } else {
        for (const char* track : kShipTracks) tracks.push_back(directory + track);
    }
    Kivo::JukeBox* box = ENGINE_NEW Kivo::JukeBox(tracks);
    (rain ? level1JukeBox : jukeBox) = box;
    // The level takes the first reference; until then nothing here fails.
    box->SetFadeTime(0.0f);
    // Reseeds the random generator from the clock on every juke box build, ahead of the shuffle
    // setting.
    Math::SeedRandomFromClock();
    box->SetShuffle(true);
    box->SetRepeat(true);
    if (!rain) box->PlayMusic(-1);
    box->SetMusicVolume(rain ? 0.5f : 1.0f, 0.0f);
}

// Rows are created in table order, row i going to slot firstSlot + i (firstSlot 40, third row:
// slot 42).
void MyLevelFactory::BuildLayer(std::uint32_t level, std::uint32_t layer) {
    if (const GameContent::ContentLayer* table = tables_.FindLayer(level, layer)) {
        for (std::uint32_t i = 0; i < table->rowCount; ++i) {
            const GameContent::ContentRow& row = table->rows[i];
            const std::uint32_t slot = table->firstSlot + i;
            switch (row.kind) {
            case GameContent::RowKind::kSprite: CreateSprite(row, layer, slot); break;
            case GameContent::RowKind::kText: CreateText(row, layer, slot); break;
            case GameContent::RowKind::kSound: CreateSound(row, layer, slot); break;
            case GameContent::RowKind::kParticles: CreateParticleSystem(row, layer, slot); break;
            }
        }
    }
    // Runs even without a table, so with EmptyContentTables each layer only reads its collision
    // file.
    LoadLayerCollision(level, layer);
}

void MyLevelFactory::LoadLayerCollision(std::uint32_t level, std::uint32_t layer) {
    // By index, whatever the layer's name ("layer4" of level 9 reads
    // level9_layer3.txt).
    const std::string file = "\\Resources\\Layers Collisions\\level" + std::to_string(level) + "_layer" +
                             std::to_string(layer) + ".txt";
    // Level 2, layer 1 reads "<game directory>\Resources\Layers Collisions\level2_layer1.txt".
    layers[layer]->ReadInformation_StaticCollision(Kivo::Game::GetDirectory() + Core::String(file.c_str()));
}

// Each picture path appears once, in first-use order; the set drops repeats and sound rows add
// nothing.
std::vector<std::string> MyLevelFactory::LevelPictures(std::uint32_t index) const {
    std::vector<std::string> names;
    std::set<std::string> seen;
    const std::string directory = Kivo::Game::GetDirectory().ToStdString();
    auto add = [&](std::string name) {
        if (seen.insert(name).second) names.push_back(std::move(name));
    };
    // Goes up to kLayersCount whatever the level's layerCount; FindLayer gives null for missing
    // layers, which the row loop then skips.
    for (std::uint32_t y = 0; y < kLayersCount; ++y) {
        const GameContent::ContentLayer* table = tables_.FindLayer(index, y);
        for (std::uint32_t i = 0; table && i < table->rowCount; ++i) {
            const GameContent::ContentRow& row = table->rows[i];
            switch (row.kind) {
            case GameContent::RowKind::kSprite:
                for (std::uint32_t s = 0; s < row.sprite.stripCount; ++s)
                    add(directory + "\\Resources\\Animations\\" + row.sprite.strips[s].name + ".png");
                break;
            case GameContent::RowKind::kText:
                // A font's picture is its base name inside its own folder: font "Title" gives
                // Fonts\Title\Title.png.
                add(directory + "\\Resources\\Fonts\\" + row.text.font + "\\" + row.text.font + ".png");
                break;
            case GameContent::RowKind::kParticles:
                // The texture name is used as given, extension and all.
                add(directory + "\\Resources\\ParticleSystems\\" + row.particles.texture);
                break;
            case GameContent::RowKind::kSound: break;
            }
        }
    }
    return names;
}
