// Interface cases run against every renderer (see RendererInterfaceTest.h),
// here with the recording renderer.

#include "RendererInterfaceTest.h"

#include "RecordingRenderer.h"
#include "Renderer_EffectFactory.h"
#include "Renderer_Light.h"
#include "StateSamples.h"

#include <climits>
#include <cmath>

namespace {

using Core::SmartPointer;
using RendererTest::Describe;
using RendererTest::RendererInterfaceTest;

// Every record (and the current colour) as text.
std::vector<std::string> Snapshot(Renderer::IRenderer& renderer) {
    // Each fresh default state reads one record in DefaultStates order, so two snapshots can be
    // compared record by record.
    std::vector<std::string> snapshot;
    for (const auto& state : RendererTest::DefaultStates()) {
        state->Retrieve(renderer);
        snapshot.push_back(Describe(*state));
    }
    return snapshot;
}

// The factory already made this the single renderer, and the fixture holds the only reference.
// Dropping that reference must clear the global, so the renderer cannot be holding a reference to
// itself.
TEST_P(RendererInterfaceTest, IsTheSingleRendererUntilItsLastReferenceGoes) {
    EXPECT_EQ(Renderer::GetRenderer().Get(), renderer_.Get());
    renderer_.Reset();
    EXPECT_FALSE(Renderer::GetRenderer());
    EXPECT_FALSE(Renderer::IsExtensionSupported("GL_ARB_multitexture"));
}

TEST_P(RendererInterfaceTest, RecordsStartWithTheClassDefaults) {
    // Read into states that differ in every field, so a record left unread
    // would show. The current-colour state is white but the renderer's
    // colour starts black.
    auto probes = RendererTest::ChangedStates();
    // ChangedStates and DefaultStates list the classes in the same order, so index i pairs each
    // probe with its own class's defaults.
    auto defaults = RendererTest::DefaultStates();
    for (std::size_t i = 0; i < probes.size(); ++i) {
        probes[i]->Retrieve(*renderer_);
        // CurrentColorState is the one class whose default (white) differs from the renderer's
        // starting colour (black), so it has its own expected text.
        if (dynamic_cast<Renderer::CurrentColorState*>(probes[i].Get())) {
            EXPECT_EQ(Describe(*probes[i]), "CurrentColor: (0 0 0 1)");
        } else {
            EXPECT_EQ(Describe(*probes[i]), Describe(*defaults[i]));
        }
    }
}

TEST_P(RendererInterfaceTest, EveryRecordGivesBackWhatWasSetAndNothingElse) {
    auto changed = RendererTest::ChangedStates();
    // All states are applied before any is read back, so a later Apply that overwrote an earlier
    // class's record would show as a mismatch.
    for (const auto& state : changed) state->Apply(*renderer_);
    auto read = RendererTest::DefaultStates();
    for (std::size_t i = 0; i < read.size(); ++i) {
        read[i]->Retrieve(*renderer_);
        EXPECT_EQ(Describe(*read[i]), Describe(*changed[i]));
    }
}

// The expected viewport comes from GetDisplaySettings, so the check holds whatever size a factory
// chooses.
TEST_P(RendererInterfaceTest, OtherValuesStartAsDocumented) {
    Renderer::IRenderer& r = *renderer_;
    Renderer::DisplaySettings settings = r.GetDisplaySettings();
    EXPECT_EQ(r.GetCurrentColor(), Math::Color(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(r.GetPrimitiveType(), Renderer::kPrimitiveTriangles);
    EXPECT_FALSE(r.GetLineStipple());
    EXPECT_EQ(r.GetLineStipplePattern(), 0xAAAA);
    EXPECT_EQ(r.GetLineStippleFactor(), 1);
    EXPECT_EQ(r.GetCapabilities(), (Renderer::Capabilities{false, 1, false}));
    EXPECT_EQ(r.GetViewport(), (Renderer::ViewportRect{0, 0, settings.width, settings.height, 0.0f, 1.0f}));
    EXPECT_EQ(r.GetWorldMatrix(), Math::Matrix4());
    EXPECT_EQ(r.GetViewMatrix(), Math::Matrix4());
    EXPECT_EQ(r.GetProjectionMatrix(), Math::Matrix4());
    // Texture matrices and texture units have separate counts, so each range is walked with its
    // own constant.
    for (int unit = 0; unit < Renderer::kTextureMatrixCount; ++unit)
        EXPECT_EQ(r.GetTextureMatrix(unit), Math::Matrix4());
    for (int unit = 0; unit < Renderer::kTextureUnitCount; ++unit) EXPECT_FALSE(r.GetTexture(unit));
    for (int index = 0; index < Renderer::kLightCount; ++index) EXPECT_FALSE(r.GetLight(index));
}

TEST_P(RendererInterfaceTest, StoresWhatIsSet) {
    Renderer::IRenderer& r = *renderer_;
    r.SetCurrentColor({0.25f, 0.5f, 0.75f, 1.0f});
    EXPECT_EQ(r.GetCurrentColor(), Math::Color(0.25f, 0.5f, 0.75f, 1.0f));
    r.SetPrimitiveType(Renderer::kPrimitiveLineStrip);
    EXPECT_EQ(r.GetPrimitiveType(), Renderer::kPrimitiveLineStrip);
    r.SetLineStipple(true);
    r.SetLineStipplePattern(0x0F0F);
    r.SetLineStippleFactor(3);
    EXPECT_TRUE(r.GetLineStipple());
    EXPECT_EQ(r.GetLineStipplePattern(), 0x0F0F);
    EXPECT_EQ(r.GetLineStippleFactor(), 3);

    Math::Matrix4 world = Math::Matrix4::Translation(1.0f, 2.0f, 3.0f);
    Math::Matrix4 view = Math::Matrix4::RotationZ(30.0f);
    Math::Matrix4 projection = Math::Matrix4::Orthographic(0.0f, 100.0f, 0.0f, 50.0f);
    Math::Matrix4 texture = Math::Matrix4::Scaling(2.0f, 2.0f, 1.0f);
    r.SetWorldMatrix(world);
    r.SetViewMatrix(view);
    r.SetProjectionMatrix(projection);
    // Only unit 7 is set, and unit 0 is checked afterwards, so setting one texture matrix must
    // leave the others at identity.
    r.SetTextureMatrix(7, texture);
    EXPECT_EQ(r.GetWorldMatrix(), world);
    EXPECT_EQ(r.GetViewMatrix(), view);
    EXPECT_EQ(r.GetProjectionMatrix(), projection);
    EXPECT_EQ(r.GetTextureMatrix(7), texture);
    EXPECT_EQ(r.GetTextureMatrix(0), Math::Matrix4());

    Renderer::ViewportRect viewport{2, 3, 40, 30, 0.25f, 0.75f};
    r.SetViewport(viewport);
    EXPECT_EQ(r.GetViewport(), viewport);

    // Texture 31 and light 7 lie at the top of the ranges that the out-of-range test accepts: it
    // rejects 32 for textures and 8 for lights.
    SmartPointer<Renderer::ITexture> texture31(ENGINE_NEW RendererTest::FakeTexture());
    SmartPointer<Renderer::Light> light7(ENGINE_NEW Renderer::DirectionalLight());
    r.SetTexture(31, texture31);
    r.SetLight(7, light7);
    EXPECT_EQ(r.GetTexture(31), texture31);
    EXPECT_EQ(r.GetLight(7), light7);
    // Passing nullptr empties a slot again.
    r.SetTexture(31, nullptr);
    r.SetLight(7, nullptr);
    EXPECT_FALSE(r.GetTexture(31));
    EXPECT_FALSE(r.GetLight(7));

    // Flipping whatever the factory chose works for any starting value. The display settings must
    // report the change as well.
    bool vsync = r.IsVSyncEnabled();
    r.EnableVSync(!vsync);
    EXPECT_EQ(r.IsVSyncEnabled(), !vsync);
    EXPECT_EQ(r.GetDisplaySettings().verticalSync, !vsync);
    r.EnableVSync(vsync);
}

TEST_P(RendererInterfaceTest, CallsWithIndexesOutOfRangeChangeNothing) {
    Renderer::IRenderer& r = *renderer_;
    SmartPointer<Renderer::ITexture> texture(ENGINE_NEW RendererTest::FakeTexture());
    SmartPointer<Renderer::Light> light(ENGINE_NEW Renderer::PointLight());
    Math::Matrix4 scaled = Math::Matrix4::Scaling(3.0f, 3.0f, 3.0f);
    // Includes both ends of int, plus the first index past the texture range.
    for (int index : {-1, 32, 1000, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(index);
        r.SetTexture(index, texture);
        EXPECT_FALSE(r.GetTexture(index));
    }
    // Index 31 is valid for textures but must be rejected for texture matrices and lights.
    for (int index : {-1, 8, 31, 32, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(index);
        r.SetTextureMatrix(index, scaled);
        EXPECT_EQ(r.GetTextureMatrix(index), Math::Matrix4());
        r.SetLight(index, light);
        EXPECT_FALSE(r.GetLight(index));
    }
    // The rejected calls must not have landed in any valid slot either.
    for (int unit = 0; unit < Renderer::kTextureUnitCount; ++unit) EXPECT_FALSE(r.GetTexture(unit));
    for (int unit = 0; unit < Renderer::kTextureMatrixCount; ++unit)
        EXPECT_EQ(r.GetTextureMatrix(unit), Math::Matrix4());
    for (int index = 0; index < Renderer::kLightCount; ++index) EXPECT_FALSE(r.GetLight(index));
    // Only the caller's references remain.
    EXPECT_EQ(texture->GetRefCount(), 1);
    EXPECT_EQ(light->GetRefCount(), 1);
}

TEST_P(RendererInterfaceTest, ReadPixelsGivesOneUnpaddedRgbTriplePerPixel) {
    Renderer::DisplaySettings settings = renderer_->GetDisplaySettings();
    std::vector<std::uint8_t> pixels = renderer_->ReadPixels();
    // This file's factory uses width 101, so a row is 101 × 3 = 303 bytes. That is not a multiple
    // of 4, so any row padding would make the size larger.
    EXPECT_EQ(pixels.size(), static_cast<std::size_t>(settings.width) * static_cast<std::size_t>(settings.height) * 3u);
}

TEST_P(RendererInterfaceTest, ProjectAndUnProjectUseTheStoredMatricesAndViewport) {
    Renderer::IRenderer& r = *renderer_;
    // The viewport and the orthographic projection cover the same 200 by 100 area, so window
    // coordinates equal translated world coordinates. For example, (20, 30) plus (10, 5) gives
    // (30, 35). Depth 0 lands at 0.5, the middle of the 0 to 1 depth range.
    r.SetViewport({0, 0, 200, 100, 0.0f, 1.0f});
    r.SetProjectionMatrix(Math::Matrix4::Orthographic(0.0f, 200.0f, 0.0f, 100.0f));
    r.SetWorldMatrix(Math::Matrix4::Translation(10.0f, 5.0f, 0.0f));
    Math::Vector3D window;
    ASSERT_TRUE(r.Project(window, {20.0f, 30.0f, 0.0f}));
    EXPECT_NEAR(window.x, 30.0f, 1e-3f);
    EXPECT_NEAR(window.y, 35.0f, 1e-3f);
    EXPECT_NEAR(window.z, 0.5f, 1e-5f);
    Math::Vector3D world;
    ASSERT_TRUE(r.UnProject(world, window));
    EXPECT_NEAR(world.x, 20.0f, 1e-3f);
    EXPECT_NEAR(world.y, 30.0f, 1e-3f);

    // A singular matrix cannot be inverted: the output is left alone.
    r.SetWorldMatrix(Math::Matrix4::Scaling(0.0f, 0.0f, 0.0f));
    Math::Vector3D untouched{7.0f, 8.0f, 9.0f};
    EXPECT_FALSE(r.UnProject(untouched, window));
    EXPECT_EQ(untouched, Math::Vector3D(7.0f, 8.0f, 9.0f));
}

// Drawing with any built-in effect: save, apply pass 0, restore. During the
// draw the pass's states are in effect; afterwards every record is what it
// was, whatever values the renderer held before.
TEST_P(RendererInterfaceTest, EveryBuiltInEffectPutsBackWhatItTouched) {
    // Pairs a SCOPED_TRACE label with a factory function, so each failure names its effect.
    struct Factory {
        const char* name;
        SmartPointer<Renderer::Effect> (*create)();
    };
    // The particle entry is wrapped in a lambda that converts CreateParticleEffect's result to
    // SmartPointer<Effect>, so it fits the same function-pointer type as the others.
    const Factory factories[] = {
        {"translucent", &Renderer::CreateTranslucentEffect},
        {"text", &Renderer::CreateTextEffect},
        {"sharp text", &Renderer::CreateSharpTextEffect},
        {"background", &Renderer::CreateBackgroundEffect},
        {"sprite", &Renderer::CreateSpriteEffect},
        {"particle", [] { return SmartPointer<Renderer::Effect>(Renderer::CreateParticleEffect()); }},
        {"line", &Renderer::CreateLineEffect},
        {"point", &Renderer::CreatePointEffect},
    };
    // Starts from changed values rather than defaults, so restoring to defaults instead of to the
    // saved values would be caught.
    for (const auto& state : RendererTest::ChangedStates()) state->Apply(*renderer_);
    // Taken once. Every effect must bring the renderer back to this same snapshot, which also
    // shows that no effect leaves anything behind for the next one.
    const std::vector<std::string> before = Snapshot(*renderer_);

    for (const Factory& factory : factories) {
        SCOPED_TRACE(factory.name);
        SmartPointer<Renderer::Effect> effect = factory.create();
        SmartPointer<Renderer::Technique> technique = effect->GetTechnique(0);
        SmartPointer<Renderer::Pass> pass = technique->GetPass(0);
        // SaveStates must come before Apply so the saved values are the ones from before the pass;
        // RestoreStates then puts them back.
        effect->UpdateStates();
        technique->SaveStates();
        pass->Apply();
        for (int i = 0; i < pass->GetStateCount(); ++i) {
            // Reading into a fresh default of the same class leaves the pass's own state
            // untouched, so the comparison is against what the pass asked for.
            SmartPointer<Renderer::State> inEffect = RendererTest::FreshOfSameClass(*pass->GetState(i));
            inEffect->Retrieve(*renderer_);
            EXPECT_EQ(Describe(*inEffect), Describe(*pass->GetState(i)));
        }
        technique->RestoreStates();
        EXPECT_EQ(Snapshot(*renderer_), before);
    }
}

INSTANTIATE_TEST_SUITE_P(Recording, RendererInterfaceTest,
                         ::testing::Values(RendererTest::RendererFactory{
                             "Recording",
                             [] {
                                 // A fresh renderer is made for each test, and
                                 // CreateRecordingRenderer also makes it the single renderer, as
                                 // the header requires. Width 101 gives the unpadded-row case.
                                 return SmartPointer<Renderer::IRenderer>(
                                     RendererTest::CreateRecordingRenderer(Renderer::DisplaySettings(101, 37)));
                             }}),
                         RendererTest::FactoryName);

}  // namespace
