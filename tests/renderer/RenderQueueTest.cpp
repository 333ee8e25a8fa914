// The render queue through the recording renderer: routing of every kind of
// item, the opaque and depth sorts, how each pass draws, the backgrounds'
// shared states, the screen-space projection, the overlay list, and the
// current-queue pointer.

#include "Engine_Mesh.h"
#include "Engine_RenderQueue.h"
#include "Math_Matrix4.h"
#include "RecordingRenderer.h"
#include "Renderer_EffectFactory.h"
#include "Renderer_Enumerations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using RendererTest::RecordingRenderer;

// Records what was current at every draw call (without adding reads to the
// call log).
class DrawCapture : public RecordingRenderer {
public:
    // One entry per draw call: the colour, matrices and viewport last passed to the overriding
    // setters below, the call text naming the draw, and three arrays that stay empty unless
    // DrawRange can copy them.
    struct DrawnItem {
        Math::Color color;
        Math::Matrix4 world, view, projection;
        Renderer::ViewportRect viewport;
        std::string call;
        // Copies of the client arrays of a DrawRange.
        std::vector<float> positions, colors, uvs;
    };
    // Kept in call order; Capture appends an entry and DrawRange then fills drawn.back(), so
    // nothing else may push an entry between the two.
    std::vector<DrawnItem> drawn;
    // Whether a draw through 32-bit indices copies the vertices they name
    // (only where the test's arrays hold every index drawn: the sub-mesh
    // fixtures name indices they do not have).
    bool followIndices = false;

    // Each setter override caches its argument and then forwards it to the base class, so the
    // base's call log and state come out as they would without the capture.
    void SetCurrentColor(const Math::Color& c) override {
        color_ = c;
        RecordingRenderer::SetCurrentColor(c);
    }
    void SetWorldMatrix(const Math::Matrix4& m) override {
        world_ = m;
        RecordingRenderer::SetWorldMatrix(m);
    }
    void SetViewMatrix(const Math::Matrix4& m) override {
        view_ = m;
        RecordingRenderer::SetViewMatrix(m);
    }
    void SetProjectionMatrix(const Math::Matrix4& m) override {
        projection_ = m;
        RecordingRenderer::SetProjectionMatrix(m);
    }
    void SetViewport(const Renderer::ViewportRect& r) override {
        viewport_ = r;
        RecordingRenderer::SetViewport(r);
    }
    // Capture runs first so that drawn.back() is this call's entry. For example, a non-indexed
    // DrawRange(0, 5) copies vertices 0 to 5: 18 position floats, 24 colour floats and 12 texture
    // floats when all three arrays are set.
    void DrawRange(int first, int last) override {
        Capture("DrawRange(" + std::to_string(first) + ", " + std::to_string(last) + ")");
        // The arrays as they are at the draw, vertex by vertex in the order
        // drawn (vertices first..last, or those 32-bit indices name).
        DrawnItem& d = drawn.back();
        // Copies happen only for a range with first at least 0 and last at least first, and only
        // with no index array or with a 32-bit one while followIndices is on. A 16-bit index array
        // leaves indices32_ null, so its draws never copy, and an inverted or negative range
        // copies nothing.
        if (last >= first && first >= 0 && (!indexed_ || (followIndices && indices32_))) {
            for (int k = first; k <= last; ++k) {
                // With 32-bit indices, k walks the index array and v is the vertex it names;
                // without indices, v is k itself.
                const std::size_t v = indexed_ ? indices32_[k] : static_cast<std::size_t>(k);
                // The strides are three floats per position, four per colour and two per texture
                // coordinate; an array is copied only if its pointer is set.
                if (vertices_) d.positions.insert(d.positions.end(), vertices_ + 3 * v, vertices_ + 3 * v + 3);
                if (colors_) d.colors.insert(d.colors.end(), colors_ + 4 * v, colors_ + 4 * v + 4);
                if (uvs_) d.uvs.insert(d.uvs.end(), uvs_ + 2 * v, uvs_ + 2 * v + 2);
            }
        }
        // Forwarded last, so the base records the draw after its state has been captured.
        RecordingRenderer::DrawRange(first, last);
    }
    // A null pointer turns indexing off; a non-null one is also kept so DrawRange can follow it.
    void SetIndexPointer32(const std::uint32_t* indices) override {
        indexed_ = indices != nullptr;
        indices32_ = indices;
        RecordingRenderer::SetIndexPointer32(indices);
    }
    // indexed_ follows the pointer, but indices32_ is cleared; together with the condition in
    // DrawRange, this keeps 16-bit indexed draws from copying anything.
    void SetIndexPointer16(const std::uint16_t* indices) override {
        indexed_ = indices != nullptr;
        indices32_ = nullptr;
        RecordingRenderer::SetIndexPointer16(indices);
    }
    void SetVertexPointer(const float* xyz) override {
        vertices_ = xyz;
        RecordingRenderer::SetVertexPointer(xyz);
    }
    void SetColorPointer(const float* rgba) override {
        colors_ = rgba;
        RecordingRenderer::SetColorPointer(rgba);
    }
    void SetTexCoordPointer(int unit, const float* uv) override {
        // Only unit 0's coordinates are tracked for copying; other units are just forwarded.
        if (unit == 0) uvs_ = uv;
        RecordingRenderer::SetTexCoordPointer(unit, uv);
    }
    // A plain Draw gets a state snapshot but no array copies.
    void Draw(int count) override {
        Capture("Draw(" + std::to_string(count) + ")");
        RecordingRenderer::Draw(count);
    }
    // The red channel of each drawn item's colour: the tests' item ids.
    std::vector<int> Ids() const {
        std::vector<int> ids;
        // Undoes Id(): a red of 0.07 times 100 lands near 7 but may fall just short in float, so
        // lround rounds to the nearest integer instead of truncating.
        for (const DrawnItem& d : drawn) ids.push_back(static_cast<int>(std::lround(d.color.r * 100.0f)));
        return ids;
    }

private:
    // The three arrays start empty; DrawRange fills them afterwards through drawn.back().
    void Capture(std::string call) { drawn.push_back({color_, world_, view_, projection_, viewport_, std::move(call), {}, {}, {}}); }
    Math::Color color_;
    Math::Matrix4 world_, view_, projection_;
    // The viewport reported for draws made before any SetViewport reaches this object; it matches
    // the 1280 by 768 size the screen-space and overlay tests project into.
    Renderer::ViewportRect viewport_{0, 0, 1280, 768, 0.0f, 1.0f};
    const float* vertices_ = nullptr;
    const float* colors_ = nullptr;
    const float* uvs_ = nullptr;
    bool indexed_ = false;
    const std::uint32_t* indices32_ = nullptr;
};

// A quad record as the GUI and viewport backgrounds make them.
class FakeQuad : public Engine::IScreenRecord {
public:
    // A null effect makes IsRenderable false, which is how the tests build records the queue must
    // refuse.
    Core::SmartPointer<Renderer::Effect> effect;
    Core::SmartPointer<Renderer::ITexture> texture;
    Math::Matrix4 world, textureMatrix;
    // A 10 by 10 square in the z = 0 plane, drawn through the six indices below as two triangles
    // that share the 0-2 diagonal.
    Math::Vector3D vertices[4] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
    Math::Point2D texCoords[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    std::uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    // Set to 0 in the overlay test so that a record binds its states without drawing anything.
    int indexCount = 6;
    Math::Color color{1, 1, 1, 1};
    float depth = 0.0f;
    // Counts PrepareEffect calls; the overlay test expects none for records like this one.
    int prepared = 0;

    Core::SmartPointer<Renderer::Effect> GetEffect() const override { return effect; }
    Core::SmartPointer<Renderer::ITexture> GetTexture() const override { return texture; }
    const Math::Matrix4& GetWorldMatrix() const override { return world; }
    const Math::Matrix4& GetTextureMatrix() const override { return textureMatrix; }
    const Math::Vector3D* GetVertices() const override { return vertices; }
    const Math::Point2D* GetTexCoords() const override { return texCoords; }
    Math::Color GetColor() const override { return color; }
    const std::uint16_t* GetIndices() const override { return indices; }
    int GetIndexCount() const override { return indexCount; }
    float GetDepth() const override { return depth; }
    bool IsRenderable() const override { return static_cast<bool>(effect); }
    void PrepareEffect() override { ++prepared; }
    int GetPrimitiveType() const override { return Renderer::kPrimitiveTriangles; }
};

// Item ids travel in the red channel: Id(7) is (0.07, 0, 0, 1), and DrawCapture::Ids reads it
// back. Ids above 100 would push red past 1.
Math::Color Id(int id) { return {static_cast<float>(id) / 100.0f, 0.0f, 0.0f, 1.0f}; }

// A mesh whose sub-mesh i covers indices 10 i .. 10 i + 1 (so DrawRange tells
// which was drawn), translucent as listed.
Core::SmartPointer<Engine::Mesh> MakeMesh(std::initializer_list<bool> translucent) {
    // For example, MakeMesh({false, true}) gives sub-mesh 0 over indices 0..1, opaque, and
    // sub-mesh 1 over 10..11, translucent. Only three vertices and indices 0..2 exist, so later
    // sub-meshes name indices the mesh lacks. For that reason DrawCapture::followIndices stays off
    // for these meshes.
    Core::SmartPointer<Engine::Mesh> mesh(ENGINE_NEW Engine::Mesh());
    int i = 0;
    for (bool t : translucent) {
        mesh->AddSubMesh({10 * i, 10 * i + 1, t});
        ++i;
    }
    for (int v = 0; v < 3; ++v) mesh->AddVertex({static_cast<float>(v), 0, 0});
    for (int v = 0; v < 3; ++v) mesh->AddIndex(static_cast<std::uint32_t>(v));
    return mesh;
}

// The id goes into the colour and z into the world translation, which is the depth the
// blended-order test varies.
Engine::RenderItem MeshItem(const Core::SmartPointer<Renderer::Effect>& effect,
                            const Core::SmartPointer<Engine::Mesh>& mesh, int subMesh, int id = 0, float z = 0) {
    Engine::RenderItem item;
    item.effect = effect;
    item.mesh = mesh;
    item.subMeshIndex = subMesh;
    item.color = Id(id);
    item.worldMatrix = Math::Matrix4::Translation(0, 0, z);
    return item;
}

// Each call makes a new FakeTexture, so two sprites from here share a texture only if a test
// reassigns it. Effect and mesh are left unset; the routing test expects the queue to supply them.
Engine::RenderItem Sprite(bool screenSpace, int id = 0, float z = 0) {
    Engine::RenderItem item;
    item.spriteQuad = true;
    item.screenSpace = screenSpace;
    item.subMeshIndex = 0;
    item.texture = Core::SmartPointer<Renderer::ITexture>(ENGINE_NEW RendererTest::FakeTexture());
    item.color = Id(id);
    item.worldMatrix = Math::Matrix4::Translation(0, 0, z);
    return item;
}

// The four xyz corners of a unit square, twelve floats, shared by every mesh-less item.
const float kCircle[] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};

// No mesh and no effect are set: the item carries only a primitive type and the four vertices of
// kCircle.
Engine::RenderItem MeshLess(int primitiveType, int id = 0, float z = 0) {
    Engine::RenderItem item;
    item.primitiveType = primitiveType;
    item.vertices = kCircle;
    item.vertexCount = 4;
    item.color = Id(id);
    item.worldMatrix = Math::Matrix4::Translation(0, 0, z);
    return item;
}

class RenderQueueTest : public ::testing::Test {
protected:
    // The same capture object is both the global renderer and the queue's renderer, so draws from
    // either path land in one log. The viewport counters point at fixture fields that tests change
    // between flushes.
    void SetUp() override {
        renderer_ = Core::SmartPointer<DrawCapture>(ENGINE_NEW DrawCapture());
        Renderer::SetRenderer(renderer_.Get());
        queue_ = std::make_unique<Engine::RenderQueue>();
        queue_->SetRenderer(renderer_.Get());
        queue_->SetViewportCounters(&viewportCount_, &currentViewport_);
    }
    // Destroys the queue explicitly before the fixture's other members go.
    void TearDown() override { queue_.reset(); }

    // Flush then Clear, as the scene graph does for one viewport.
    void FlushViewport() {
        // The tests read the per-viewport lists as empty only after both steps have run.
        queue_->Flush();
        queue_->Clear();
    }

    Core::SmartPointer<DrawCapture> renderer_;
    std::unique_ptr<Engine::RenderQueue> queue_;
    // One viewport at index 0, which is therefore also the last; tests raise the count to create
    // earlier viewports.
    std::int32_t viewportCount_ = 1;
    std::int32_t currentViewport_ = 0;
    // Serves as the opaque effect: with an opaque sub-mesh it routes to the opaque list, while
    // transparent_ sends even an opaque sub-mesh to the blended list.
    Core::SmartPointer<Renderer::Effect> opaque_ = Renderer::CreateTextEffect();
    Core::SmartPointer<Renderer::Effect> transparent_ = Renderer::CreateTranslucentEffect();
};

// Each case is submitted alone to a fresh queue spanning two viewports. The test then checks which
// of the three lists holds the item and with which effect and mesh it was stored.
TEST_F(RenderQueueTest, RoutesEveryKindOfItem) {
    enum Where { kDropped, kOpaque, kBlended, kScreen };
    // Sub-mesh 0 is opaque and sub-mesh 1 translucent, so index 2 is one past the count.
    auto solid = MakeMesh({false, true});
    auto particle = [&](const Core::SmartPointer<Renderer::Effect>& effect, bool screenSpace) {
        Engine::RenderItem item = MeshItem(effect, solid, 0);
        item.particle = true;
        item.screenSpace = screenSpace;
        return item;
    };
    auto screen = [](Engine::RenderItem item) {
        item.screenSpace = true;
        return item;
    };
    // The effect the stored item must carry: the submitted one, or the queue's shared sprite or
    // particle effect.
    enum Replaced { kAsSubmitted, kSprite, kParticle };
    struct Case {
        const char* name;
        Engine::RenderItem item;
        bool lastViewport;
        Where where;
        Replaced effect;
    };
    // Screen-space items are kept only on the last viewport (index 1 of 2) and dropped on earlier
    // ones. Mesh-less triangles are dropped, while mesh-less lines and points are blended.
    const Case cases[] = {
        {"sprite", Sprite(false), false, kBlended, kSprite},
        {"sprite, last viewport", Sprite(false), true, kBlended, kSprite},
        {"screen-space sprite, last viewport", Sprite(true), true, kScreen, kSprite},
        {"screen-space sprite, earlier viewport", Sprite(true), false, kDropped, kSprite},
        {"mesh-less lines", MeshLess(Renderer::kPrimitiveLines), false, kBlended, kAsSubmitted},
        {"mesh-less points", MeshLess(Renderer::kPrimitivePoints), false, kBlended, kAsSubmitted},
        {"mesh-less triangles", MeshLess(Renderer::kPrimitiveTriangles), true, kDropped, kAsSubmitted},
        {"screen-space circle, last", screen(MeshLess(Renderer::kPrimitiveLines)), true, kScreen, kAsSubmitted},
        {"screen-space circle, earlier", screen(MeshLess(Renderer::kPrimitiveLines)), false, kDropped, kAsSubmitted},
        {"opaque sub-mesh, opaque effect", MeshItem(opaque_, solid, 0), false, kOpaque, kAsSubmitted},
        {"translucent sub-mesh, opaque effect", MeshItem(opaque_, solid, 1), false, kBlended, kAsSubmitted},
        {"opaque sub-mesh, transparent effect", MeshItem(transparent_, solid, 0), false, kBlended, kAsSubmitted},
        {"particle submitted opaque", particle(opaque_, false), false, kOpaque, kParticle},
        {"particle submitted transparent", particle(transparent_, false), false, kBlended, kParticle},
        {"screen-space particle, last", particle(opaque_, true), true, kScreen, kParticle},
        {"mesh item without effect", MeshItem(nullptr, solid, 0), false, kDropped, kAsSubmitted},
        {"sub-mesh -1", MeshItem(opaque_, solid, -1), false, kDropped, kAsSubmitted},
        {"sub-mesh past the count", MeshItem(opaque_, solid, 2), false, kDropped, kAsSubmitted},
        {"screen-space mesh item, bad sub-mesh", screen(MeshItem(opaque_, solid, 5)), true, kDropped, kAsSubmitted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No renderer is set, so only Submit's routing runs here.
        Engine::RenderQueue queue;
        std::int32_t count = 2, index = c.lastViewport ? 1 : 0;
        queue.SetViewportCounters(&count, &index);
        Engine::RenderItem item = c.item;
        // Saved before Submit so that the expected effect is the one submitted, whatever Submit
        // does with item.
        const auto submittedEffect = item.effect;
        queue.Submit(item);

        const int inOpaque = static_cast<int>(queue.GetOpaqueItems().size());
        const int inBlended = static_cast<int>(queue.GetBlendedItems().size());
        const int inScreen = static_cast<int>(queue.GetScreenSpaceItems().size());
        EXPECT_EQ(inOpaque, c.where == kOpaque ? 1 : 0);
        EXPECT_EQ(inBlended, c.where == kBlended ? 1 : 0);
        EXPECT_EQ(inScreen, c.where == kScreen ? 1 : 0);
        // A dropped item leaves nothing to inspect.
        if (c.where == kDropped) continue;
        const Engine::RenderItem& stored = c.where == kOpaque    ? queue.GetOpaqueItems()[0]
                                           : c.where == kBlended ? queue.GetBlendedItems()[0]
                                                                 : queue.GetScreenSpaceItems()[0];
        const Renderer::Effect* expected = c.effect == kSprite     ? queue.GetSpriteEffect().Get()
                                           : c.effect == kParticle ? queue.GetParticleEffect().Get()
                                                                   : submittedEffect.Get();
        EXPECT_EQ(stored.effect.Get(), expected);
        // Sprites are stored with the queue's unit quad as their mesh.
        if (c.effect == kSprite) {
            EXPECT_EQ(stored.mesh.Get(), queue.GetUnitQuad().Get());
        }
    }
}

// The quad has one translucent sub-mesh over indices 0..5 and six vertices, with index i naming
// vertex i. Its triangles are (-,-)(+,-)(+,+) and (+,+)(-,+)(-,-). Each texture coordinate is its
// position plus 0.5, so (-0.5, -0.5) maps to (0, 0).
TEST_F(RenderQueueTest, UnitQuadIsACentredSquareOfTwoTriangles) {
    const Engine::Mesh& quad = *queue_->GetUnitQuad();
    ASSERT_EQ(quad.GetSubMeshCount(), 1);
    EXPECT_EQ(quad.GetSubMesh(0).first, 0);
    EXPECT_EQ(quad.GetSubMesh(0).last, 5);
    EXPECT_TRUE(quad.GetSubMesh(0).translucent);
    const float expected[6][4] = {{-0.5f, -0.5f, 0, 0}, {0.5f, -0.5f, 1, 0}, {0.5f, 0.5f, 1, 1},
                                  {0.5f, 0.5f, 1, 1},   {-0.5f, 0.5f, 0, 1}, {-0.5f, -0.5f, 0, 0}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(quad.GetVertices()[i].x, expected[i][0]);
        EXPECT_EQ(quad.GetVertices()[i].y, expected[i][1]);
        EXPECT_EQ(quad.GetTexCoords()[i].x, expected[i][2]);
        EXPECT_EQ(quad.GetTexCoords()[i].y, expected[i][3]);
        EXPECT_EQ(quad.GetIndices()[i], static_cast<std::uint32_t>(i));
    }
}

// Seven opaque items spread over two effects, two meshes and several sub-meshes; only relative
// positions are checked, since this test leaves the order between groups open.
TEST_F(RenderQueueTest, OpaqueItemsGroupedByEffectMeshAndSubMesh) {
    auto other = Renderer::CreateTextEffect();
    auto meshA = MakeMesh({false, false, false, false});
    auto meshB = MakeMesh({false, false, false, false});
    // Interleaved submissions; ids 1..7.
    Engine::RenderItem items[] = {
        MeshItem(opaque_, meshA, 3, 1), MeshItem(other, meshA, 0, 2), MeshItem(opaque_, meshB, 0, 3),
        MeshItem(opaque_, meshA, 1, 4), MeshItem(other, meshA, 0, 5), MeshItem(opaque_, meshA, 1, 6),
        MeshItem(opaque_, meshB, 2, 7),
    };
    for (auto& item : items) queue_->Submit(item);
    FlushViewport();

    const std::vector<int> ids = renderer_->Ids();
    ASSERT_EQ(ids.size(), 7u);
    // The index of an id in draw order; an id never drawn gives ids.size().
    auto position = [&](int id) { return std::find(ids.begin(), ids.end(), id) - ids.begin(); };
    // Within one effect and mesh: sub-mesh 1 (twice, in submission order)
    // before sub-mesh 3.
    EXPECT_LT(position(4), position(6));
    EXPECT_LT(position(6), position(1));
    EXPECT_LT(position(3), position(7));
    // Each effect's items, and within it each mesh's, are contiguous.
    auto contiguous = [&](std::vector<int> group) {
        std::vector<long> at;
        for (int id : group) at.push_back(position(id));
        return *std::max_element(at.begin(), at.end()) - *std::min_element(at.begin(), at.end()) ==
               static_cast<long>(group.size()) - 1;
    };
    EXPECT_TRUE(contiguous({2, 5}));
    // All of opaque_'s items sit together, and within them meshA's {1, 4, 6} and meshB's {3, 7}
    // each form one run.
    EXPECT_TRUE(contiguous({1, 3, 4, 6, 7}));
    EXPECT_TRUE(contiguous({1, 4, 6}));
    EXPECT_TRUE(contiguous({3, 7}));
    // Items with the same effect, mesh and sub-mesh keep their submission order.
    EXPECT_LT(position(2), position(5));
}

// The depths are the world z values 2, 1, 1, -1, NaN and 1 for ids 1..6. Drawing goes lowest z
// first: -1 (id 4), then the three at z 1 in submission order (2, 3, 6), then 2 (id 1), with NaN
// (id 5) last. Sprites, a mesh item and a mesh-less line share one sorted list.
TEST_F(RenderQueueTest, BlendedItemsBackToFrontTiesInSubmissionOrder) {
    auto mesh = MakeMesh({true});
    Engine::RenderItem items[] = {
        Sprite(false, 1, 2.0f),
        MeshItem(opaque_, mesh, 0, 2, 1.0f),
        MeshLess(Renderer::kPrimitiveLines, 3, 1.0f),
        Sprite(false, 4, -1.0f),
        Sprite(false, 5, NAN),
        Sprite(false, 6, 1.0f),
    };
    for (auto& item : items) queue_->Submit(item);
    FlushViewport();
    EXPECT_EQ(renderer_->Ids(), (std::vector<int>{4, 2, 3, 6, 1, 5}));
}

// Consecutive blended sprites of one texture go out as one array and one
// draw, each quad through its own world and texture matrices in its own
// colour; a sprite of another texture between them (by depth) splits the run,
// so the depth order stands.
TEST_F(RenderQueueTest, ConsecutiveSpritesOfOneTextureDrawAsOneArray) {
    const Core::SmartPointer<Renderer::ITexture> a(ENGINE_NEW RendererTest::FakeTexture());
    const Core::SmartPointer<Renderer::ITexture> b(ENGINE_NEW RendererTest::FakeTexture());
    // The world matrix scales the unit quad to 2 by 4 and moves it to (x, 0, z). The texture
    // matrix maps each corner's coordinate u to 0.5 + 0.5 u and v to 0.25 + 0.25 v.
    auto sprite = [](const Core::SmartPointer<Renderer::ITexture>& texture, int id, float x, float z) {
        Engine::RenderItem item = Sprite(false, id, z);
        item.texture = texture;
        item.worldMatrix = Math::Matrix4::Translation(x, 0, z) * Math::Matrix4::Scaling(2, 4, 1);
        item.textureMatrix = Math::Matrix4::Translation(0.5f, 0.25f, 0) * Math::Matrix4::Scaling(0.5f, 0.25f, 1);
        return item;
    };
    Engine::RenderItem items[] = {sprite(a, 1, 0, -3), sprite(a, 2, 10, -3), sprite(b, 3, 0, -2),
                                  sprite(a, 4, 0, -1), sprite(a, 5, 10, -1), sprite(a, 6, 20, -1)};
    // Batches are indexed with every index present in their arrays, so DrawCapture may copy the
    // vertices those indices name.
    renderer_->followIndices = true;
    for (auto& item : items) queue_->Submit(item);
    FlushViewport();

    ASSERT_EQ(renderer_->drawn.size(), 3u);
    EXPECT_EQ(renderer_->drawn[0].call, "DrawRange(0, 11)");
    EXPECT_EQ(renderer_->drawn[1].call, "DrawRange(0, 5)");
    EXPECT_EQ(renderer_->drawn[2].call, "DrawRange(0, 17)");
    std::vector<const void*> bound;
    // Calls with a null pointer unbind the texture and are left out.
    for (const auto& call : renderer_->CallsNamed("SetTexture"))
        if (call.pointer) bound.push_back(call.pointer);
    EXPECT_EQ(bound, (std::vector<const void*>{a.Get(), b.Get(), a.Get()}));

    // The batches are drawn in world space, with identity texture matrices.
    const auto& last = renderer_->drawn[2];
    // Each quad's transform is already applied to its vertices, so the batch draws under an
    // identity world matrix.
    EXPECT_EQ(last.world, Math::Matrix4::Identity());
    ASSERT_EQ(last.positions.size(), 18u * 3u);
    ASSERT_EQ(last.colors.size(), 18u * 4u);
    ASSERT_EQ(last.uvs.size(), 18u * 2u);
    // Each quad as the unit quad's two triangles.
    const float corners[6][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f},
                                 {0.5f, 0.5f},   {-0.5f, 0.5f}, {-0.5f, -0.5f}};
    for (std::size_t quad = 0; quad < 3; ++quad)
        for (std::size_t k = 0; k < 6; ++k) {
            const std::size_t v = quad * 6 + k;
            // Worked example: in quad 1, corner 0 (-0.5, -0.5) lands at x = 10 + 2 * -0.5 = 9, y =
            // 4 * -0.5 = -2 and z = -1. Its texture coordinates are (0.5, 0.25), and its red is
            // 0.05 from id 5.
            EXPECT_FLOAT_EQ(last.positions[3 * v], 10.0f * static_cast<float>(quad) + 2.0f * corners[k][0]);
            EXPECT_FLOAT_EQ(last.positions[3 * v + 1], 4.0f * corners[k][1]);
            EXPECT_FLOAT_EQ(last.positions[3 * v + 2], -1.0f);
            EXPECT_FLOAT_EQ(last.uvs[2 * v], 0.5f + 0.5f * (corners[k][0] + 0.5f));
            EXPECT_FLOAT_EQ(last.uvs[2 * v + 1], 0.25f + 0.25f * (corners[k][1] + 0.5f));
            EXPECT_FLOAT_EQ(last.colors[4 * v], static_cast<float>(4 + quad) / 100.0f);
            EXPECT_FLOAT_EQ(last.colors[4 * v + 3], 1.0f);
        }
}

// Three single items are flushed in turn: a sprite, a mesh-less line item and a particle. Each is
// checked through the order of its recorded calls.
TEST_F(RenderQueueTest, ItemsDrawnWithTheirEffectTextureAndColour) {
    // A sprite: its texture goes into the sprite effect's slot 1 and unit 0.
    Engine::RenderItem sprite = Sprite(false, 7);
    queue_->Submit(sprite);
    FlushViewport();
    EXPECT_EQ(queue_->GetSpriteEffect()->GetTexture(1).Get(), sprite.texture.Get());
    std::vector<std::string> texts = renderer_->Texts();
    // The index of the first call with that text; a missing call adds a failure and returns
    // texts.size().
    auto at = [&](const std::string& call) {
        const auto found = std::find(texts.begin(), texts.end(), call);
        if (found == texts.end()) ADD_FAILURE() << "no call " << call;
        return found - texts.begin();
    };
    ASSERT_EQ(renderer_->drawn.size(), 1u);
    // The unit quad's six vertices.
    EXPECT_EQ(renderer_->drawn[0].call, "DrawRange(0, 5)");
    EXPECT_LT(at("SetTexture(0, texture)"), at("DrawRange(0, 5)"));
    // The texture is unbound after the draw.
    EXPECT_LT(at("DrawRange(0, 5)"), at("SetTexture(0, none)"));
    // The item's colour comes after the sprite effect's white.
    EXPECT_LT(at("SetCurrentColor((1 1 1 1))"), at("SetCurrentColor((0.07 0 0 1))"));

    // A circle: the line effect's states, the item's colour, a plain draw of
    // its vertex count, and the arrays let go afterwards.
    renderer_->ClearCalls();
    // ClearCalls empties only the base log, so the capture's own list has to be cleared as well.
    renderer_->drawn.clear();
    Engine::RenderItem circle = MeshLess(Renderer::kPrimitiveLines, 9);
    queue_->Submit(circle);
    FlushViewport();
    texts = renderer_->Texts();
    ASSERT_EQ(renderer_->drawn.size(), 1u);
    // kCircle's four vertices, drawn by count rather than by index range.
    EXPECT_EQ(renderer_->drawn[0].call, "Draw(4)");
    // Id(9) divides 9 by 100 in float, which gives the same float as the literal 0.09f, so the
    // exact comparison holds.
    EXPECT_EQ(renderer_->drawn[0].color.r, 0.09f);
    EXPECT_LT(at("SetPrimitiveType(1)"), at("Draw(4)"));
    EXPECT_LT(at("SetVertexPointer(set)"), at("Draw(4)"));
    EXPECT_LT(at("Draw(4)"), at("SetVertexPointer(none)"));
    // The vertex array is released after the draw, so no pointer into kCircle stays set.
    EXPECT_EQ(renderer_->vertexPointer, nullptr);

    // A particle: drawn with the particle effect and its own blend factors.
    renderer_->ClearCalls();
    Engine::RenderItem particle = MeshItem(opaque_, MakeMesh({false}), 0, 3);
    particle.particle = true;
    // The blend factors come from the item itself and must be recorded before the draw of sub-mesh
    // 0's range 0..1.
    particle.sourceBlend = Renderer::kBlendOne;
    particle.destinationBlend = Renderer::kBlendOne;
    queue_->Submit(particle);
    FlushViewport();
    texts = renderer_->Texts();
    EXPECT_LT(at("SetAlphaBlending(1, 1, true)"), at("DrawRange(0, 1)"));
}

// Items whose effect has nothing to draw with are skipped, in the queue's lists and in the overlay
// alike, and the items after them still draw.
TEST_F(RenderQueueTest, EntriesWithoutDrawableStatesAreSkipped) {
    // An effect with no technique, and one whose technique has no pass.
    Core::SmartPointer<Renderer::Effect> empty(ENGINE_NEW Renderer::Effect());
    Core::SmartPointer<Renderer::Effect> passless(ENGINE_NEW Renderer::Effect());
    passless->AddTechnique(Core::SmartPointer<Renderer::Technique>(ENGINE_NEW Renderer::Technique()));
    auto mesh = MakeMesh({false});
    Engine::RenderItem items[] = {MeshItem(empty, mesh, 0, 1), MeshItem(passless, mesh, 0, 2),
                                  MeshItem(opaque_, mesh, 0, 3)};
    for (auto& item : items) queue_->Submit(item);
    Engine::RenderItem effectless = MeshLess(Renderer::kPrimitiveTriangles, 4);
    effectless.screenSpace = true;  // screen-space items are not checked at submission
    queue_->Submit(effectless);
    // The screen-space item is stored even though it has no effect, yet nothing of it gets drawn.
    ASSERT_EQ(queue_->GetScreenSpaceItems().size(), 1u);
    FlushViewport();
    // Only id 3, the item with a usable effect, is drawn.
    EXPECT_EQ(renderer_->Ids(), (std::vector<int>{3}));

    auto object = Core::SmartPointer<FakeQuad>(ENGINE_NEW FakeQuad());
    object->effect = empty;
    // This record counts as renderable because an effect is set, even though that effect has no
    // technique.
    queue_->AddScreenObject(object);
    queue_->DrawScreenObjects();
    EXPECT_EQ(renderer_->Ids(), (std::vector<int>{3}));
    // Drawing empties the overlay list even when nothing was drawn.
    EXPECT_EQ(queue_->GetScreenObjectCount(), 0);
}

TEST_F(RenderQueueTest, EqualBackgroundsSaveApplyAndRestoreOnce) {
    auto texture = Core::SmartPointer<Renderer::ITexture>(ENGINE_NEW RendererTest::FakeTexture());
    // Three backgrounds with equal effect, texture and matrices, which the queue handles as one
    // run.
    FakeQuad background;
    background.texture = texture;
    for (int i = 0; i < 3; ++i) queue_->SubmitBackground(background);
    FakeQuad bare;  // no texture: ignored
    queue_->SubmitBackground(bare);
    // The bare record was not stored.
    EXPECT_EQ(queue_->GetBackgroundCount(), 3);

    // This state is set before the flush so the test can see it given back afterwards.
    const Math::Matrix4 projection = Math::Matrix4::Scaling(2, 2, 2);
    renderer_->SetProjectionMatrix(projection);
    renderer_->SetViewport({100, 50, 400, 300, 0.0f, 1.0f});
    renderer_->ClearCalls();
    queue_->Flush();

    // The background effect's depth state: read once by the save, set by
    // the pass and by the restore.
    EXPECT_EQ(renderer_->CountCalls("GetDepthBuffer"), 1);
    EXPECT_EQ(renderer_->CountCalls("SetDepthBuffer"), 2);
    EXPECT_EQ(renderer_->CountCalls("DrawRange"), 3);
    EXPECT_EQ(renderer_->CallsNamed("SetTexture")[0].args, "0, texture");
    // One bind before the first draw and one unbind after the last, not one pair per background.
    EXPECT_EQ(renderer_->CountCalls("SetTexture"), 2);
    // Drawn in the viewport's own pixels; the matrices given back afterwards.
    ASSERT_EQ(renderer_->drawn.size(), 3u);
    // Orthographic(100, 500, 50, 350) spans the viewport's pixels: x from 100 to 100 + 400 and y
    // from 50 to 50 + 300.
    EXPECT_EQ(renderer_->drawn[0].projection, Math::Matrix4::Orthographic(100, 500, 50, 350));
    EXPECT_EQ(renderer_->drawn[0].view, Math::Matrix4::Identity());
    EXPECT_EQ(renderer_->GetProjectionMatrix(), projection);
    EXPECT_EQ(renderer_->GetTextureMatrix(0), Math::Matrix4::Identity());

    // Clear drops the submitted backgrounds.
    queue_->Clear();
    EXPECT_EQ(queue_->GetBackgroundCount(), 0);
}

// Each of two viewports submits a screen-space sprite and a scene sprite. The screen-space one
// from viewport 0 is dropped, and the one from viewport 1 is drawn after both scene sprites, so
// the ids come out 2, 2, 1.
TEST_F(RenderQueueTest, ScreenSpaceItemsDrawnOncePerFrameAtWindowPixels) {
    viewportCount_ = 2;
    const Math::Matrix4 view = Math::Matrix4::Translation(1, 2, 3);
    renderer_->SetViewMatrix(view);
    // A half-width viewport, so the test can see the screen pass switch to the whole window and
    // then back.
    renderer_->SetViewport({0, 0, 640, 768, 0.0f, 1.0f});

    for (currentViewport_ = 0; currentViewport_ < 2; ++currentViewport_) {
        // A 32-pixel sprite at (100, 50), and a blended one in the scene.
        Engine::RenderItem screen = Sprite(true, 1);
        // The unit quad scaled to 32 pixels and moved to (100, 50).
        screen.worldMatrix = Math::Matrix4::Translation(100, 50, 0) * Math::Matrix4::Scaling(32, 32, 1);
        queue_->Submit(screen);
        Engine::RenderItem scene = Sprite(false, 2, 5.0f);
        queue_->Submit(scene);
        FlushViewport();
    }
    EXPECT_EQ(renderer_->Ids(), (std::vector<int>{2, 2, 1}));
    EXPECT_TRUE(queue_->GetScreenSpaceItems().empty());

    const DrawCapture::DrawnItem& drawn = renderer_->drawn.back();
    EXPECT_EQ(drawn.viewport, (Renderer::ViewportRect{0, 0, 1280, 768, 0.0f, 1.0f}));
    // Project the quad's corners as OpenGL would.
    const Math::Matrix4 all = drawn.projection * drawn.view * drawn.world;
    auto window = [&](float x, float y) {
        const Math::Vector4D clip = all * Math::Vector4D(x, y, 0, 1);
        // Converts normalised device coordinates to window pixels as (ndc + 1) / 2 times the
        // window size of 1280 by 768.
        return std::make_pair(1280.0f * (clip.x / clip.w + 1.0f) / 2.0f, 768.0f * (clip.y / clip.w + 1.0f) / 2.0f);
    };
    const auto low = window(-0.5f, -0.5f);
    const auto high = window(0.5f, 0.5f);
    // The screen-space origin is the window's centre (640, 384). The quad's lower-left corner, at
    // (100 - 16, 50 - 16) from that centre, is therefore pixel (724, 418).
    EXPECT_NEAR(low.first, 640 + 100 - 16, 0.01);
    EXPECT_NEAR(low.second, 384 + 50 - 16, 0.01);
    EXPECT_NEAR(high.first, 640 + 100 + 16, 0.01);
    EXPECT_NEAR(high.second, 384 + 50 + 16, 0.01);

    // Everything the pass changed is given back.
    EXPECT_EQ(renderer_->GetViewMatrix(), view);
    EXPECT_EQ(renderer_->GetViewport(), (Renderer::ViewportRect{0, 0, 640, 768, 0.0f, 1.0f}));
    Renderer::ScissorState scissor;
    renderer_->GetScissor(scissor);
    // The scissor is back to a default-constructed state.
    EXPECT_EQ(RendererTest::Describe(scissor), RendererTest::Describe(Renderer::ScissorState()));
}

// With nothing queued no draw is made, yet the projection is still set, and both view and
// projection end as they were.
TEST_F(RenderQueueTest, EmptyFlushDrawsNothingAndRestoresTheMatrices) {
    const Math::Matrix4 view = Math::Matrix4::Translation(4, 5, 6);
    const Math::Matrix4 projection = Math::Matrix4::Scaling(1, 2, 3);
    renderer_->SetViewMatrix(view);
    renderer_->SetProjectionMatrix(projection);
    renderer_->ClearCalls();
    FlushViewport();
    EXPECT_TRUE(renderer_->drawn.empty());
    EXPECT_GT(renderer_->CountCalls("SetProjectionMatrix"), 0);
    EXPECT_EQ(renderer_->GetViewMatrix(), view);
    EXPECT_EQ(renderer_->GetProjectionMatrix(), projection);

    // Without a renderer the queue draws nothing and still empties.
    queue_->SetRenderer(nullptr);
    Engine::RenderItem sprite = Sprite(false);
    queue_->Submit(sprite);
    renderer_->ClearCalls();
    FlushViewport();
    // Not one call of any kind reaches the capture.
    EXPECT_TRUE(renderer_->Calls().empty());
    EXPECT_TRUE(queue_->GetBlendedItems().empty());
}

// Four overlay records with ids 1..4 sit at depths 2, 1, 0.5 and 1. They are drawn in rising
// depth: 0.5 (id 3), 1 (id 2), 2 (id 1). Id 4, at depth 1, binds its states but draws nothing
// because its index count is 0.
TEST_F(RenderQueueTest, OverlayDrawnByDepthInWindowPixelsThenEmptied) {
    auto effect = Renderer::CreateTextEffect();
    std::vector<Core::SmartPointer<FakeQuad>> objects;
    const float depths[] = {2.0f, 1.0f, 0.5f, 1.0f};
    for (int i = 0; i < 4; ++i) {
        objects.emplace_back(ENGINE_NEW FakeQuad());
        objects.back()->effect = effect;
        objects.back()->depth = depths[i];
        objects.back()->color = Id(i + 1);
        queue_->AddScreenObject(objects.back());
    }
    objects[3]->indexCount = 0;               // states bound, nothing drawn
    auto hidden = Core::SmartPointer<FakeQuad>(ENGINE_NEW FakeQuad());  // no effect: not renderable
    queue_->AddScreenObject(hidden);
    queue_->AddScreenObject(nullptr);
    // The record without an effect and the null pointer were both refused, leaving four.
    EXPECT_EQ(queue_->GetScreenObjectCount(), 4);

    const Math::Matrix4 projection = Math::Matrix4::Scaling(3, 3, 3);
    renderer_->SetProjectionMatrix(projection);
    renderer_->ClearCalls();
    // One record at a time, so that each record's own draw shows (batched
    // records that share a texture go out as one draw; the GUI's read-back
    // tests compare both ways pixel for pixel).
    queue_->SetScreenBatching(false);
    queue_->DrawScreenObjects();

    EXPECT_EQ(renderer_->Ids(), (std::vector<int>{3, 2, 1}));
    // Records that put nothing of their own into the effect take it as it
    // stands: no PrepareEffect, and the states are saved once for the run.
    for (const auto& object : objects) EXPECT_EQ(object->prepared, 0);
    // The states are saved once for the whole run of records.
    EXPECT_EQ(renderer_->CountCalls("GetDepthBuffer"), 1);
    ASSERT_FALSE(renderer_->drawn.empty());
    // The overlay's projection spans the whole 1280 by 768 window in pixels.
    EXPECT_EQ(renderer_->drawn[0].projection, Math::Matrix4::Orthographic(0, 1280, 0, 768));
    EXPECT_EQ(renderer_->drawn[0].view, Math::Matrix4::Identity());
    // The projection is given back after the overlay pass.
    EXPECT_EQ(renderer_->GetProjectionMatrix(), projection);
    EXPECT_EQ(queue_->GetScreenObjectCount(), 0);

    queue_->AddScreenObject(objects[0]);
    // ClearScreenObjects empties the list without drawing, so the next draw finds nothing.
    queue_->ClearScreenObjects();
    renderer_->ClearCalls();
    queue_->DrawScreenObjects();
    EXPECT_EQ(renderer_->CountCalls("DrawRange"), 0);
}

// The most recently constructed queue is current. Destroying another queue leaves it current, and
// destroying the current one leaves none current.
TEST(RenderQueueCurrent, LastMadeIsCurrentAndADestroyedQueueIsNever) {
    auto first = std::make_unique<Engine::RenderQueue>();
    EXPECT_EQ(Engine::RenderQueue::GetCurrent(), first.get());
    auto second = std::make_unique<Engine::RenderQueue>();
    EXPECT_EQ(Engine::RenderQueue::GetCurrent(), second.get());
    first.reset();
    EXPECT_EQ(Engine::RenderQueue::GetCurrent(), second.get());
    second.reset();
    EXPECT_EQ(Engine::RenderQueue::GetCurrent(), nullptr);
}

}  // namespace
