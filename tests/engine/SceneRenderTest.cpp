// Cameras, viewports, the scene graph's frame, particle systems, circles and
// lines through the recording renderer: call order, restored matrices, what
// each leaf submits, and the debug drawing of roots and copies.

#include "Core_MemoryFile.h"
#include "Engine_Camera.h"
#include "Engine_Circle.h"
#include "Engine_Lines.h"
#include "Engine_ParticleSystem.h"
#include "Engine_RenderQueue.h"
#include "Engine_SceneGraph.h"
#include "Engine_ScreenObject.h"
#include "Engine_Sprite.h"
#include "Engine_Viewport.h"
#include "RecordingRenderer.h"
#include "SceneTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using Core::SmartPointer;
using Names = std::vector<std::string>;
using SceneTest::ExpectNear;

using SceneGraphTest = SceneTest::RecordingScene;

// Begin and End leave the renderer's matrices as they were; the aspect is
// the viewport's width over its height, and an empty viewport height gives
// a finite projection and frustum.
TEST_F(SceneGraphTest, CameraBeginAndEndRestoreTheMatrices) {
    const Math::Matrix4 projection = Math::Matrix4::Translation(1, 2, 3);
    const Math::Matrix4 view = Math::Matrix4::Scaling(2, 2, 2);
    renderer->SetProjectionMatrix(projection);
    renderer->SetViewMatrix(view);
    scene->Update(0.0f);

    camera->Begin(*renderer, 400, 300);
    EXPECT_EQ(renderer->GetProjectionMatrix(), Math::Matrix4::Perspective(45.0f, 400.0f / 300.0f, 0.1f, 10000.0f));
    EXPECT_EQ(renderer->GetViewMatrix(), Math::Inverse(Math::Matrix4::Translation(0, 0, 500)));
    // The frustum lies in the world: its near corners are just below z = 500.
    EXPECT_NEAR(camera->GetFrustumReference().corners[0].z, 499.9f, 1e-3f);
    camera->End(*renderer);
    EXPECT_EQ(renderer->GetProjectionMatrix(), projection);
    EXPECT_EQ(renderer->GetViewMatrix(), view);

    for (int height : {0, -5}) {
        camera->Begin(*renderer, 400, height);
        EXPECT_TRUE(SceneTest::IsFinite(renderer->GetProjectionMatrix())) << height;
        for (const auto& corner : camera->GetFrustumReference().corners)
            EXPECT_TRUE(std::isfinite(corner.x) && std::isfinite(corner.y)) << height;
        camera->End(*renderer);
    }
    EXPECT_FLOAT_EQ(Engine::Camera::AspectRatio(400, 300), 400.0f / 300.0f);
    EXPECT_FLOAT_EQ(Engine::Camera::AspectRatio(400, 0), 400.0f);

    cameraGroup->SetLocalMatrix(Math::Matrix4::Translation(3, 4, 5));
    ExpectNear(camera->GetPosition(), 3, 4, 5);
}

// One viewport: camera to the queue, viewport applied, camera begun, the
// walk (no drawing), the clear, the flush, camera ended, viewport restored.
TEST_F(SceneGraphTest, RenderCallOrderAndRestoredState) {
    auto group = SceneTest::MakeGroup();
    SmartPointer<Engine::Sprite> sprite(
        ENGINE_NEW Engine::Sprite({SceneTest::MakeAnimation(1, 0.1f, SceneTest::MakeTexture(32, 32))}));
    SmartPointer<Engine::Circle> circle(ENGINE_NEW Engine::Circle(10.0f, 90));
    group->AddChild(sprite);
    group->AddChild(circle);
    scene->AddChild(group);
    viewport->SetClearColor({0.5f, 0.25f, 0.0f, 1.0f});

    Renderer::ScissorState scissorBefore;
    scissorBefore.x = 7;
    renderer->SetScissor(scissorBefore);
    const Renderer::ViewportRect viewportBefore{1, 2, 3, 4, 0.0f, 1.0f};
    renderer->SetViewport(viewportBefore);
    const Math::Matrix4 projectionBefore = renderer->GetProjectionMatrix();
    const Math::Matrix4 viewBefore = renderer->GetViewMatrix();

    scene->MakeCurrentAndUpdate(0.016f);
    renderer->ClearCalls();
    scene->Render(camera, viewport);

    const Names names = renderer->Names();
    const auto clear = std::find(names.begin(), names.end(), "Clear");
    ASSERT_NE(clear, names.end());
    EXPECT_EQ(Names(names.begin(), clear + 1),
              (Names{"GetViewport", "GetScissor", "SetViewport", "SetScissor", "GetProjectionMatrix", "GetViewMatrix",
                     "SetProjectionMatrix", "SetViewMatrix", "Clear"}));
    EXPECT_EQ(renderer->CallsNamed("Clear")[0].args, "(0.5 0.25 0 1), 1, 0");
    EXPECT_EQ(renderer->CallsNamed("SetScissor")[0].args, "0, 0, 400, 300, true");
    // The flush draws the sprite's quad and the circle's ten points.
    EXPECT_EQ(renderer->CountCalls("DrawRange"), 1);
    ASSERT_EQ(renderer->CountCalls("Draw"), 1);
    EXPECT_EQ(renderer->CallsNamed("Draw")[0].args, "10");
    EXPECT_EQ(Names(names.end() - 4, names.end()),
              (Names{"SetProjectionMatrix", "SetViewMatrix", "SetViewport", "SetScissor"}));

    EXPECT_EQ(renderer->GetProjectionMatrix(), projectionBefore);
    EXPECT_EQ(renderer->GetViewMatrix(), viewBefore);
    EXPECT_EQ(renderer->GetViewport(), viewportBefore);
    Renderer::ScissorState scissorAfter;
    renderer->GetScissor(scissorAfter);
    EXPECT_EQ(RendererTest::Describe(scissorAfter), RendererTest::Describe(scissorBefore));
    EXPECT_EQ(Queue().GetCamera(), camera);
    EXPECT_TRUE(Queue().GetBlendedItems().empty());

    // No camera, no viewport: nothing at all.
    renderer->ClearCalls();
    scene->Render(nullptr, viewport);
    scene->Render(camera, nullptr);
    EXPECT_TRUE(renderer->Calls().empty());
}

TEST_F(SceneGraphTest, ClearBackBufferCoversTheWindowAndRestores) {
    renderer->ClearCalls();
    scene->ClearBackBuffer({0.0f, 1.0f, 0.0f, 1.0f});
    EXPECT_EQ(renderer->Texts(),
              (Names{"GetDisplaySettings()", "GetViewport()", "GetScissor()", "SetViewport(0, 0, 400, 300, 0, 1)",
                     "SetScissor(0, 0, 400, 300, true)", "Clear((0 1 0 1), 1, 0)", "SetViewport(0, 0, 400, 300, 0, 1)",
                     "SetScissor(0, 0, 640, 480, false)"}));
}

TEST_F(SceneGraphTest, ViewportBackgroundOnlyWithATexture) {
    viewport->DrawBackground();
    EXPECT_EQ(Queue().GetBackgroundCount(), 0);

    SmartPointer<Engine::Viewport> inset(ENGINE_NEW Engine::Viewport(10, 20, 100, 50));
    inset->SetBackgroundTexture(SceneTest::MakeTexture(8, 8));
    inset->DrawBackground();
    EXPECT_EQ(Queue().GetBackgroundCount(), 1);
}

// Show-bounds on the root and on a copied group draws a debug box with an
// effect; a copied scene graph draws through the same renderer.
TEST_F(SceneGraphTest, DebugBoundsOfRootsAndCopies) {
    auto group = SceneTest::MakeGroup(Math::Matrix4::Translation(0, 0, -10));
    scene->AddChild(group);
    SmartPointer<Engine::TransformationGroup> copy(static_cast<Engine::TransformationGroup*>(group->Clone()));
    scene->AddChild(copy);
    scene->SetShowBounds(true, true);
    scene->MakeCurrentAndUpdate(0.0f);

    Queue().Clear();
    scene->Render(scene->GetFrustum());
    // The root, the camera's group, the camera, the group and its copy; all
    // translucent.
    ASSERT_EQ(Queue().GetBlendedItems().size(), 5u);
    for (const Engine::RenderItem& item : Queue().GetBlendedItems()) {
        EXPECT_TRUE(item.effect);
        EXPECT_TRUE(item.mesh);
    }
    scene->Render(camera, viewport);  // and it draws without trouble
    EXPECT_GT(renderer->CountCalls("DrawRange"), 0);

    {
        SmartPointer<Engine::SceneGraph> clone(static_cast<Engine::SceneGraph*>(scene->Clone()));
        EXPECT_EQ(Engine::SceneGraph::GetCurrent(), clone.Get());
        EXPECT_EQ(Engine::RenderQueue::GetCurrent(), &clone->GetRenderQueue());
        EXPECT_EQ(clone->GetRenderQueue().GetRenderer(), renderer.Get());
        EXPECT_TRUE(clone->GetDebugEffect());
        ASSERT_EQ(clone->GetChildCount(), 3);
        EXPECT_EQ(clone->GetChild(1)->GetParent(), clone.Get());

        auto cloneCamera = Core::DynamicPointerCast<Engine::Camera>(
            Core::DynamicPointerCast<Engine::Group>(clone->GetChild(0))->GetChild(0));
        ASSERT_TRUE(cloneCamera);
        clone->viewportCount = 1;
        clone->MakeCurrentAndUpdate(0.0f);
        renderer->ClearCalls();
        clone->Render(cloneCamera, viewport);
        EXPECT_GT(renderer->CountCalls("DrawRange"), 0);
    }
    EXPECT_EQ(Engine::SceneGraph::GetCurrent(), nullptr);
    EXPECT_EQ(Engine::RenderQueue::GetCurrent(), nullptr);
}

// A node whose parent is the scene graph saves it as an empty group, so the
// stream reads back whole.
TEST_F(SceneGraphTest, NodesUnderTheRootStreamCleanly) {
    auto group = SceneTest::MakeGroup(Math::Matrix4::Translation(1, 2, 3));
    group->SetName("layer");
    scene->AddChild(group);
    Core::MemoryFile out;
    out.WriteObject(group.Get());
    Core::MemoryFile in(out.GetBuffer().bytes);
    SmartPointer<Engine::TransformationGroup> loaded(Core::ReadObjectAs<Engine::TransformationGroup>(in));
    ASSERT_FALSE(in.HasFailed());
    EXPECT_EQ(in.GetRemaining(), 0u);
    EXPECT_EQ(loaded->GetName(), "layer");
    EXPECT_EQ(loaded->GetLocalMatrix(), Math::Matrix4::Translation(1, 2, 3));
    // The stand-in root comes back as an empty group that nothing else holds.
    SmartPointer<Engine::Group> standIn(loaded->GetParent());
    ASSERT_TRUE(standIn);
    EXPECT_STREQ(standIn->GetClassName(), "Engine::Group");
    EXPECT_EQ(standIn->GetChildCount(), 0);
}

// --- particle systems, circles and lines -----------------------------------

using LeafTest = SceneTest::RecordingScene;

TEST_F(LeafTest, ParticleQuadsFaceTheCameraAndFollowTheCoordinateFlag) {
    auto group = SceneTest::MakeGroup(Math::Matrix4::Translation(100, 0, 0));
    auto texture = SceneTest::MakeTexture(64, 32);
    SmartPointer<Engine::ParticleSystem> system(ENGINE_NEW Engine::ParticleSystem(texture, 2));
    group->AddChild(system);
    scene->AddChild(group);
    scene->Update(0.0f);
    Engine::ParticleSystem::Particle& p = system->GetParticles()[0];
    p = {5, 6, 0, 1, 1, 0, 0.25f, 0.5f, 0.75f, 1.0f};
    system->GetParticles()[1] = {0, 0, 0, 2, 0.5f, 90, 1, 1, 1, 1};
    renderer->SetViewMatrix(Math::Matrix4());

    system->Draw();
    ASSERT_EQ(Queue().GetBlendedItems().size(), 1u);
    const Engine::RenderItem& item = Queue().GetBlendedItems()[0];
    EXPECT_TRUE(item.particle);
    EXPECT_EQ(item.mesh, system->GetMesh());
    EXPECT_EQ(item.texture, texture);
    EXPECT_EQ(item.sourceBlend, Renderer::kBlendSourceAlpha);
    EXPECT_EQ(item.destinationBlend, Renderer::kBlendOneMinusSourceAlpha);
    EXPECT_EQ(item.worldMatrix, Math::Matrix4::Translation(100, 0, 0));

    // Scale (1, 1) on a 64 x 32 texture: a 64 x 32 quad around (5, 6).
    const auto& vertices = system->GetMesh()->GetVertices();
    ASSERT_EQ(vertices.size(), 12u);
    ExpectNear(vertices[0], 5 - 32, 6 - 16, 0);
    ExpectNear(vertices[2], 5 + 32, 6 + 16, 0);
    EXPECT_EQ(system->GetMesh()->GetColors()[5], Math::Color(0.25f, 0.5f, 0.75f, 1.0f));
    // Scale (2, 0.5) turned by 90 degrees: 128 x 16 becomes 16 wide, 128 high.
    ExpectNear(vertices[6 + 2], -8, 64, 0);

    // A camera turned about z turns the quads to face it.
    renderer->SetViewMatrix(Math::Inverse(Math::Matrix4::RotationZ(90)));
    system->Draw();
    ExpectNear(vertices[2], 5 - 16, 6 + 32, 0);

    // A camera also tilted out of the plane (30 degrees about y): each corner
    // is the quad's corner turned by the particle's rotation, then by the
    // camera's, then placed at the particle.
    Math::Matrix4 tilt;
    const float c = std::cos(30.0f * 3.14159265f / 180.0f), s = std::sin(30.0f * 3.14159265f / 180.0f);
    tilt.At(0, 0) = c;
    tilt.At(0, 2) = s;
    tilt.At(2, 0) = -s;
    tilt.At(2, 2) = c;
    const Math::Matrix4 camera = tilt * Math::Matrix4::RotationZ(40);
    renderer->SetViewMatrix(Math::Inverse(camera));
    system->Draw();
    const Math::Matrix4 turn = camera * Math::Matrix4::RotationZ(90);
    const float corners[6][2] = {{-64, -8}, {64, -8}, {64, 8}, {64, 8}, {-64, 8}, {-64, -8}};
    for (int v = 0; v < 6; ++v) {
        const Math::Vector3D want = turn * Math::Vector3D(corners[v][0], corners[v][1], 0.0f);
        ExpectNear(vertices[6 + v], want.x, want.y, want.z, 1e-3f);
    }

    // World coordinates: the item carries the identity, so moving the parent
    // does not move the particles.
    Queue().Clear();
    system->SetUseLocalCoordinates(false);
    system->Draw();
    ASSERT_EQ(Queue().GetBlendedItems().size(), 1u);
    EXPECT_EQ(Queue().GetBlendedItems()[0].worldMatrix, Math::Matrix4());

    // No particles: one item over an empty range.
    Queue().Clear();
    SmartPointer<Engine::ParticleSystem> none(ENGINE_NEW Engine::ParticleSystem(texture, 0));
    group->AddChild(none);
    none->Draw();
    ASSERT_EQ(Queue().GetBlendedItems().size(), 1u);
    EXPECT_EQ(none->GetMesh()->GetSubMesh(0).last, -1);

    SmartPointer<Engine::ParticleSystem> copy(static_cast<Engine::ParticleSystem*>(system->Clone()));
    EXPECT_NE(copy->GetMesh(), system->GetMesh());
    EXPECT_EQ(copy->GetParticleCount(), 2);
    EXPECT_FALSE(copy->GetUseLocalCoordinates());
    EXPECT_STREQ(copy->GetClassName(), "Engine::Node");
}

struct CircleCase {
    int step;
    std::size_t segments;
};

// The first segment runs from (r, 0, 0) to itself and the last ends at 360
// degrees; a step below one degree counts as one, so the list stays bounded.
TEST(CircleTest, SegmentCountsForSteps) {
    for (const CircleCase& c : {CircleCase{5, 73}, CircleCase{90, 5}, CircleCase{1, 361}, CircleCase{0, 361},
                                CircleCase{-30, 361}, CircleCase{360, 2}, CircleCase{400, 1}}) {
        SCOPED_TRACE(c.step);
        SmartPointer<Engine::Circle> circle(ENGINE_NEW Engine::Circle(2.0f, c.step));
        const auto& points = circle->GetPoints();
        ASSERT_EQ(points.size(), 2 * c.segments);
        ExpectNear(points[0], 2, 0, 0);
        ExpectNear(points[1], 2, 0, 0);
        if (c.step == 90) {
            ExpectNear(points[3], 0, 2, 0);
            ExpectNear(points[5], -2, 0, 0);
            ExpectNear(points[7], 0, -2, 0);
            ExpectNear(points[9], 2, 0, 0);
        }
        ExpectNear(points.back(), 2, 0, 0);
    }
}

TEST_F(LeafTest, CirclesAndLinesSubmitLineItems) {
    auto group = SceneTest::MakeGroup(Math::Matrix4::Translation(0, 0, -3));
    SmartPointer<Engine::Circle> circle(ENGINE_NEW Engine::Circle(10.0f, 5));
    circle->SetColor({1.0f, 0.0f, 0.5f, 0.0f});
    circle->SetOpacity(0.75f);
    SmartPointer<Engine::Lines> lines(ENGINE_NEW Engine::Lines());
    group->AddChild(circle);
    group->AddChild(lines);
    scene->AddChild(group);
    scene->Update(0.0f);

    circle->Draw();
    lines->Draw();  // no segments: nothing
    ASSERT_EQ(Queue().GetBlendedItems().size(), 1u);
    const Engine::RenderItem& item = Queue().GetBlendedItems()[0];
    EXPECT_FALSE(item.mesh);
    EXPECT_EQ(item.primitiveType, Renderer::kPrimitiveLines);
    EXPECT_EQ(item.vertexCount, 146);
    EXPECT_EQ(item.vertices, &circle->GetPoints()[0].x);
    EXPECT_EQ(item.color, Math::Color(1.0f, 0.0f, 0.5f, 0.75f));
    EXPECT_EQ(item.worldMatrix, Math::Matrix4::Translation(0, 0, -3));

    lines->AddLine({0, 0, 0}, {1, 1, 0});
    lines->AddLine({2, 2, 0}, {3, 3, 0});
    lines->SetPointB(1, {4, 4, 0});
    lines->SetPointA(2, {9, 9, 9});   // no segment 2: ignored
    lines->SetPointA(-1, {9, 9, 9});
    ExpectNear(lines->GetPointB(1), 4, 4, 0);
    ExpectNear(lines->GetPointA(2), 0, 0, 0);
    lines->SetScreenSpace(true);
    lines->Draw();
    ASSERT_EQ(Queue().GetScreenSpaceItems().size(), 1u);
    EXPECT_EQ(Queue().GetScreenSpaceItems()[0].vertexCount, 4);

    // A copy of a circle keeps its colour; a copy of lines starts over white.
    lines->SetColor({0, 0, 1, 1});
    SmartPointer<Engine::Lines> linesCopy(static_cast<Engine::Lines*>(lines->Clone()));
    EXPECT_EQ(linesCopy->GetPoints().size(), 4u);
    EXPECT_EQ(linesCopy->GetColor(), Math::Color(1, 1, 1, 1));
    SmartPointer<Engine::Circle> circleCopy(static_cast<Engine::Circle*>(circle->Clone()));
    EXPECT_EQ(circleCopy->GetColor(), circle->GetColor());
    EXPECT_FLOAT_EQ(circleCopy->GetOpacity(), 0.75f);
}

TEST(ScreenObjectTest, TextRenderContextDefaultsAndReset) {
    Engine::TextRenderContext context;
    EXPECT_FALSE(context.IsRenderable());
    EXPECT_EQ(context.GetIndexCount(), 6);
    EXPECT_EQ(std::vector<std::uint16_t>(context.GetIndices(), context.GetIndices() + 6),
              (std::vector<std::uint16_t>{0, 1, 2, 0, 2, 3}));
    context.effect = Core::SmartPointer<Renderer::Effect>(ENGINE_NEW Renderer::Effect());
    context.texture = SceneTest::MakeTexture(4, 4);
    context.depth = 3.0f;
    EXPECT_TRUE(context.IsRenderable());
    Engine::TextRenderContext copy(context);
    EXPECT_EQ(copy.GetEffect(), context.effect);
    context.Reset();
    EXPECT_FALSE(context.IsRenderable());
    EXPECT_FALSE(context.GetTexture());
    EXPECT_EQ(context.GetDepth(), 0.0f);
    EXPECT_EQ(context.GetColor(), Math::Color(0, 0, 0, 1));
}

}  // namespace
