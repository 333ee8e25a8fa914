// Sprite batches drawn for real (under Xvfb) against the same sprites drawn
// one by one. A run of sprites of one texture goes out as one batch, cut to
// the visible texels of each cell, sampled from level 0 when nothing
// shrinks, and (where sprites pile up) with the opaque cores drawn first in
// depth layers; none of that may change the picture. Sprites drawn one by one
// take none of those paths: a fully transparent sprite of another texture
// between every two of them breaks every run.

#include "Engine_Camera.h"
#include "Engine_RenderQueue.h"
#include "Engine_SceneGraph.h"
#include "Engine_Sprite.h"
#include "Engine_SpriteAnimation.h"
#include "Engine_TransformationGroup.h"
#include "Engine_Viewport.h"
#include "GLTestSupport.h"
#include "Renderer_TextureCache.h"
#include "TestFiles.h"
#include "TestImages.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using Core::SmartPointer;

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kCell = 32;

// A 64 x 32 sheet of two cells, rows top first as image files hold them:
// a ball (an opaque core, a half-transparent ring, clear corners) and a
// notched block (opaque but for a clear notch and a faint edge).
std::vector<std::uint8_t> Sheet() {
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < kCell; ++y)
        for (int x = 0; x < 2 * kCell; ++x) {
            const int cell = x / kCell;
            const float dx = static_cast<float>(x % kCell) - 15.5f, dy = static_cast<float>(y) - 15.5f;
            const float r = std::hypot(dx, dy);
            std::uint8_t rgb[3] = {static_cast<std::uint8_t>(40 + 6 * x), static_cast<std::uint8_t>(250 - 7 * y),
                                   static_cast<std::uint8_t>(cell ? 200 : 60)};
            std::uint8_t alpha = 0;
            if (cell == 0)
                alpha = r < 10.0f ? 255 : (r < 14.0f ? 140 : 0);
            else
                alpha = (x % kCell > 20 && y < 12) ? 0 : ((x % kCell) < 2 ? 40 : 255);
            pixels.insert(pixels.end(), {rgb[0], rgb[1], rgb[2], alpha});
        }
    return pixels;
}

float PixelDistance(int height) {
    return static_cast<float>(height) / (2.0f * std::tan(22.5f * 3.14159265358979f / 180.0f));
}

struct Placement {
    float x, y, angle, scale;
    int cell;
    Math::Color color;
};

// Sprites of the sheet piled around the middle of the window; `scale`
// multiplies every sprite's size.
std::vector<Placement> Pile(int count, float minimumScale, float maximumScale, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> x(-110.0f, 110.0f), y(-80.0f, 80.0f), angle(0.0f, 6.2831853f),
        scale(minimumScale, maximumScale), unit(0.0f, 1.0f);
    std::vector<Placement> pile;
    for (int i = 0; i < count; ++i) {
        Placement p{x(random), y(random), angle(random), scale(random), i % 2, {1, 1, 1, 1}};
        // Every third sprite tinted, every fifth see-through.
        if (i % 3 == 1) p.color = {unit(random), unit(random), unit(random), 1.0f};
        if (i % 5 == 2) p.color.a = 0.6f;
        pile.push_back(p);
    }
    return pile;
}

// Draws the pile in one frame and reads it back. `oneByOne` puts a fully
// transparent sprite of another texture after every sprite of the pile.
std::vector<std::uint8_t> DrawPile(Renderer::IRenderer* renderer, const std::vector<Placement>& pile,
                                   const SmartPointer<Renderer::ITexture>& sheet,
                                   const SmartPointer<Renderer::ITexture>& clear, bool oneByOne,
                                   Engine::RenderQueue::BatchStatistics* statistics = nullptr) {
    SmartPointer<Engine::SceneGraph> scene(ENGINE_NEW Engine::SceneGraph(renderer));
    Engine::RenderQueue* queue = Engine::RenderQueue::GetCurrent();
    EXPECT_NE(queue, nullptr);
    if (!queue) return {};
    queue->SetLayeringOverdraw(0.0f);
    SmartPointer<Engine::TransformationGroup> cameraGroup(ENGINE_NEW Engine::TransformationGroup());
    cameraGroup->SetLocalMatrix(Math::Matrix4::Translation(0, 0, PixelDistance(kHeight)));
    SmartPointer<Engine::Camera> camera(ENGINE_NEW Engine::Camera(45.0f, 0.1f, 10000.0f));
    cameraGroup->AddChild(camera);
    scene->AddChild(cameraGroup);
    auto add = [&](const SmartPointer<Renderer::ITexture>& texture, int cell, const Placement& p, float z) {
        SmartPointer<Engine::SpriteAnimation> animation(
            ENGINE_NEW Engine::SpriteAnimation(texture, kCell, kCell, {{cell, 0, 1.0f}}));
        SmartPointer<Engine::Sprite> sprite(ENGINE_NEW Engine::Sprite({animation}));
        sprite->SetModulationColor(p.color);
        SmartPointer<Engine::TransformationGroup> group(ENGINE_NEW Engine::TransformationGroup());
        group->SetLocalMatrix(Math::Matrix4::Translation(p.x, p.y, z) * Math::Matrix4::RotationZ(p.angle) *
                              Math::Matrix4::Scaling(p.scale, p.scale, 1.0f));
        group->AddChild(sprite);
        scene->AddChild(group);
    };
    for (std::size_t i = 0; i < pile.size(); ++i) {
        // One hundredth of a unit apart: the depth order is the pile's
        // order, and no sprite's size changes visibly.
        const float z = 0.01f * static_cast<float>(i);
        add(sheet, pile[i].cell, pile[i], z);
        if (oneByOne) add(clear, 0, pile[i], z + 0.005f);
    }
    SmartPointer<Engine::Viewport> viewport(ENGINE_NEW Engine::Viewport(0, 0, kWidth, kHeight));
    viewport->SetClearColor({0.1f, 0.2f, 0.3f, 1.0f});
    queue->ResetBatchStatistics();
    scene->MakeCurrentAndUpdate(0.0f);
    scene->ClearBackBuffer({0, 0, 0, 1});
    scene->viewportCount = 1;
    scene->currentViewport = 0;
    scene->Render(camera, viewport);
    if (statistics) *statistics = queue->GetBatchStatistics();
    return renderer->ReadPixels();
}

// The largest difference of a colour channel, and how many pixels differ.
struct Difference {
    int largest = 0;
    int pixels = 0;
};

Difference Compare(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    Difference d;
    if (a.size() != b.size()) return {255, -1};
    for (std::size_t i = 0; i < a.size(); i += 3) {
        int largest = 0;
        for (std::size_t c = 0; c < 3; ++c) largest = std::max(largest, std::abs(a[i + c] - b[i + c]));
        d.largest = std::max(d.largest, largest);
        if (largest > 0) ++d.pixels;
    }
    return d;
}

class SpriteBatchReadBack : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = std::make_unique<RendererTest::GLWindow>(kWidth, kHeight);
        ASSERT_TRUE(window_->Counted());
        // Each twice: the cache hands out one texture per name, with the
        // mipmaps of its first request.
        for (const char* suffix : {"", "_mipmapped"}) {
            ASSERT_TRUE(TestSupport::WriteImage(folder_.Path(std::string("sheet") + suffix + ".png"), 2 * kCell,
                                                kCell, Sheet()));
            ASSERT_TRUE(TestSupport::WriteImage(folder_.Path(std::string("clear") + suffix + ".png"), kCell, kCell,
                                                std::vector<std::uint8_t>(kCell * kCell * 4, 0)));
        }
    }
    void TearDown() override { window_.reset(); }

    Renderer::IRenderer* Renderer() { return window_->Counted().Get(); }

    TestSupport::TempFolder folder_{"sprite_batch"};
    std::unique_ptr<RendererTest::GLWindow> window_;
};

// Rotated sprites at one texel per pixel and larger, tinted and see-through
// ones among them, with and without mipmaps: the batch shows what the
// sprites one by one show, up to the rounding of a different but equal
// geometry (one step of a channel on a few edge pixels).
TEST_F(SpriteBatchReadBack, BatchesShowWhatSpritesOneByOneShow) {
    for (const bool mipmaps : {false, true}) {
        SCOPED_TRACE(mipmaps ? "mipmaps" : "no mipmaps");
        auto sheet = Renderer::GetTexture(folder_.Path(mipmaps ? "sheet_mipmapped.png" : "sheet.png"), mipmaps);
        auto clear = Renderer::GetTexture(folder_.Path(mipmaps ? "clear_mipmapped.png" : "clear.png"), mipmaps);
        ASSERT_TRUE(sheet && clear);
        const std::vector<Placement> pile = Pile(60, 1.0f, 2.5f, 7);
        Engine::RenderQueue::BatchStatistics statistics;
        const auto batched = DrawPile(Renderer(), pile, sheet, clear, false, &statistics);
        const auto single = DrawPile(Renderer(), pile, sheet, clear, true);
        const Difference d = Compare(batched, single);
        EXPECT_LE(d.largest, 2);
        EXPECT_LT(d.pixels, kWidth * kHeight / 100);
        // The batch took every path: one layered batch, each ball cut to
        // its visible texels (the block is visible to its edges), the cores
        // of the nearer opaque sprites drawn first.
        EXPECT_EQ(statistics.batches, 1);
        EXPECT_EQ(statistics.layeredBatches, 1);
        EXPECT_EQ(statistics.sprites, 30);
        EXPECT_GT(statistics.opaqueCores, 10);
    }
}

// Sprites that shrink a mipmapped texture keep the mipmap filter; cells as
// small as these keep their whole quad too (the coarser levels their samples
// read spread a texel across the cell): the picture stays that of the
// sprites one by one.
TEST_F(SpriteBatchReadBack, ShrunkSpritesKeepTheirMipmaps) {
    auto sheet = Renderer::GetTexture(folder_.Path("sheet_mipmapped.png"), true);
    auto clear = Renderer::GetTexture(folder_.Path("clear_mipmapped.png"), true);
    const std::vector<Placement> pile = Pile(40, 0.3f, 0.6f, 11);
    Engine::RenderQueue::BatchStatistics statistics;
    const auto batched = DrawPile(Renderer(), pile, sheet, clear, false, &statistics);
    const auto single = DrawPile(Renderer(), pile, sheet, clear, true);
    const Difference d = Compare(batched, single);
    EXPECT_LE(d.largest, 1);
    EXPECT_EQ(statistics.batches, 1);
    EXPECT_EQ(statistics.sprites, 0);
    EXPECT_EQ(statistics.layeredBatches, 0);
}

// A 256 x 256 backdrop-like picture: clear sky above a hill with a clear
// notch, both edges hard and bright. Rows top first.
std::vector<std::uint8_t> Panel() {
    constexpr int side = 256;
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const float ridge = 150.0f + 30.0f * std::sin(static_cast<float>(x) * 0.05f);
            const float below = static_cast<float>(y) - ridge;
            std::uint8_t alpha = below > 0.0f ? 255 : 0;
            if (x > 200 && x < 230 && y > 170 && y < 200) alpha = 0;
            // A bright rim along the hard edges: what coarser levels smear
            // past them shows plainly.
            const bool rim = below < 6.0f || (x > 194 && x < 236 && y > 164 && y < 206);
            const std::uint8_t red = static_cast<std::uint8_t>(rim ? 255 : x);
            const std::uint8_t green = static_cast<std::uint8_t>(rim ? 255 : 255 - y);
            const std::uint8_t blue = static_cast<std::uint8_t>(rim ? 255 : (x * y) & 0xFF);
            pixels.insert(pixels.end(), {red, green, blue, alpha});
        }
    return pixels;
}

// One sprite of the whole picture, drawn as a sprite (the queue may cut it)
// or as the same quad through a plain mesh item (never cut), that one with
// the renderer's nearest-level filtering on or off.
std::vector<std::uint8_t> DrawPanel(Renderer::IRenderer* renderer, const SmartPointer<Renderer::ITexture>& panel,
                                    const Math::Matrix4& world, bool asSprite, bool nearestLevel,
                                    Engine::RenderQueue::BatchStatistics& statistics) {
    Engine::RenderQueue queue;
    queue.SetRenderer(renderer);
    renderer->SetViewport({0, 0, kWidth, kHeight, 0.0f, 1.0f});
    renderer->SetProjectionMatrix(Math::Matrix4::Perspective(45.0f, static_cast<float>(kWidth) / kHeight, 0.1f,
                                                             10000.0f));
    renderer->SetViewMatrix(Math::Matrix4::Translation(0, 0, -PixelDistance(kHeight)));
    renderer->Clear({0.1f, 0.2f, 0.3f, 1.0f}, 1.0f, 0);
    Engine::RenderItem item;
    item.subMeshIndex = 0;
    item.texture = panel;
    item.worldMatrix = world;
    if (asSprite) {
        item.spriteQuad = true;
    } else {
        item.mesh = queue.GetUnitQuad();
        item.effect = queue.GetSpriteEffect();
        item.primitiveType = Renderer::kPrimitiveTriangles;
    }
    queue.Submit(item);
    queue.ResetBatchStatistics();
    renderer->SetNearestLevelFiltering(nearestLevel);
    queue.Flush();
    renderer->SetNearestLevelFiltering(false);
    queue.Clear();
    statistics = queue.GetBatchStatistics();
    return renderer->ReadPixels();
}

// A large sprite alone with its mipmapped picture, drawn one texel to the
// pixel, a little shrunk, halved and turned: the queue cuts it to the part
// its samples can show at the mipmap levels they read, and shrunk, samples
// the one nearest level; the picture stays the one the whole quad gives with
// that filter. A small one keeps the plain draw and the blend of levels.
TEST_F(SpriteBatchReadBack, LargeLoneSpritesAreCutWithoutChangingThePicture) {
    ASSERT_TRUE(TestSupport::WriteImage(folder_.Path("panel.png"), 256, 256, Panel()));
    auto panel = Renderer::GetTexture(folder_.Path("panel.png"), true);
    ASSERT_TRUE(panel);
    struct Row {
        const char* name;
        float scale, angle;
        bool cut, nearestLevel;
    };
    const Row rows[] = {
        {"one texel a pixel", 256.0f, 0.0f, true, false},
        {"a little shrunk", 230.0f, 0.0f, true, true},
        {"half", 128.0f, 0.0f, true, true},
        {"a little shrunk and turned", 220.0f, 0.4f, true, true},
        {"small", 40.0f, 0.0f, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Math::Matrix4 world =
            Math::Matrix4::RotationZ(row.angle) * Math::Matrix4::Scaling(row.scale, row.scale, 1.0f);
        Engine::RenderQueue::BatchStatistics cut, whole;
        const auto sprite = DrawPanel(Renderer(), panel, world, true, false, cut);
        const auto reference = DrawPanel(Renderer(), panel, world, false, row.nearestLevel, whole);
        const Difference d = Compare(sprite, reference);
        EXPECT_LE(d.largest, 1);
        EXPECT_LT(d.pixels, kWidth * kHeight / 200);
        EXPECT_EQ(cut.sprites, row.cut ? 1 : 0);
        EXPECT_EQ(whole.batches, 0);
    }
}

// A 256 x 256 mountain: an opaque triangle from the bottom corners to the
// top middle with a bright rim along its slopes, clear around it. Rows top
// first. Its visible box is the whole picture.
std::vector<std::uint8_t> Mountain() {
    constexpr int side = 256;
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // Distance inside the slopes, in texels (the slopes fall one
            // texel across for every two down).
            const float inside = static_cast<float>(y) * 0.5f - std::fabs(static_cast<float>(x) - 127.5f);
            const std::uint8_t alpha = inside >= 0.0f ? 255 : 0;
            const bool rim = inside < 4.0f;
            const std::uint8_t red = static_cast<std::uint8_t>(rim ? 255 : 90 + x / 4);
            const std::uint8_t green = static_cast<std::uint8_t>(rim ? 255 : 60 + y / 4);
            pixels.insert(pixels.end(), {red, green, 40, alpha});
        }
    return pixels;
}

// The fragments the rasteriser makes while the queue draws `world`'s sprite
// of `picture` (an occlusion query: nothing is tested, so every fragment
// counts), and the picture.
std::vector<std::uint8_t> CountPanel(Renderer::IRenderer* renderer, const SmartPointer<Renderer::ITexture>& picture,
                                     const Math::Matrix4& world, bool asSprite, bool nearestLevel,
                                     GLuint& fragments) {
    // OpenGL 1.5's queries, through the driver's entry points.
    const auto genQueries = reinterpret_cast<PFNGLGENQUERIESPROC>(SDL_GL_GetProcAddress("glGenQueries"));
    const auto beginQuery = reinterpret_cast<PFNGLBEGINQUERYPROC>(SDL_GL_GetProcAddress("glBeginQuery"));
    const auto endQuery = reinterpret_cast<PFNGLENDQUERYPROC>(SDL_GL_GetProcAddress("glEndQuery"));
    const auto getQuery = reinterpret_cast<PFNGLGETQUERYOBJECTUIVPROC>(SDL_GL_GetProcAddress("glGetQueryObjectuiv"));
    const auto deleteQueries = reinterpret_cast<PFNGLDELETEQUERIESPROC>(SDL_GL_GetProcAddress("glDeleteQueries"));
    fragments = 0;
    if (!genQueries || !beginQuery || !endQuery || !getQuery || !deleteQueries) return {};
    GLuint query = 0;
    genQueries(1, &query);
    Engine::RenderQueue::BatchStatistics statistics;
    std::vector<std::uint8_t> pixels;
    beginQuery(GL_SAMPLES_PASSED, query);
    pixels = DrawPanel(renderer, picture, world, asSprite, nearestLevel, statistics);
    endQuery(GL_SAMPLES_PASSED);
    getQuery(query, GL_QUERY_RESULT, &fragments);
    deleteQueries(1, &query);
    return pixels;
}

// A large picture drawn shrunk whose visible part is far from a rectangle
// is cut to the outline of its visible texels grown by the spread of the
// mipmap levels its samples read, not to its visible box: the picture stays
// the one the whole quad gives with the nearest-level filter, and the clear
// corners beside the slopes make no fragments. The box of this mountain is
// the whole quad; the outline leaves out much of the clear half where the
// spread is small beside the picture (halved, it reaches 64 texels, a
// quarter of the picture, and little is left to cut).
TEST_F(SpriteBatchReadBack, LargePicturesAreCutToTheOutlineOfWhatTheyShow) {
    ASSERT_TRUE(TestSupport::WriteImage(folder_.Path("mountain.png"), 256, 256, Mountain()));
    auto mountain = Renderer::GetTexture(folder_.Path("mountain.png"), true);
    ASSERT_TRUE(mountain);
    struct Row {
        const char* name;
        float scale, angle;
        bool nearestLevel;
        double most;  // the fragments at most, as a share of the quad's pixels
    };
    const Row rows[] = {
        {"a little shrunk", 230.0f, 0.0f, true, 0.9},
        {"shrunk and turned", 200.0f, 0.3f, true, 0.9},
        {"halved", 128.0f, 0.0f, true, 1.01},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Math::Matrix4 world =
            Math::Matrix4::RotationZ(row.angle) * Math::Matrix4::Scaling(row.scale, row.scale, 1.0f);
        GLuint cut = 0, whole = 0;
        const auto sprite = CountPanel(Renderer(), mountain, world, true, false, cut);
        const auto reference = CountPanel(Renderer(), mountain, world, false, row.nearestLevel, whole);
        ASSERT_FALSE(sprite.empty());
        const Difference d = Compare(sprite, reference);
        EXPECT_LE(d.largest, 1);
        EXPECT_LT(d.pixels, kWidth * kHeight / 200);
        // The whole quad makes about one fragment a pixel of its area.
        const double area = static_cast<double>(row.scale) * row.scale;
        EXPECT_NEAR(static_cast<double>(whole) / area, 1.0, 0.03);
        EXPECT_LT(static_cast<double>(cut) / area, row.most) << cut << " fragments of " << area;
    }
}

// A cell squeezed to one texel (a zero scale in the texture matrix) shows
// that texel's colour over the whole quad, batched or not.
TEST_F(SpriteBatchReadBack, ACellSqueezedToOneTexelStillShowsIt) {
    auto sheet = Renderer::GetTexture(folder_.Path("sheet.png"), false);
    ASSERT_TRUE(sheet);
    Engine::RenderQueue queue;
    queue.SetRenderer(Renderer());
    Renderer()->SetProjectionMatrix(Math::Matrix4::Orthographic(0.0f, kWidth, 0.0f, kHeight));
    Renderer()->SetViewMatrix(Math::Matrix4::Identity());
    Renderer()->Clear({0, 0, 0, 1}, 1.0f, 0);
    Engine::RenderItem items[2];
    for (int i = 0; i < 2; ++i) {
        Engine::RenderItem& item = items[i];
        item.spriteQuad = true;
        item.subMeshIndex = 0;
        item.texture = sheet;
        item.worldMatrix = Math::Matrix4::Translation(80.0f + 160.0f * static_cast<float>(i), 120.0f, 0.0f) *
                           Math::Matrix4::Scaling(40, 40, 1);
        // The middle of the ball cell: opaque.
        item.textureMatrix = Math::Matrix4::Translation(16.5f / 64.0f, 16.5f / 32.0f, 0.0f) *
                             Math::Matrix4::Scaling(0.0f, 0.0f, 1.0f);
        queue.Submit(item);
    }
    queue.Flush();
    queue.Clear();
    const auto frame = Renderer()->ReadPixels();
    // The texel (16, 15) of the sheet's top row first image: rows flip on
    // upload, so image row 31 - 16 = 15 holds texture row 16.
    const RendererTest::Rgb texel{40 + 6 * 16, 250 - 7 * 15, 60};
    EXPECT_TRUE(RendererTest::Near(RendererTest::PixelAt(frame, kWidth, 80, 120), texel, 3));
    EXPECT_TRUE(RendererTest::Near(RendererTest::PixelAt(frame, kWidth, 240, 120), texel, 3));
    EXPECT_TRUE(RendererTest::Near(RendererTest::PixelAt(frame, kWidth, 160, 120), {0, 0, 0}));
}

}  // namespace
