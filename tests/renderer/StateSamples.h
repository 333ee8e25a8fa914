/*
 * Builds sample lists of renderer state objects for table tests over every state class.
 * DefaultStates gives one default-constructed object per class. ChangedStates gives one per class
 * with every field moved off its defaults. Both use the same order, so index i is the same class
 * in each list. FreshOfSameClass finds, by runtime type, the default sample that matches a given
 * state. Every call allocates new objects held by SmartPointer, so tests may change what they
 * receive without affecting other calls.
 */
#pragma once
// One state of every class, at its defaults or with every field changed, for
// table tests over all state classes.

#include "Core_SmartPointer.h"
#include "Renderer_States.h"

#include <vector>

namespace RendererTest {

using StateList = std::vector<Core::SmartPointer<Renderer::State>>;

// The 25 classes the renderer keeps a record of, in the interface's order,
// then the current-colour state.
inline StateList DefaultStates() {
    using namespace Renderer;
    // Texture units run from 7 down to 0. Tests pair the two lists by index, so any change to this
    // order must be repeated in ChangedStates.
    return {ENGINE_NEW Material(),          ENGINE_NEW NormalizeNormalsState(), ENGINE_NEW LightingState(),
            ENGINE_NEW TextureUnit7State(), ENGINE_NEW TextureUnit6State(),     ENGINE_NEW TextureUnit5State(),
            ENGINE_NEW TextureUnit4State(), ENGINE_NEW TextureUnit3State(),     ENGINE_NEW TextureUnit2State(),
            ENGINE_NEW TextureUnit1State(), ENGINE_NEW TextureUnit0State(),     ENGINE_NEW LineState(),
            ENGINE_NEW PointState(),        ENGINE_NEW DitheringState(),        ENGINE_NEW TriangleOffsetState(),
            ENGINE_NEW StencilBufferState(), ENGINE_NEW DepthBufferState(),     ENGINE_NEW ShadingState(),
            ENGINE_NEW FillingState(),      ENGINE_NEW FogState(),              ENGINE_NEW CullingState(),
            ENGINE_NEW AlphaTestingState(), ENGINE_NEW AlphaBlendingState(),    ENGINE_NEW ScissorState(),
            ENGINE_NEW ColorMaskState(),    ENGINE_NEW CurrentColorState()};
}

// Every field of the class differs from both its defaults and its reset
// values (the base tag stays 0), in the same class order as DefaultStates.
inline StateList ChangedStates() {
    using namespace Renderer;
    StateList states;
    // Puts each raw pointer from ENGINE_NEW straight into a SmartPointer in the list.
    auto add = [&states](State* state) { states.emplace_back(state); };
    add(ENGINE_NEW Material({0.1f, 0.2f, 0.3f, 0.4f}, {0.5f, 0.6f, 0.7f, 0.8f}, {0.9f, 0.25f, 0.5f, 0.75f},
                            {0.125f, 0.375f, 0.625f, 0.875f}, 32.0f));
    {
        auto* s = ENGINE_NEW NormalizeNormalsState();
        s->enabled = true;
        add(s);
    }
    {
        auto* s = ENGINE_NEW LightingState();
        s->globalAmbient = {0.5f, 0.25f, 0.125f, 0.75f};
        s->localViewer = false;
        s->enabled = true;
        add(s);
    }
    // Applies the same non-default settings to each of the eight texture units.
    auto unit = [&add](TexturingState* s) {
        s->environmentMode = kEnvironmentModulate;
        s->filter = kFilterLinear;
        // For example, unit 7 gets 17 and unit 0 gets 10.
        s->wrapS = 10 + s->GetUnit();  // out of the table, and different per unit
        s->wrapT = kWrapClampToBorder;
        s->enabled = true;
        s->textureCoordinateGeneration = true;
        s->oneDimensional = true;
        add(s);
    };
    // Same 7-to-0 order as DefaultStates.
    unit(ENGINE_NEW TextureUnit7State());
    unit(ENGINE_NEW TextureUnit6State());
    unit(ENGINE_NEW TextureUnit5State());
    unit(ENGINE_NEW TextureUnit4State());
    unit(ENGINE_NEW TextureUnit3State());
    unit(ENGINE_NEW TextureUnit2State());
    unit(ENGINE_NEW TextureUnit1State());
    unit(ENGINE_NEW TextureUnit0State());
    {
        auto* s = ENGINE_NEW LineState();
        s->width = 3.5f;
        add(s);
    }
    {
        auto* s = ENGINE_NEW PointState();
        s->size = 4.5f;
        add(s);
    }
    {
        auto* s = ENGINE_NEW DitheringState();
        s->enabled = false;
        add(s);
    }
    {
        auto* s = ENGINE_NEW TriangleOffsetState();
        s->factor = 1.5f;
        s->units = 2.5f;
        s->enabled = true;
        add(s);
    }
    {
        auto* s = ENGINE_NEW StencilBufferState();
        s->compareFunction = kCompareEqual;
        s->failOperation = kStencilZero;
        s->depthFailOperation = kStencilIncrement;
        s->passOperation = kStencilReplace;
        s->reference = 5;
        s->valueMask = 0x0Fu;
        s->writeMask = 0xF0u;
        s->enabled = true;
        add(s);
    }
    {
        auto* s = ENGINE_NEW DepthBufferState();
        s->compareFunction = kCompareGreaterEqual;
        s->testEnabled = false;
        s->writeEnabled = false;
        add(s);
    }
    {
        auto* s = ENGINE_NEW ShadingState();
        s->mode = kShadeFlat;
        add(s);
    }
    {
        auto* s = ENGINE_NEW FillingState();
        s->mode = kFillLines;
        add(s);
    }
    {
        auto* s = ENGINE_NEW FogState();
        s->mode = kFogExp;
        s->color = {0.25f, 0.5f, 0.75f, 0.5f};
        s->start = 10.0f;
        s->end = 50.0f;
        s->density = 0.5f;
        s->enabled = true;
        add(s);
    }
    {
        auto* s = ENGINE_NEW CullingState();
        s->face = kCullFront;
        s->enabled = false;
        add(s);
    }
    {
        auto* s = ENGINE_NEW AlphaTestingState();
        s->compareFunction = kCompareGreater;
        s->reference = 0.5f;
        s->enabled = true;
        add(s);
    }
    {
        auto* s = ENGINE_NEW AlphaBlendingState();
        s->sourceFactor = kBlendOne;
        s->destinationFactor = kBlendOne;
        s->enabled = true;
        add(s);
    }
    {
        auto* s = ENGINE_NEW ScissorState();
        s->x = 10;
        s->y = 20;
        s->width = 300;
        s->height = 200;
        s->enabled = true;
        add(s);
    }
    {
        auto* s = ENGINE_NEW ColorMaskState();
        s->red = false;
        s->green = true;
        s->blue = false;
        s->alpha = false;
        add(s);
    }
    {
        // Comes last, after the 25 record classes, matching DefaultStates.
        auto* s = ENGINE_NEW CurrentColorState();
        s->color = {0.25f, 0.5f, 0.75f, 0.5f};
        add(s);
    }
    return states;
}

// A default state of the same class as `state`.
inline Core::SmartPointer<Renderer::State> FreshOfSameClass(const Renderer::State& state) {
    // Builds a new list on every call, so the returned match is a fresh object not shared with any
    // other caller.
    for (const auto& candidate : DefaultStates()) {
        const Renderer::State& sample = *candidate;
        // typeid on a reference to a polymorphic object gives its dynamic class, so a base-class
        // reference still finds its exact subclass.
        if (typeid(sample) == typeid(state)) return candidate;
    }
    // A class that DefaultStates does not list gives null.
    return nullptr;
}

}  // namespace RendererTest
