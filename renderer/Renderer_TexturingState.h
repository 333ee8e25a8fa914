#pragma once
// Texture-unit states: Renderer::TexturingState holds the settings of one
// texture unit; TextureUnit0State .. TextureUnit7State differ only in the unit
// the renderer applies them to.
//
// Applying one while no texture is bound on its unit changes nothing (the
// filter and wrap parameters belong to the bound texture object).

#include "Renderer_State.h"

namespace Renderer {

class TexturingState : public State {
public:
    TexturingState* Clone() const override = 0;
    void Apply(IRenderer& renderer) const override = 0;
    void Retrieve(IRenderer& renderer) override = 0;
    // Mode decal, filter nearest, wraps repeat, disabled; coordinate
    // generation and one-dimensional keep their values.
    void Reset() override;

    // The unit this class applies to (0..7).
    virtual int GetUnit() const = 0;

    std::int32_t environmentMode = kEnvironmentDecal;
    std::int32_t filter = kFilterNearest;
    std::int32_t wrapS = kWrapRepeat;
    std::int32_t wrapT = kWrapRepeat;
    bool enabled = false;
    bool textureCoordinateGeneration = false;
    bool oneDimensional = false;
};

inline void TexturingState::Reset() {
    State::Reset();
    environmentMode = kEnvironmentDecal;
    filter = kFilterNearest;
    wrapS = kWrapRepeat;
    wrapT = kWrapRepeat;
    enabled = false;
}

template <int Unit>
class TextureUnitState final : public TexturingState {
    static_assert(Unit >= 0 && Unit < 8, "texture-unit states exist for units 0..7");

public:
    static constexpr int kUnit = Unit;

    TextureUnitState* Clone() const override { return ENGINE_NEW TextureUnitState(*this); }
    int GetUnit() const override { return Unit; }

    void Apply(IRenderer& renderer) const override {
        if constexpr (Unit == 0) renderer.SetTextureUnit0(*this);
        else if constexpr (Unit == 1) renderer.SetTextureUnit1(*this);
        else if constexpr (Unit == 2) renderer.SetTextureUnit2(*this);
        else if constexpr (Unit == 3) renderer.SetTextureUnit3(*this);
        else if constexpr (Unit == 4) renderer.SetTextureUnit4(*this);
        else if constexpr (Unit == 5) renderer.SetTextureUnit5(*this);
        else if constexpr (Unit == 6) renderer.SetTextureUnit6(*this);
        else renderer.SetTextureUnit7(*this);
    }

    void Retrieve(IRenderer& renderer) override {
        if constexpr (Unit == 0) renderer.GetTextureUnit0(*this);
        else if constexpr (Unit == 1) renderer.GetTextureUnit1(*this);
        else if constexpr (Unit == 2) renderer.GetTextureUnit2(*this);
        else if constexpr (Unit == 3) renderer.GetTextureUnit3(*this);
        else if constexpr (Unit == 4) renderer.GetTextureUnit4(*this);
        else if constexpr (Unit == 5) renderer.GetTextureUnit5(*this);
        else if constexpr (Unit == 6) renderer.GetTextureUnit6(*this);
        else renderer.GetTextureUnit7(*this);
    }
};

}  // namespace Renderer
