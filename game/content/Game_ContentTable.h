#pragma once
// The level content as constant tables: one row per object a layer builder
// creates, in creation order, each with every value its recipe sets (the
// defaults already filled in). The tables are generated at build time from
// the checked-in files game/content/levels/level<L>_layer<Y>.txt by
// game/content/content_tables.py, which also checks them and writes, per
// level, the snapshot text the built level must give (Game_ContentSnapshot.h).
// Nothing here is read at run time from outside the program.

#include <cstdint>

namespace GameContent {

enum class RowKind : std::uint8_t { kSprite = 0, kText = 1, kSound = 2, kParticles = 3 };
enum class BodyKind : std::uint8_t { kNone = 0, kStandard = 1, kStandardGravity = 2 };
enum class EmitterKind : std::uint8_t { kPoint = 0, kLine = 1, kFilledRectangle = 2 };

// One animation strip: the picture "\Resources\Animations\<name>.png" cut
// into columns x rows, one frame per duration.
struct ContentStrip {
    const char* name;
    std::int32_t columns;
    std::int32_t rows;
    const float* durations;
    std::uint32_t frameCount;
};

// A can-collide call: SetCanCollid(z, flag).
struct ContentCanCollide {
    std::uint8_t z;
    bool flag;
};

struct ContentCollision {
    std::int32_t type;
    float thickness;
    bool tileMapByRectangle;
    std::uint8_t z;
    const ContentCanCollide* canCollide;
    std::uint32_t canCollideCount;
    bool updateOnIdle;
};

struct ContentColor {
    float r, g, b, a;
};

struct ContentSpriteRow {
    const char* className;  // "Kivo::Sprite" or a game class
    const ContentStrip* strips;
    std::uint32_t stripCount;
    std::int32_t actor;
    bool hasCollision;
    ContentCollision collision;
    BodyKind body;
    bool play;
    bool loop;
    std::int32_t animation;
    std::int32_t frame;
    float speed;
    bool flipHorizontal;
    bool flipVertical;
    bool hasColor;
    ContentColor color;
};

struct ContentTextRow {
    const char* text;
    const char* font;  // the folder and base name under "\Resources\Fonts\"
};

struct ContentSoundRow {
    const char* file;  // under "\Resources\Sounds\"
    std::int32_t mode;
    float intensity;
    bool looping;
    float split;
    bool preload;
    bool started;
    float volume;
    float pitch;
};

struct ContentParticleRow {
    EmitterKind emitter;
    float emitterValues[4];  // point: x, y, min angle, max angle; line: ax, ay, bx, by; rectangle: x, y, w, h
    const char* texture;     // under "\Resources\ParticleSystems\"
    std::uint32_t count;
    float boundingSize;
    float gravityX, gravityY;
    bool recycle;
    float rateMin, rateMax;
    std::int32_t srcBlend, dstBlend;
    ContentColor startingColorA, startingColorB, endingColorA, endingColorB;
    float lifeMin, lifeMax;
    float speedMin, speedMax;
    bool setsRotationSpeed;
    float rotationMin, rotationMax;
    std::int32_t direction;
    float startingScaleA[2], startingScaleB[2], endingScaleA[2], endingScaleB[2];
    bool useLocalCoordinates;
    float warmUp;
};

// One object. The kind picks which of the four parts counts.
struct ContentRow {
    std::uint32_t number;  // the row's number in its table (1 = created first)
    RowKind kind;
    const char* name;
    float x, y;
    float z;
    bool visible;
    float opacity;
    float lifetime;
    float rotation;
    float scaleX, scaleY;
    float centreX, centreY;
    ContentSpriteRow sprite;
    ContentTextRow text;
    ContentSoundRow sound;
    ContentParticleRow particles;
    const char* source;  // "level2_layer1.txt:14", for messages
};

struct ContentLayer {
    std::uint32_t level;
    std::uint32_t layer;
    const ContentRow* rows;
    std::uint32_t rowCount;
    std::uint32_t firstSlot;  // the object slots of this layer's rows start here
};

// The snapshot text a level's build must give, from the tables.
struct ContentSnapshot {
    std::uint32_t level;
    const char* text;
};

// A complete set of tables: the game's, or a test's fixtures.
struct ContentTableSet {
    const ContentLayer* layers;
    std::uint32_t layerCount;
    std::uint32_t slotCount;  // the rows of every layer
    const ContentSnapshot* snapshots;
    std::uint32_t snapshotCount;

    // The layer's table, or null when the set has none for it.
    const ContentLayer* FindLayer(std::uint32_t level, std::uint32_t layer) const {
        for (std::uint32_t i = 0; i < layerCount; ++i)
            if (layers[i].level == level && layers[i].layer == layer) return &layers[i];
        return nullptr;
    }
    // The expected snapshot of a level, or null.
    const char* FindSnapshot(std::uint32_t level) const {
        for (std::uint32_t i = 0; i < snapshotCount; ++i)
            if (snapshots[i].level == level) return snapshots[i].text;
        return nullptr;
    }
};

// The game's content (generated from game/content/levels).
const ContentTableSet& GameContentTables();
// No content at all: every layer only reads its collision file.
const ContentTableSet& EmptyContentTables();

}  // namespace GameContent
