/*
 * Tests Engine::Mesh and Engine::BoundingVolume against RecordingRenderer, which keeps each call
 * it gets as text so a test can compare whole call sequences. TexturedQuad builds the square most
 * tests share. BufferingRenderer adds buffer objects that copy their bytes, so the tests can see
 * when a static mesh moves its arrays into buffers and when it makes them again. The remaining
 * tests cover binding through client arrays, the buffer draw path, cloning and clearing. The
 * bounding-volume tests reseed Math's random generator to predict the debug colour each new volume
 * takes.
 */
#include "Engine_BoundingVolume.h"
#include "Engine_Mesh.h"
#include "Math_Random.h"
#include "RecordingRenderer.h"
#include "Renderer_EffectFactory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <typeinfo>

namespace {

using Core::SmartPointer;
using Names = std::vector<std::string>;

// A unit square made of four white corners, each with texture coordinates equal to its position.
// It is indexed as the triangles 0-1-2 and 0-2-3, and its one sub-mesh spans indices 0 to 5
// inclusive.
SmartPointer<Engine::Mesh> TexturedQuad() {
    SmartPointer<Engine::Mesh> mesh(ENGINE_NEW Engine::Mesh());
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& c : corners) {
        mesh->AddVertex({c[0], c[1], 0.0f});
        mesh->AddColor({1.0f, 1.0f, 1.0f, 1.0f});
        mesh->AddTexCoord({c[0], c[1]});
    }
    for (std::uint32_t index : {0u, 1u, 2u, 0u, 2u, 3u}) mesh->AddIndex(index);
    mesh->AddSubMesh({0, 5, true});
    return mesh;
}

// A renderer that offers buffer objects: each holds a copy of the bytes it
// was made with, and can be told its context is gone.
class BufferingRenderer : public RendererTest::RecordingRenderer {
public:
    // A buffer keeps the bytes copied into it and, only for vertex data, its layout;
    // GetVertexLayout gives null for index buffers. The test clears usable to act as a lost
    // context.
    struct Buffer : Renderer::IBufferObject {
        void Bind() override {}
        void Unbind() override {}
        bool HasIndices32() const override { return true; }
        const void* GetData() const override { return bytes.data(); }
        const Renderer::VertexLayout* GetVertexLayout() const override { return vertices ? &layout : nullptr; }
        bool IsUsable() const override { return usable; }
        std::vector<std::uint8_t> bytes;
        Renderer::VertexLayout layout;
        bool vertices = false;
        bool usable = true;
    };
    // The bytes are copied, so later edits to the mesh reach no buffer already made. Each buffer,
    // vertex or index, is appended to made, so made's size counts every creation.
    SmartPointer<Renderer::IBufferObject> CreateBufferObject(const void* data, std::size_t size,
                                                             const Renderer::VertexLayout* layout) override {
        SmartPointer<Buffer> buffer(ENGINE_NEW Buffer());
        const auto* first = static_cast<const std::uint8_t*>(data);
        buffer->bytes.assign(first, first + size);
        buffer->vertices = layout != nullptr;
        if (layout) buffer->layout = *layout;
        made.push_back(buffer);
        return buffer;
    }
    std::vector<SmartPointer<Buffer>> made;
};

// Which meshes a static mark puts into buffers, what goes into them, and
// when they are made again: after an edit, and after their context is gone.
TEST(MeshTest, StaticMeshesGoIntoBuffersOnceAndAgainAfterEdits) {
    BufferingRenderer renderer;
    RendererTest::RecordingRenderer plain;  // offers none
    auto quad = TexturedQuad();
    // A mesh that is not static makes no buffers, even when the renderer offers them.
    EXPECT_FALSE(quad->PrepareBuffers(renderer)) << "not static";
    quad->SetStatic(true);
    // A static mesh on a renderer that offers no buffers fails, and attaches nothing.
    EXPECT_FALSE(quad->PrepareBuffers(plain));
    EXPECT_FALSE(quad->HasOwnBuffers());

    ASSERT_TRUE(quad->PrepareBuffers(renderer));
    // One buffer for vertices (made[0]) and one for indices (made[1]).
    ASSERT_EQ(renderer.made.size(), 2u);
    const auto& vertices = *renderer.made[0];
    // Positions, colours and texture coordinates one after another.
    EXPECT_EQ(vertices.bytes.size(), 4u * (3 + 4 + 2) * sizeof(float));
    // Absent arrays have offset -1. Colours start after 4 positions of 3 floats (48 bytes), and
    // texture coordinates after 4 more colours of 4 floats, at 4 * 7 floats (112 bytes).
    EXPECT_EQ(vertices.layout.position, 0);
    EXPECT_EQ(vertices.layout.normal, -1);
    EXPECT_EQ(vertices.layout.color, static_cast<std::ptrdiff_t>(4 * 3 * sizeof(float)));
    EXPECT_EQ(vertices.layout.secondaryColor, -1);
    EXPECT_EQ(vertices.layout.texCoord, static_cast<std::ptrdiff_t>(4 * 7 * sizeof(float)));
    // Six 32-bit indices, 24 bytes.
    EXPECT_EQ(renderer.made[1]->bytes.size(), 6u * sizeof(std::uint32_t));
    // While its buffers are still usable, a second call succeeds without making new ones.
    EXPECT_TRUE(quad->PrepareBuffers(renderer));
    EXPECT_EQ(renderer.made.size(), 2u) << "made once";

    // A copy makes its own; an edit drops the copy in buffers.
    SmartPointer<Engine::Mesh> copy(quad->Clone());
    // A clone does not take over the buffers the mesh made for itself, yet it does share one
    // attached by hand, as a later test shows.
    EXPECT_FALSE(copy->GetVertexBuffer());
    quad->SetVertex(1, {2.0f, 0.0f, 0.0f});
    EXPECT_FALSE(quad->GetVertexBuffer());
    ASSERT_TRUE(quad->PrepareBuffers(renderer));
    ASSERT_EQ(renderer.made.size(), 4u);
    float x = 0.0f;
    // Positions come first at 3 floats each, so the float at offset 3 is vertex 1's x. Reading 2.0
    // shows the buffer was rebuilt from the edited array.
    std::memcpy(&x, renderer.made[2]->bytes.data() + 3 * sizeof(float), sizeof(float));
    EXPECT_EQ(x, 2.0f);
    renderer.made[2]->usable = false;  // its renderer went away
    // Once IsUsable is false, both buffers are made again and made grows from 4 to 6.
    ASSERT_TRUE(quad->PrepareBuffers(renderer));
    EXPECT_EQ(renderer.made.size(), 6u);
    quad->SetStatic(false);
    // Clearing the static mark drops the mesh's own buffers.
    EXPECT_FALSE(quad->GetVertexBuffer());

    // Buffers attached by hand are kept as they are.
    SmartPointer<Renderer::IBufferObject> own(ENGINE_NEW BufferingRenderer::Buffer());
    copy->SetVertexBuffer(own);
    copy->AddVertex({5.0f, 5.0f, 0.0f});
    // Even after the vertex array grows, a buffer attached by hand is kept and counts as not the
    // mesh's own.
    EXPECT_TRUE(copy->PrepareBuffers(renderer));
    EXPECT_EQ(copy->GetVertexBuffer(), own);
    EXPECT_FALSE(copy->HasOwnBuffers());

    // Geometry the buffer path cannot draw stays on client arrays.
    struct Case {
        const char* what;
        std::function<void(Engine::Mesh&)> change;
    };
    // Three reasons to refuse: a lines primitive, no indices, and five vertices with four colours.
    // Each returns false without making a buffer, so made stays at 6.
    const Case cases[] = {
        {"lines", [](Engine::Mesh& m) { m.SetPrimitiveType(Renderer::kPrimitiveLines); }},
        {"no indices", [](Engine::Mesh& m) { m.Clear(); m.AddVertex({0, 0, 0}); m.AddSubMesh({0, 0, true}); }},
        {"fewer colours than vertices", [](Engine::Mesh& m) { m.AddVertex({0, 0, 0}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto mesh = TexturedQuad();
        mesh->SetStatic(true);
        c.change(*mesh);
        EXPECT_FALSE(mesh->PrepareBuffers(renderer));
    }
    EXPECT_EQ(renderer.made.size(), 6u);
}

TEST(MeshTest, BindSetsTheMeshArraysAndUnbindClearsThem) {
    RendererTest::RecordingRenderer renderer;
    auto quad = TexturedQuad();
    quad->Bind(renderer);
    // Binding sets each array in turn, sets the pointer to none for arrays the quad lacks, and
    // ends with primitive type 4 (triangles).
    EXPECT_EQ(renderer.Texts(), (Names{"SetVertexPointer(set)", "SetIndexPointer32(set)", "SetNormalPointer(none)",
                                       "SetColorPointer(set)", "SetSecondaryColorPointer(none)",
                                       "SetTexCoordPointer(0, set)", "SetPrimitiveType(4)"}));
    // The pointers go straight into the mesh's own arrays, at the first component of the first
    // element.
    EXPECT_EQ(renderer.vertexPointer, &quad->GetVertices()[0].x);
    EXPECT_EQ(renderer.indexPointer, quad->GetIndices().data());
    EXPECT_EQ(renderer.colorPointer, &quad->GetColors()[0].r);
    EXPECT_EQ(renderer.texCoordPointer, &quad->GetTexCoords()[0].x);

    quad->DrawSubMesh(renderer, 0);
    quad->DrawSubMesh(renderer, 1);   // no such sub-mesh: nothing
    quad->DrawSubMesh(renderer, -1);
    // Sub-meshes 1 and -1 do not exist, so only sub-mesh 0 draws, with its first and last index, 0
    // and 5.
    EXPECT_EQ(renderer.CallsNamed("DrawRange").size(), 1u);
    EXPECT_EQ(renderer.CallsNamed("DrawRange")[0].args, "0, 5");

    renderer.ClearCalls();
    quad->Unbind(renderer);
    // Unbinding clears every pointer, but the primitive type set by Bind stays on the renderer.
    EXPECT_EQ(renderer.Texts(), (Names{"SetVertexPointer(none)", "SetIndexPointer32(none)", "SetNormalPointer(none)",
                                       "SetColorPointer(none)", "SetSecondaryColorPointer(none)",
                                       "SetTexCoordPointer(0, none)"}));
    EXPECT_EQ(renderer.GetPrimitiveType(), Renderer::kPrimitiveTriangles);
}

TEST(MeshTest, AMeshWithoutVerticesOrIndicesKeepsThePreviousPointers) {
    RendererTest::RecordingRenderer renderer;
    auto quad = TexturedQuad();
    quad->Bind(renderer);

    Engine::Mesh empty;
    empty.AddNormal({0.0f, 0.0f, 1.0f});
    empty.AddSecondaryColor({0.5f, 0.5f, 0.5f, 1.0f});
    empty.SetPrimitiveType(Renderer::kPrimitiveLines);
    renderer.ClearCalls();
    // With no vertices or indices, Bind skips those two pointers, so the quad's stay in place.
    // Every other array is set or cleared as usual, and the primitive type becomes 1 for lines.
    empty.Bind(renderer);
    EXPECT_EQ(renderer.Texts(), (Names{"SetNormalPointer(set)", "SetColorPointer(none)",
                                       "SetSecondaryColorPointer(set)", "SetTexCoordPointer(0, none)",
                                       "SetPrimitiveType(1)"}));
    EXPECT_EQ(renderer.vertexPointer, &quad->GetVertices()[0].x);
    EXPECT_EQ(renderer.indexPointer, quad->GetIndices().data());
    EXPECT_EQ(renderer.texCoordPointer, nullptr);
    EXPECT_EQ(renderer.normalPointer, &empty.GetNormals()[0].x);
    EXPECT_EQ(renderer.secondaryColorPointer, &empty.GetSecondaryColors()[0].r);
}

TEST(MeshTest, BufferPathBindsDrawsTheSubMeshTrianglesAndUnbinds) {
    RendererTest::RecordingRenderer renderer;
    std::vector<std::string> bufferLog;
    auto quad = TexturedQuad();
    quad->SetVertexBuffer(SmartPointer<Renderer::IBufferObject>(ENGINE_NEW RendererTest::FakeBuffer("vertices", &bufferLog)));
    quad->SetIndexBuffer(SmartPointer<Renderer::IBufferObject>(ENGINE_NEW RendererTest::FakeBuffer("indices", &bufferLog)));
    quad->BindBuffers(renderer);
    quad->DrawSubMeshIndexed(renderer, 0);
    quad->DrawSubMeshIndexed(renderer, 3);
    quad->UnbindBuffers(renderer);
    // DrawIndexBuffer gets type 4, first index 0 and 2 primitives: six indices at three per
    // triangle. Sub-mesh 3 draws nothing.
    EXPECT_EQ(renderer.Texts(), (Names{"SetVertexBuffer(0, buffer)", "SetIndexBuffer(buffer)",
                                       "DrawIndexBuffer(4, 0, 2)", "SetVertexBuffer(0, none)",
                                       "SetIndexBuffer(none)"}));
    // The buffers are bound vertices first, then indices, and are unbound in that same order.
    EXPECT_EQ(bufferLog, (Names{"Bind vertices", "Bind indices", "Unbind vertices", "Unbind indices"}));
}

TEST(MeshTest, CopyClonesEffectsSharesBuffersAndClearKeepsThem) {
    auto quad = TexturedQuad();
    quad->SetPrimitiveType(Renderer::kPrimitiveTriangleFan);
    quad->AddEffect(Renderer::CreateParticleEffect());
    SmartPointer<Renderer::IBufferObject> buffer(ENGINE_NEW RendererTest::FakeBuffer("vertices", nullptr));
    quad->SetVertexBuffer(buffer);

    // A clone copies the arrays, sub-meshes and primitive type and shares the attached buffer. It
    // gets its own effect of the same dynamic type.
    SmartPointer<Engine::Mesh> copy(quad->Clone());
    EXPECT_EQ(copy->GetVertices(), quad->GetVertices());
    EXPECT_EQ(copy->GetIndices(), quad->GetIndices());
    EXPECT_EQ(copy->GetTexCoords(), quad->GetTexCoords());
    EXPECT_EQ(copy->GetSubMeshCount(), 1);
    EXPECT_EQ(copy->GetPrimitiveType(), Renderer::kPrimitiveTriangleFan);
    EXPECT_EQ(copy->GetVertexBuffer(), buffer);
    ASSERT_EQ(copy->GetEffectCount(), 1);
    EXPECT_NE(copy->GetEffect(0), quad->GetEffect(0));
    const Renderer::Effect& copiedEffect = *copy->GetEffect(0);
    EXPECT_EQ(typeid(copiedEffect), typeid(Renderer::ParticleEffect));
    EXPECT_STREQ(copy->GetClassName(), "Object");

    copy->SetVertex(0, {9.0f, 9.0f, 9.0f});
    // Indices past the end of an array change nothing and do not grow it.
    copy->SetVertex(4, {9.0f, 9.0f, 9.0f});  // past the end: ignored
    copy->SetColor(100, {0.0f, 0.0f, 0.0f, 0.0f});
    EXPECT_EQ(copy->GetVertices().size(), 4u);
    // The copy's edit of vertex 0 leaves the original's vertex 0 as it was.
    EXPECT_EQ(quad->GetVertices()[0], Math::Vector3D(0.0f, 0.0f, 0.0f));

    // Clear empties the arrays, sub-meshes and effects but keeps the primitive type and the
    // attached buffer.
    copy->Clear();
    EXPECT_TRUE(copy->GetVertices().empty());
    EXPECT_TRUE(copy->GetIndices().empty());
    EXPECT_EQ(copy->GetSubMeshCount(), 0);
    EXPECT_EQ(copy->GetEffectCount(), 0);
    EXPECT_EQ(copy->GetPrimitiveType(), Renderer::kPrimitiveTriangleFan);
    EXPECT_EQ(copy->GetVertexBuffer(), buffer);
    // With no sub-meshes left, GetSubMesh(0) still returns a range, one that covers zero indices.
    EXPECT_EQ(copy->GetSubMesh(0).last - copy->GetSubMesh(0).first + 1, 0);
}

// The default cube has half-size 5: its four y = 5 corners come first, then the four y = -5
// corners in the same x, z order.
const Math::Vector3D kDefaultCorners[8] = {
    {5, 5, 5}, {-5, 5, 5}, {-5, 5, -5}, {5, 5, -5}, {5, -5, 5}, {-5, -5, 5}, {-5, -5, -5}, {5, -5, -5},
};

TEST(BoundingVolumeTest, NewVolumeIsTheDefaultCubeWithARandomDebugColour) {
    // Take the first three unit values and the fourth draw from seed 1234, then reseed. The new
    // volume must use exactly those three draws as its colour channels.
    Math::SeedRandom(1234);
    const float red = Math::RandomUnit(), green = Math::RandomUnit(), blue = Math::RandomUnit();
    const int fourth = Math::Random();
    Math::SeedRandom(1234);

    Engine::BoundingVolume volume;
    EXPECT_EQ(Math::Random(), fourth);  // exactly three draws
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(volume.GetWorldBox().corners[i], kDefaultCorners[i]) << i;
        EXPECT_EQ(volume.GetLocalBox().corners[i], kDefaultCorners[i]) << i;
    }
    EXPECT_EQ(volume.GetWorldBox().center, Math::Vector3D());

    const auto& mesh = volume.GetMesh();
    ASSERT_TRUE(mesh);
    ASSERT_EQ(mesh->GetVertices().size(), 8u);
    // The boxes hold the default cube, but the new mesh's eight vertices are all at the origin.
    // Its colours are the random ones with alpha 0.5.
    for (const auto& vertex : mesh->GetVertices()) EXPECT_EQ(vertex, Math::Vector3D());
    ASSERT_EQ(mesh->GetColors().size(), 8u);
    for (const auto& color : mesh->GetColors()) {
        EXPECT_EQ(color, Math::Color(red, green, blue, 0.5f));
        for (float c : {color.r, color.g, color.b}) {
            EXPECT_GE(c, 0.0f);
            EXPECT_LE(c, 1.0f);
        }
    }
    EXPECT_EQ(mesh->GetIndices(), (std::vector<std::uint32_t>{0, 1, 5, 0, 5, 4, 3, 2, 1, 3, 1, 0, 3, 6, 2, 3, 7, 6,
                                                              5, 6, 4, 4, 6, 7, 0, 7, 3, 0, 4, 7, 2, 6, 1, 6, 5, 1}));
    ASSERT_EQ(mesh->GetSubMeshCount(), 1);
    EXPECT_EQ(mesh->GetSubMesh(0).first, 0);
    EXPECT_EQ(mesh->GetSubMesh(0).last, 35);
    EXPECT_TRUE(mesh->GetSubMesh(0).translucent);
    EXPECT_EQ(mesh->GetPrimitiveType(), Renderer::kPrimitiveTriangles);

    // A second volume takes the next three draws, so its colour differs from the first.
    Engine::BoundingVolume second;
    EXPECT_NE(second.GetMesh()->GetColors()[0], mesh->GetColors()[0]);
}

TEST(BoundingVolumeTest, TransformMovesTheWorldCornersOnly) {
    Engine::BoundingVolume volume;
    // Only the world corners move. The local box stays put, and the centre stays at the origin
    // rather than following the move.
    volume.Transform(Math::Matrix4::Translation(1.0f, 2.0f, 3.0f));
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(volume.GetWorldBox().corners[i], kDefaultCorners[i] + Math::Vector3D(1.0f, 2.0f, 3.0f)) << i;
        EXPECT_EQ(volume.GetLocalBox().corners[i], kDefaultCorners[i]) << i;
    }
    EXPECT_EQ(volume.GetWorldBox().center, Math::Vector3D());

    // UpdateMesh copies the world corners into the mesh's vertices.
    volume.UpdateMesh();
    for (int i = 0; i < 8; ++i) EXPECT_EQ(volume.GetMesh()->GetVertices()[i], volume.GetWorldBox().corners[i]);
}

TEST(BoundingVolumeTest, SetBoxMergeAndCopy) {
    Math::BoundingBox box;
    for (int i = 0; i < 8; ++i) box.corners[i] = kDefaultCorners[i] * 0.5f;
    Engine::BoundingVolume volume;
    // SetBox sets the local box and the mesh's vertices to the given corners.
    volume.SetBox(box);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(volume.GetLocalBox().corners[i], box.corners[i]);
        EXPECT_EQ(volume.GetMesh()->GetVertices()[i], box.corners[i]);
    }

    Engine::BoundingVolume other;
    other.Transform(Math::Matrix4::Translation(10.0f, 0.0f, 0.0f));
    // The other volume's world box spans x from 5 to 15. The merged box takes x from -2.5 (this
    // volume's half-size box) to 15, with y and z at ±5 from the other. Its centre is midway, at x
    // = 6.25.
    volume.Merge(other);
    EXPECT_EQ(volume.GetWorldBox().corners[0], Math::Vector3D(15.0f, 5.0f, 5.0f));
    EXPECT_EQ(volume.GetWorldBox().corners[6], Math::Vector3D(-2.5f, -5.0f, -5.0f));
    EXPECT_EQ(volume.GetWorldBox().center, Math::Vector3D(6.25f, 0.0f, 0.0f));

    // Copy construction and assignment each give the copy a mesh of its own, with the same
    // vertices and colours.
    Engine::BoundingVolume copy(volume);
    EXPECT_NE(copy.GetMesh(), volume.GetMesh());
    EXPECT_EQ(copy.GetMesh()->GetVertices(), volume.GetMesh()->GetVertices());
    EXPECT_EQ(copy.GetMesh()->GetColors(), volume.GetMesh()->GetColors());
    for (int i = 0; i < 8; ++i) EXPECT_EQ(copy.GetWorldBox().corners[i], volume.GetWorldBox().corners[i]);
    copy = other;
    EXPECT_NE(copy.GetMesh(), other.GetMesh());
    EXPECT_EQ(copy.GetMesh()->GetColors(), other.GetMesh()->GetColors());
}

}  // namespace
