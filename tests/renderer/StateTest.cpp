/*
 * Checks each renderer state class that the sample helpers build, one by one, against the parallel
 * tables above. New states must describe as kDefaults, and after Reset as kResets. Clone must give
 * a separate object of the same dynamic class. Apply followed by Retrieve must send exactly the
 * Set and Get of that class's own operation. The plain base State is checked alongside. Each table
 * is indexed in step with DefaultStates or ChangedStates, so a state added to a helper needs its
 * row at the same position here.
 */
#include "RecordingRenderer.h"
#include "StateSamples.h"

#include <gtest/gtest.h>

#include <typeinfo>

namespace {

using Core::SmartPointer;
using RendererTest::Describe;

// In the order of RendererTest::DefaultStates.
const char* const kDefaults[] = {
    "Material: (0.2 0.2 0.2 1), (0.8 0.8 0.8 1), (0 0 0 1), (0 0 0 1), 0",
    "NormalizeNormals: false",
    "Lighting: (0.2 0.2 0.2 1), true, false",
    "TextureUnit7: 1, 0, 0, 0, false, false, false",
    "TextureUnit6: 1, 0, 0, 0, false, false, false",
    "TextureUnit5: 1, 0, 0, 0, false, false, false",
    "TextureUnit4: 1, 0, 0, 0, false, false, false",
    "TextureUnit3: 1, 0, 0, 0, false, false, false",
    "TextureUnit2: 1, 0, 0, 0, false, false, false",
    "TextureUnit1: 1, 0, 0, 0, false, false, false",
    "TextureUnit0: 1, 0, 0, 0, false, false, false",
    "Line: 1",
    "Point: 1",
    "Dithering: true",
    "TriangleOffset: 0, 0, false",
    "StencilBuffer: 7, 0, 0, 0, 0, 4294967295, 4294967295, false",
    "DepthBuffer: 1, true, true",
    "Shading: 1",
    "Filling: 2",
    "Fog: 0, (1 1 1 1), 0, 100, 0, false",
    "Culling: 0, true",
    "AlphaTesting: 7, 0, false",
    "AlphaBlending: 6, 7, false",
    "Scissor: 0, 0, 640, 480, false",
    "ColorMask: true, true, true, true",
    "CurrentColor: (1 1 1 1)",
};

// RendererTest::ChangedStates after Reset. Fog keeps its colour, texture
// units keep coordinate generation and one-dimensional, and the material's
// diffuse colour is black rather than the starting grey.
const char* const kResets[] = {
    "Material: (0.2 0.2 0.2 1), (0 0 0 1), (0 0 0 1), (0 0 0 1), 0",
    "NormalizeNormals: false",
    "Lighting: (0.2 0.2 0.2 1), true, false",
    "TextureUnit7: 1, 0, 0, 0, false, true, true",
    "TextureUnit6: 1, 0, 0, 0, false, true, true",
    "TextureUnit5: 1, 0, 0, 0, false, true, true",
    "TextureUnit4: 1, 0, 0, 0, false, true, true",
    "TextureUnit3: 1, 0, 0, 0, false, true, true",
    "TextureUnit2: 1, 0, 0, 0, false, true, true",
    "TextureUnit1: 1, 0, 0, 0, false, true, true",
    "TextureUnit0: 1, 0, 0, 0, false, true, true",
    "Line: 1",
    "Point: 1",
    "Dithering: true",
    "TriangleOffset: 0, 0, false",
    "StencilBuffer: 7, 0, 0, 0, 0, 4294967295, 4294967295, false",
    "DepthBuffer: 1, true, true",
    "Shading: 1",
    "Filling: 2",
    "Fog: 0, (0.25 0.5 0.75 0.5), 0, 100, 0, false",
    "Culling: 0, true",
    "AlphaTesting: 7, 0, false",
    "AlphaBlending: 6, 7, false",
    "Scissor: 0, 0, 640, 480, false",
    "ColorMask: true, true, true, true",
    "CurrentColor: (1 1 1 1)",
};

// The renderer operations each class's Apply and Retrieve call.
const char* const kOperations[] = {
    "Material", "NormalizeNormals", "Lighting", "TextureUnit7", "TextureUnit6", "TextureUnit5", "TextureUnit4",
    "TextureUnit3", "TextureUnit2", "TextureUnit1", "TextureUnit0", "Line", "Point", "Dithering",
    "TriangleOffset", "StencilBuffer", "DepthBuffer", "Shading", "Filling", "Fog", "Culling", "AlphaTesting",
    "AlphaBlending", "Scissor", "ColorMask", "CurrentColor",
};

// Describe turns a state into the text form used in kDefaults, so each class's starting values are
// checked field by field in one comparison.
TEST(StateTest, NewStatesHaveTheirClassDefaults) {
    auto states = RendererTest::DefaultStates();
    // The size check is an ASSERT so that a table shorter than the helper's list stops the test
    // instead of indexing past its end.
    ASSERT_EQ(states.size(), std::size(kDefaults));
    for (std::size_t i = 0; i < states.size(); ++i) EXPECT_EQ(Describe(*states[i]), kDefaults[i]);
}

// ChangedStates gives states whose values differ from the defaults, so Reset has something to undo
// and the fog, texture-unit and material differences noted above kResets become visible.
TEST(StateTest, ResetGivesTheResetValuesAndClearsTheTag) {
    auto states = RendererTest::ChangedStates();
    ASSERT_EQ(states.size(), std::size(kResets));
    for (std::size_t i = 0; i < states.size(); ++i) {
        // The tag is made non-zero before Reset, so the state being reset carries a tag besides
        // its changed values.
        states[i]->tag = 42;
        states[i]->Reset();
        EXPECT_EQ(Describe(*states[i]), kResets[i]);
    }
}

// Clones are taken from changed states, so that an equal description shows the changed values were
// copied, not rebuilt from defaults.
TEST(StateTest, CloneIsAnIndependentCopyOfTheSameClass) {
    for (const auto& state : RendererTest::ChangedStates()) {
        state->tag = 9;
        // Clone returns a raw pointer that the SmartPointer takes over; the reference count of 1
        // checked below shows that nothing else holds the new object.
        SmartPointer<Renderer::State> clone(state->Clone());
        SCOPED_TRACE(Describe(*state));
        EXPECT_NE(clone.Get(), state.Get());
        // typeid on a reference to the polymorphic State yields the dynamic class, so this
        // compares the real classes of clone and original, not the static base type.
        const Renderer::State& cloned = *clone;
        const Renderer::State& original = *state;
        EXPECT_EQ(typeid(cloned), typeid(original));
        EXPECT_EQ(clone->GetRefCount(), 1);
        EXPECT_EQ(Describe(*clone), Describe(*state));
        // Resetting only the clone must change its description while the original keeps its
        // changed values, which proves the two share no state.
        clone->Reset();
        EXPECT_NE(Describe(*clone), Describe(*state));
    }
    // The base class has no values to describe, so its clone is checked by dynamic type and by the
    // copied tag instead.
    SmartPointer<Renderer::State> base(ENGINE_NEW Renderer::State());
    base->tag = 5;
    SmartPointer<Renderer::State> baseClone(base->Clone());
    const Renderer::State& baseCloned = *baseClone;
    EXPECT_EQ(typeid(baseCloned), typeid(Renderer::State));
    EXPECT_EQ(baseClone->tag, 5);
}

// Apply and Retrieve run back to back on each default state; the expected list is exactly
// Set<operation> then Get<operation>, so any extra or missing renderer call fails.
TEST(StateTest, ApplyAndRetrieveCallTheirClassOperationOnly) {
    SmartPointer<RendererTest::RecordingRenderer> renderer(ENGINE_NEW RendererTest::RecordingRenderer());
    auto states = RendererTest::DefaultStates();
    ASSERT_EQ(states.size(), std::size(kOperations));
    for (std::size_t i = 0; i < states.size(); ++i) {
        // Calls are cleared before each state so the list holds only that state's two calls.
        renderer->ClearCalls();
        states[i]->Apply(*renderer);
        states[i]->Retrieve(*renderer);
        EXPECT_EQ(renderer->Names(), (std::vector<std::string>{std::string("Set") + kOperations[i],
                                                                std::string("Get") + kOperations[i]}));
    }
    // The base class sends and reads nothing.
    renderer->ClearCalls();
    // A stack object is enough here because the renderer is only passed by reference.
    Renderer::State base;
    base.Apply(*renderer);
    base.Retrieve(*renderer);
    EXPECT_TRUE(renderer->Calls().empty());
}

// The five constructor arguments must show up in Describe in the order given; the shininess of
// 16.0f prints as 16 with no decimals.
TEST(StateTest, MaterialTakesItsFiveValues) {
    Renderer::Material material({0.1f, 0.1f, 0.1f, 1.0f}, {0.2f, 0.2f, 0.2f, 1.0f}, {0.3f, 0.3f, 0.3f, 1.0f},
                                {0.4f, 0.4f, 0.4f, 1.0f}, 16.0f);
    EXPECT_EQ(Describe(material), "(0.1 0.1 0.1 1), (0.2 0.2 0.2 1), (0.3 0.3 0.3 1), (0.4 0.4 0.4 1), 16");
}

}  // namespace
