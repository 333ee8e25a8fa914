// The layers' static-collision files as the build installs them: one per
// layer of every level, each read whole by the framework's reader into a bare
// collision engine with its layer's grid, and the shapes held to the rules of
// the levels: inside the grid, Z 0, facing the room the player starts in, out
// of the keep-out zones, no floor under a level's fall line, and exactly the
// shapes the three levels without floors of their own need.

#include "Collision_Engine.h"
#include "Collision_Layer.h"
#include "Collision_Shapes.h"
#include "Kivo_Layer.h"
#include "Math_Circle2D.h"
#include "Math_LineSegment2D.h"
#include "BuildPaths.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Grid {
    float x, y;
    int width, height;
};

// The collision grid of every layer of every level (levels 0 and 10 have
// three layers).
constexpr int kLevels = 11;
constexpr Grid kHud = {-640, -384, 1280, 768};
constexpr Grid kSmallHud = {-400, -300, 800, 600};
const std::vector<Grid> kGrids[kLevels] = {
    {kHud, {-640, -384, 1280, 768}, kHud},
    {kHud, {-2887, -945, 4100, 2317}, {-1580, -300, 1980, 600}, {-3750, -2250, 6000, 4500}},
    {kSmallHud, {-1300, -1206, 3541, 2006}, kSmallHud, {-2250, -4431, 5729, 6681}},
    {kSmallHud, {-1322, -1206, 3734, 2006}, kSmallHud, {-2250, -2250, 6000, 4500}},
    {kHud, {-1300, -1806, 3530, 2599}, kHud, {-2250, -2250, 5644, 4500}},
    {kHud, {-1300, -3806, 5386, 4418}, kHud, {-1904, -2038, 6346, 3138}},
    {kSmallHud, {-2597, -12530, 7847, 14780}, kSmallHud, {-2605, -3750, 6790, 6000}},
    {kHud, {-5015, -1250, 6765, 4265}, kHud, {-2250, -2250, 6000, 4500}},
    {kHud, {-4976, -1250, 6226, 3672}, kHud, {-1289, -2012, 4683, 3112}},
    {kHud, {-25000, -1200, 50000, 3622}, kHud, {-1500, -812, 12501, 2062}},
    {kHud, {-4096, -384, 9096, 2403}, kHud},
};

// Where the player starts in the play layer (layer 1); none in the intro.
struct Point {
    float x, y;
};
const std::optional<Point> kPlayerStart[kLevels] = {
    std::nullopt,   {{-1234, -26}}, {{-145, 77}},   {{-122, -174}}, {{343, 137}},   {{-112, 32}},
    {{-122, -382}}, {{-115, -520}}, {{-140, -169}}, {{-142, -65}},  {{-426, -228}},
};
// A level restarts when the player falls strictly below this (the story
// room has no such line).
const std::optional<float> kFallLine[kLevels] = {
    std::nullopt, -200.0f, -200.0f, -850.0f, -900.0f, -600.0f, -1700.0f, -1350.0f, -2000.0f, -500.0f, std::nullopt,
};
// The player's feet reach this far below its position.
constexpr float kFeetBelow = 23.0f;

// Areas of a play layer no shape may touch: the master objects the game
// clones (they destroy themselves on any contact of their own shape), the
// boxes' falls onto their buttons and the sentry's bullet lanes.
struct Box {
    int level;
    float left, bottom, right, top;
    const char* what;
};
constexpr float kFar = 1.0e6f;
const Box kKeepOut[] = {
    {1, -776, 785, -176, 1385, "the master rain drop"},
    {7, -5300, 2700, -4700, 3300, "the master bullet"},
    {4, 470, -830, 560, 170, "the box's fall onto the button"},
    {5, 465, -435, 535, 50, "the box's fall onto the button"},
    {7, 524, -kFar, 546, kFar, "a vertical bullet lane"},
    {7, 454, -kFar, 476, kFar, "a vertical bullet lane"},
    {7, -kFar, -546, kFar, -524, "a horizontal bullet lane"},
    {7, -kFar, -476, kFar, -454, "a horizontal bullet lane"},
};

struct Segment {
    float x1, y1, x2, y2;
    int z;
    bool operator==(const Segment&) const = default;
};
struct Circle {
    float x, y, r;
    int z;
};
struct Shapes {
    bool read = false;      // the reader answered true
    bool trailing = false;  // something follows the last record
    std::vector<Segment> segments;
    std::vector<Circle> circles;
};

std::string FileName(int level, int layer) {
    return "level" + std::to_string(level) + "_layer" + std::to_string(layer) + ".txt";
}

// Reads `text` as layer `layer` of level `level` would be read.
Shapes Read(const std::string& text, int level, int layer, const std::string& source) {
    Collision2D::CollisionEngine engine;
    const int index = engine.AddLayer();
    const Grid& grid = kGrids[level][static_cast<std::size_t>(layer)];
    engine.SetLayerGrid(static_cast<unsigned>(index), {grid.x, grid.y}, grid.width, grid.height, 100);
    std::istringstream in(text);
    Shapes shapes;
    shapes.read = Kivo::Layer::ReadStaticCollision(in, engine, index, source.c_str());
    std::string rest;
    shapes.trailing = static_cast<bool>(in >> rest);
    const Collision2D::CollisionLayer* collision = engine.GetLayer(index);
    for (std::int32_t i = 0; i <= collision->GetLineSegmentsNumber(); ++i)
        if (const auto* s = collision->GetStaticLineSegment(i)) {
            const Math::LineSegment2D& g = *s->GetLineSegment();
            shapes.segments.push_back(
                {g.GetPointA().x, g.GetPointA().y, g.GetPointB().x, g.GetPointB().y, s->GetZ_Collision()});
        }
    for (std::int32_t i = 0; i <= collision->GetCirclesNumber(); ++i)
        if (const auto* c = collision->GetStaticCircle(i)) {
            const Math::Circle2D& g = *c->GetCircle();
            shapes.circles.push_back({g.GetCenter().x, g.GetCenter().y, g.GetRadius(), c->GetZ_Collision()});
        }
    return shapes;
}

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool Inside(const Grid& g, float x, float y) {
    return x >= g.x && x <= g.x + static_cast<float>(g.width) && y >= g.y && y <= g.y + static_cast<float>(g.height);
}

// Whether the segment meets the closed box (clipped against its four sides).
bool SegmentMeetsBox(const Segment& s, const Box& b) {
    float t0 = 0.0f, t1 = 1.0f;
    const float dx = s.x2 - s.x1, dy = s.y2 - s.y1;
    const float p[4] = {-dx, dx, -dy, dy};
    const float q[4] = {s.x1 - b.left, b.right - s.x1, s.y1 - b.bottom, b.top - s.y1};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0f) {
            if (q[i] < 0.0f) return false;
            continue;
        }
        const float t = q[i] / p[i];
        if (p[i] < 0.0f)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    return true;
}

bool CircleMeetsBox(const Circle& c, const Box& b) {
    const float dx = c.x - std::clamp(c.x, b.left, b.right);
    const float dy = c.y - std::clamp(c.y, b.bottom, b.top);
    return dx * dx + dy * dy <= c.r * c.r;
}

// Everything wrong with the shapes of a layer, one line each.
std::vector<std::string> Problems(const Shapes& shapes, int level, int layer) {
    std::vector<std::string> problems;
    const Grid& grid = kGrids[level][static_cast<std::size_t>(layer)];
    const std::string where = FileName(level, layer) + ": ";
    if (!shapes.read) problems.push_back(where + "the reader stopped at a fault");
    if (shapes.trailing) problems.push_back(where + "text follows the last record");
    for (const Segment& s : shapes.segments) {
        std::ostringstream name;
        name << "segment (" << s.x1 << ", " << s.y1 << ") -> (" << s.x2 << ", " << s.y2 << ")";
        if (!Inside(grid, s.x1, s.y1) || !Inside(grid, s.x2, s.y2))
            problems.push_back(where + name.str() + " leaves the grid");
        if (s.z != 0) problems.push_back(where + name.str() + " has Z " + std::to_string(s.z));
        if (layer == 1 && kPlayerStart[level]) {
            // The front (the left normal of the direction) faces the room
            // the player starts in: floors left to right, ceilings right to
            // left, left walls top to bottom, right walls bottom to top.
            const Point start = *kPlayerStart[level];
            const float front = -(s.y2 - s.y1) * (start.x - s.x1) + (s.x2 - s.x1) * (start.y - s.y1);
            if (!(front > 0.0f)) problems.push_back(where + name.str() + " turns its back on the player's start");
        }
        if (kFallLine[level] && s.x2 > s.x1 && std::min(s.y1, s.y2) - kFeetBelow < *kFallLine[level])
            problems.push_back(where + name.str() + " holds the player below the fall line");
        for (const Box& box : kKeepOut)
            if (box.level == level && layer == 1 && SegmentMeetsBox(s, box))
                problems.push_back(where + name.str() + " enters " + box.what);
    }
    for (const Circle& c : shapes.circles) {
        std::ostringstream name;
        name << "circle (" << c.x << ", " << c.y << ") r " << c.r;
        if (!Inside(grid, c.x - c.r, c.y - c.r) || !Inside(grid, c.x + c.r, c.y + c.r))
            problems.push_back(where + name.str() + " leaves the grid");
        if (c.z != 0) problems.push_back(where + name.str() + " has Z " + std::to_string(c.z));
        for (const Box& box : kKeepOut)
            if (box.level == level && layer == 1 && CircleMeetsBox(c, box))
                problems.push_back(where + name.str() + " enters " + box.what);
    }
    return problems;
}

// The three play layers that need a floor of their own; every other file
// holds no shape.
struct Required {
    int level;
    std::vector<Segment> segments;
};
const Required kRequired[] = {
    // Level 1: the floor under the sleeping player, running 10 units onto
    // the staircase tile's first step; a left wall at the first platform's
    // edge and a right wall above the top step behind the door.
    {1, {{-1644, -50, 311, -50, 0}, {-1644, 400, -1644, -50, 0}, {750, 50, 750, 400, 0}}},
    // Level 9: one floor for the whole walk, without seams.
    {9, {{-1500, -94, 12000, -94, 0}}},
    // The story room: a closed box at the picture's edges.
    {10, {{-500, -253, 500, -253, 0}, {-500, 255, -500, -253, 0}, {500, -253, 500, 255, 0}, {500, 255, -500, 255, 0}}},
};

const fs::path kInstalled = GAME_LAYER_COLLISIONS_DIR;
const fs::path kSource = fs::path(ENGINE_SOURCE_DIR) / "game" / "content" / "layer_collisions";

std::set<std::string> AllNames() {
    std::set<std::string> names;
    for (int level = 0; level < kLevels; ++level)
        for (int layer = 0; layer < static_cast<int>(kGrids[level].size()); ++layer)
            names.insert(FileName(level, layer));
    return names;
}

std::set<std::string> Listing(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->path().extension() == ".txt") names.insert(it->path().filename().string());
    return names;
}

}  // namespace

TEST(StaticCollisionFiles, EveryLayerHasItsFileInstalled) {
    const std::set<std::string> names = AllNames();
    ASSERT_EQ(names.size(), 42u);
    EXPECT_EQ(Listing(kSource), names);
    EXPECT_EQ(Listing(kInstalled), names);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(fs::is_regular_file(kInstalled / name));
        EXPECT_EQ(ReadText(kInstalled / name), ReadText(kSource / name)) << "the installed copy is stale";
    }
}

TEST(StaticCollisionFiles, EachReadsWholeAndKeepsTheLevelsRules) {
    for (int level = 0; level < kLevels; ++level)
        for (int layer = 0; layer < static_cast<int>(kGrids[level].size()); ++layer) {
            const std::string name = FileName(level, layer);
            SCOPED_TRACE(name);
            const Shapes shapes = Read(ReadText(kInstalled / name), level, layer, name);
            for (const std::string& problem : Problems(shapes, level, layer)) ADD_FAILURE() << problem;
            const auto required = std::find_if(std::begin(kRequired), std::end(kRequired),
                                               [&](const Required& r) { return r.level == level; });
            if (layer == 1 && required != std::end(kRequired)) {
                EXPECT_EQ(shapes.segments, required->segments);
            } else {
                EXPECT_TRUE(shapes.segments.empty());
            }
            EXPECT_TRUE(shapes.circles.empty());
        }
}

// The rules above catch what they are there for.
TEST(StaticCollisionFiles, TheRulesCatchFaultyFiles) {
    struct Case {
        const char* what;
        int level;
        const char* text;
        const char* problem;  // a piece of the one problem expected
    };
    const Case cases[] = {
        {"floor written right to left", 1, "S 1\n311,-50,-1644,-50,0,0\nC 0\n", "turns its back"},
        {"right wall written downwards", 10, "S 1\n500,255,500,-253,0,0\nC 0\n", "turns its back"},
        {"left wall written upwards", 10, "S 1\n-500,-253,-500,255,0,0\nC 0\n", "turns its back"},
        {"ceiling written left to right", 10, "S 1\n-500,255,500,255,0,0\nC 0\n", "turns its back"},
        {"segment past the grid", 9, "S 1\n-26000,-94,0,-94,0,0\nC 0\n", "leaves the grid"},
        {"circle past the grid", 1, "S 0\nC 1\n1200,0,20,0,0\n", "leaves the grid"},
        {"Z other than 0", 9, "S 1\n-1500,-94,0,-94,3,0\nC 0\n", "has Z 3"},
        {"a ledge under the fall line", 9, "S 1\n-1500,-480,0,-480,0,0\nC 0\n", "fall line"},
        {"shape at the master rain drop", 1, "S 1\n-400,1000,-600,1000,0,0\nC 0\n", "master rain"},
        {"circle on a bullet lane", 7, "S 0\nC 1\n535,0,5,0,0\n", "bullet lane"},
        {"wall in the box's fall", 4, "S 1\n500,-400,500,100,0,0\nC 0\n", "box's fall"},
        {"short record", 1, "S 2\n-1644,-50,311,-50,0,0\nC 0\n", "stopped at a fault"},
        {"text after the last record", 1, "S 0\nC 0\nS 1\n", "text follows"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::string> problems = Problems(Read(c.text, c.level, 1, c.what), c.level, 1);
        ASSERT_EQ(problems.size(), 1u) << (problems.empty() ? "" : problems[0]);
        EXPECT_NE(problems[0].find(c.problem), std::string::npos) << problems[0];
    }
}

// The fuzz harness of the reader replays the shipped forms among its seeds.
TEST(StaticCollisionFiles, FuzzSeedsHoldTheShippedForms) {
    const fs::path seeds = fs::path(ENGINE_SOURCE_DIR) / "fuzz" / "corpus" / "kivo_collision_file";
    EXPECT_EQ(ReadText(seeds / "shipped-empty.txt"), ReadText(kSource / "level0_layer0.txt"));
    EXPECT_EQ(ReadText(seeds / "shipped-level1_layer1.txt"), ReadText(kSource / "level1_layer1.txt"));
    EXPECT_EQ(ReadText(kSource / "level0_layer0.txt"), "Segments 0\nCircles 0\n");
}
