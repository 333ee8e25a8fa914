/*
 * Tests for passes, techniques, effects and the effect factories, with states compared as "Class:
 * values" text. A pass keeps one state per class. A technique collects reset copies of its passes'
 * states as a restore list. A draw runs SaveStates, the pass's Apply, the draw call and
 * RestoreStates against the current renderer. Effects hold texture slots and clone with their own
 * states but shared textures. A particle effect writes its blend factors into its pass's blending
 * state only on UpdateStates.
 */
#include "RecordingRenderer.h"
#include "Renderer_EffectFactory.h"
#include "Renderer_States.h"
#include "StateSamples.h"

#include <gtest/gtest.h>

#include <typeinfo>

namespace {

using Core::SmartPointer;
using RendererTest::Describe;

// Wraps a fresh default object in a counted pointer. Reference-count checks later include this
// pointer.
template <typename T>
SmartPointer<T> Make() {
    return SmartPointer<T>(ENGINE_NEW T());
}

// One description per state, in the pass's order, through the RendererTest overload for a single
// State.
std::vector<std::string> Describe(const Renderer::Pass& pass) {
    std::vector<std::string> states;
    for (int i = 0; i < pass.GetStateCount(); ++i) states.push_back(Describe(*pass.GetState(i)));
    return states;
}

// Keeps only the class name before ':' of each restore entry, so "AlphaBlending: 6, 7, false"
// becomes "AlphaBlending" and lists can be compared without values. Text without ':' is kept
// whole, since find returns npos.
std::vector<std::string> RestoreClasses(const Renderer::Technique& technique) {
    std::vector<std::string> classes;
    for (int i = 0; i < technique.GetRestoreStateCount(); ++i) {
        std::string text = Describe(*technique.GetRestoreState(i));
        classes.push_back(text.substr(0, text.find(':')));
    }
    return classes;
}

// AddState returns the state's index. A state of a class already present replaces the earlier one
// at the same index instead of being appended.
TEST(PassTest, AddStateKeepsOneStatePerClassInPlace) {
    Renderer::Pass pass;
    auto unit = Make<Renderer::TextureUnit0State>();
    auto depth = Make<Renderer::DepthBufferState>();
    EXPECT_EQ(pass.AddState(unit), 0);
    EXPECT_EQ(pass.AddState(depth), 1);

    auto otherDepth = Make<Renderer::DepthBufferState>();
    EXPECT_EQ(pass.AddState(otherDepth), 1);
    EXPECT_EQ(pass.GetStateCount(), 2);
    EXPECT_EQ(pass.GetState(0), unit);
    EXPECT_EQ(pass.GetState(1), otherDepth);
    // Only the test's own pointer still holds the replaced state.
    EXPECT_EQ(depth->GetRefCount(), 1);  // released by the pass

    // Another texture unit is another class.
    EXPECT_EQ(pass.AddState(Make<Renderer::TextureUnit1State>()), 2);
    // A null state is rejected with -1 and does not change the count.
    EXPECT_EQ(pass.AddState(nullptr), -1);
    EXPECT_EQ(pass.GetStateCount(), 3);
    for (int index : {-1, 3, 100}) EXPECT_FALSE(pass.GetState(index)) << index;
}

// The restore list holds one entry per class across all passes, in first-seen order. The second
// pass's AlphaBlending is a duplicate and is skipped, while its Fog is appended. A null pass is
// not added.
TEST(TechniqueTest, CollectStatesKeepsOneResetEntryPerClass) {
    auto first = Make<Renderer::Pass>();
    auto blending = Make<Renderer::AlphaBlendingState>();
    blending->enabled = true;
    first->AddState(blending);
    first->AddState(Make<Renderer::DepthBufferState>());
    auto second = Make<Renderer::Pass>();
    second->AddState(Make<Renderer::AlphaBlendingState>());
    second->AddState(Make<Renderer::FogState>());

    Renderer::Technique technique;
    technique.AddPass(first);
    technique.AddPass(second);
    technique.AddPass(nullptr);
    EXPECT_EQ(technique.GetPassCount(), 2);
    technique.CollectStates();
    EXPECT_EQ(RestoreClasses(technique), (std::vector<std::string>{"AlphaBlending", "DepthBuffer", "Fog"}));
    // Entries are reset clones, never the pass's own states.
    EXPECT_NE(technique.GetRestoreState(0), SmartPointer<Renderer::State>(blending));
    // The pass's blending state is enabled, but the entry shows false: restore entries start from
    // default values, not from the pass's.
    EXPECT_EQ(Describe(*technique.GetRestoreState(0)), "AlphaBlending: 6, 7, false");

    // Collecting again rebuilds rather than appends, so the count stays 3.
    technique.CollectStates();
    EXPECT_EQ(technique.GetRestoreStateCount(), 3);

    // A class added after collecting is applied by the pass but not restored.
    first->AddState(Make<Renderer::LineState>());
    EXPECT_EQ(technique.GetRestoreStateCount(), 3);
    EXPECT_FALSE(technique.GetRestoreState(3));
    EXPECT_FALSE(technique.GetPass(2));
    EXPECT_FALSE(technique.GetPass(-1));
}

// With no current renderer, save, apply and restore all do nothing. The restore entry therefore
// keeps its default white, with nothing read into it.
TEST(TechniqueTest, WithoutARendererNothingHappens) {
    ASSERT_FALSE(Renderer::GetRenderer());
    auto effect = Renderer::CreateSpriteEffect();
    auto technique = effect->GetTechnique(0);
    technique->SaveStates();
    technique->GetPass(0)->Apply();
    technique->RestoreStates();
    EXPECT_EQ(Describe(*technique->GetRestoreState(0)), "CurrentColor: (1 1 1 1)");
}

// Every factory: the pass's states in order, their values, the restore list
// and the transparent flag.
TEST(EffectFactoryTest, EffectsHoldTheirStatesInOrder) {
    // Expected Describe strings shared by several factories, compared verbatim.
    const std::string white = "CurrentColor: (1 1 1 1)";
    const std::string depth = "DepthBuffer: 1, true, false";
    const std::string blending = "AlphaBlending: 6, 7, true";
    const std::string alphaTest = "AlphaTesting: 6, 0, true";
    const std::string lighting = "Lighting: (0.2 0.2 0.2 1), true, false";
    const std::string culling = "Culling: 0, false";
    const struct {
        const char* name;
        SmartPointer<Renderer::Effect> effect;
        bool transparent;
        std::vector<std::string> states;
    } table[] = {
        {"translucent", Renderer::CreateTranslucentEffect(), true, {depth, blending, culling}},
        {"text", Renderer::CreateTextEffect(), false,
         {"TextureUnit0: 2, 1, 0, 0, true, false, false", depth, blending, alphaTest, lighting, culling}},
        {"sharp text", Renderer::CreateSharpTextEffect(), false,
         {"TextureUnit0: 2, 0, 2, 2, true, false, false", depth, blending, alphaTest, lighting}},
        {"background", Renderer::CreateBackgroundEffect(), false,
         {"TextureUnit0: 0, 1, 0, 0, true, false, false", depth}},
        {"sprite", Renderer::CreateSpriteEffect(), true,
         {white, "TextureUnit0: 2, 1, 2, 2, true, false, false", depth, blending, alphaTest, lighting, culling}},
        {"particle", Renderer::CreateParticleEffect(), true,
         {white, "TextureUnit0: 2, 1, 0, 0, true, false, false", depth, blending, alphaTest, lighting, culling}},
        {"line", Renderer::CreateLineEffect(), false, {white, lighting, depth, blending, alphaTest}},
        {"point", Renderer::CreatePointEffect(), false, {white, lighting, depth, blending, alphaTest}},
    };
    // Each factory gives one technique with one pass whose states match the row in order. The
    // restore classes equal the pass's classes in the same order, already collected without a call
    // here, and no texture slot is set.
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(row.effect->GetTechniqueCount(), 1);
        auto technique = row.effect->GetTechnique(0);
        ASSERT_EQ(technique->GetPassCount(), 1);
        auto pass = technique->GetPass(0);
        EXPECT_EQ(Describe(*pass), row.states);
        EXPECT_EQ(row.effect->IsTransparent(), row.transparent);
        std::vector<std::string> classes;
        for (const std::string& state : row.states) classes.push_back(state.substr(0, state.find(':')));
        EXPECT_EQ(RestoreClasses(*technique), classes);
        for (int slot = 0; slot < Renderer::Effect::kTextureSlotCount; ++slot) EXPECT_FALSE(row.effect->GetTexture(slot));
    }
}

TEST(EffectTest, TextureSlotsOutsideTheRangeAreIgnored) {
    Renderer::Effect effect;
    SmartPointer<Renderer::ITexture> texture(ENGINE_NEW RendererTest::FakeTexture());
    // Slot 31 is stored, while slots -1, 32 and 1 << 30 are ignored and read back empty.
    effect.SetTexture(31, texture);
    EXPECT_EQ(effect.GetTexture(31), texture);
    for (int slot : {-1, 32, 1 << 30}) {
        effect.SetTexture(slot, texture);
        EXPECT_FALSE(effect.GetTexture(slot)) << slot;
    }
    // Two references: the test's pointer and slot 31. Clearing that slot releases its reference.
    EXPECT_EQ(texture->GetRefCount(), 2);
    effect.SetTexture(31, nullptr);
    EXPECT_EQ(texture->GetRefCount(), 1);
    EXPECT_FALSE(effect.GetTechnique(0));
    EXPECT_FALSE(effect.GetTechnique(-1));
}

// A clone keeps the transparent flag and the texture pointer, but its technique, pass and restore
// entries are new objects with equal descriptions.
TEST(EffectTest, CloneHasItsOwnStatesButSharesTextures) {
    SmartPointer<Renderer::Effect> effect = Renderer::CreateTextEffect();
    SmartPointer<Renderer::ITexture> font(ENGINE_NEW RendererTest::FakeTexture());
    effect->SetTexture(1, font);
    effect->SetTransparent(true);

    SmartPointer<Renderer::Effect> clone(effect->Clone());
    const Renderer::Effect& cloned = *clone;
    EXPECT_EQ(typeid(cloned), typeid(Renderer::Effect));
    EXPECT_TRUE(clone->IsTransparent());
    EXPECT_EQ(clone->GetTexture(1), font);
    ASSERT_EQ(clone->GetTechniqueCount(), 1);
    auto technique = clone->GetTechnique(0);
    auto pass = technique->GetPass(0);
    EXPECT_NE(technique, effect->GetTechnique(0));
    EXPECT_NE(pass, effect->GetTechnique(0)->GetPass(0));
    EXPECT_EQ(Describe(*pass), Describe(*effect->GetTechnique(0)->GetPass(0)));
    EXPECT_EQ(RestoreClasses(*technique), RestoreClasses(*effect->GetTechnique(0)));
    EXPECT_NE(technique->GetRestoreState(0), effect->GetTechnique(0)->GetRestoreState(0));

    // Changing a state of the clone leaves the source alone.
    auto depth = Core::DynamicPointerCast<Renderer::DepthBufferState>(pass->GetState(1));
    ASSERT_TRUE(depth);
    depth->writeEnabled = true;
    EXPECT_EQ(Describe(*effect->GetTechnique(0)->GetPass(0)->GetState(1)), "DepthBuffer: 1, true, false");
}

// GetBlendingState is the pass's own state at index 3. Setting factors only stores them until
// UpdateStates copies them into that state.
TEST(ParticleEffectTest, UpdateStatesWritesTheFactorsIntoItsPass) {
    auto effect = Renderer::CreateParticleEffect();
    auto pass = effect->GetTechnique(0)->GetPass(0);
    ASSERT_TRUE(effect->GetBlendingState());
    EXPECT_EQ(SmartPointer<Renderer::State>(effect->GetBlendingState()), pass->GetState(3));

    effect->SetSourceFactor(Renderer::kBlendOne);
    effect->SetDestinationFactor(Renderer::kBlendOne);
    EXPECT_EQ(Describe(*pass->GetState(3)), "AlphaBlending: 6, 7, true");  // nothing until the update
    effect->UpdateStates();
    EXPECT_EQ(Describe(*pass->GetState(3)), "AlphaBlending: 1, 1, true");
}

TEST(ParticleEffectTest, ACloneWritesIntoItsOwnPass) {
    auto effect = Renderer::CreateParticleEffect();
    effect->SetSourceFactor(Renderer::kBlendSourceAlpha);
    effect->SetDestinationFactor(Renderer::kBlendOne);
    // The clone copies the factors and links to the blending state of its own pass, so its update
    // leaves the source's pass at factory values.
    SmartPointer<Renderer::ParticleEffect> clone(effect->Clone());
    EXPECT_EQ(clone->GetSourceFactor(), Renderer::kBlendSourceAlpha);
    EXPECT_EQ(clone->GetDestinationFactor(), Renderer::kBlendOne);

    auto clonePass = clone->GetTechnique(0)->GetPass(0);
    ASSERT_TRUE(clone->GetBlendingState());
    EXPECT_EQ(SmartPointer<Renderer::State>(clone->GetBlendingState()), clonePass->GetState(3));
    clone->UpdateStates();
    EXPECT_EQ(Describe(*clonePass->GetState(3)), "AlphaBlending: 6, 1, true");
    EXPECT_EQ(Describe(*effect->GetTechnique(0)->GetPass(0)->GetState(3)), "AlphaBlending: 6, 7, true");

    // An effect with nothing to link to updates nothing, and neither does
    // its clone.
    Renderer::ParticleEffect bare;
    bare.UpdateStates();
    SmartPointer<Renderer::ParticleEffect> bareClone(bare.Clone());
    EXPECT_FALSE(bareClone->GetBlendingState());
    bareClone->UpdateStates();
}

// Drawing order of the render queue: save, apply, draw, restore.
TEST(EffectDrawingTest, OnlyTheStatesOfThePassChangeForTheDraw) {
    // Culling is enabled before any draw, so every restore should bring it back to enabled.
    auto renderer = RendererTest::CreateRecordingRenderer();
    Renderer::CullingState culling;
    culling.enabled = true;
    culling.Apply(*renderer);

    // Reads culling between apply and restore, that is, as the draw would see it.
    auto draw = [&](const SmartPointer<Renderer::Effect>& effect, std::string& cullingDuringDraw) {
        auto technique = effect->GetTechnique(0);
        technique->SaveStates();
        technique->GetPass(0)->Apply();
        Renderer::CullingState now;
        now.Retrieve(*renderer);
        cullingDuringDraw = Describe(now);
        technique->RestoreStates();
    };
    std::string during;
    draw(Renderer::CreateSharpTextEffect(), during);
    // The sharp text pass has no culling state, so the renderer's enabled culling stays for the
    // draw. The text pass turns it off.
    EXPECT_EQ(during, "0, true");
    draw(Renderer::CreateTextEffect(), during);
    EXPECT_EQ(during, "0, false");
    Renderer::CullingState after;
    after.Retrieve(*renderer);
    EXPECT_EQ(Describe(after), "0, true");

    // Saves read, the pass applies in its order, restores write back.
    renderer->ClearCalls();
    auto background = Renderer::CreateBackgroundEffect();
    background->GetTechnique(0)->SaveStates();
    background->GetTechnique(0)->GetPass(0)->Apply();
    renderer->DrawRange(0, 5);
    background->GetTechnique(0)->RestoreStates();
    EXPECT_EQ(renderer->Names(),
              (std::vector<std::string>{"GetTextureUnit0", "GetDepthBuffer", "SetTextureUnit0", "SetDepthBuffer",
                                        "DrawRange", "SetTextureUnit0", "SetDepthBuffer"}));
}

}  // namespace
