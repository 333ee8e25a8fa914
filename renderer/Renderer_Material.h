#pragma once
// Renderer::Material: the fixed-function material of front and back faces.

#include "Math_Color.h"
#include "Renderer_State.h"

namespace Renderer {

class Material : public State {
public:
    // The defaults are the renderer's starting material.
    explicit Material(const Math::Color& ambient_ = {0.2f, 0.2f, 0.2f, 1.0f},
                      const Math::Color& diffuse_ = {0.8f, 0.8f, 0.8f, 1.0f},
                      const Math::Color& specular_ = {0.0f, 0.0f, 0.0f, 1.0f},
                      const Math::Color& emission_ = {0.0f, 0.0f, 0.0f, 1.0f},
                      float shininess_ = 0.0f)
        : ambient(ambient_), diffuse(diffuse_), specular(specular_), emission(emission_),
          shininess(shininess_) {}

    Material* Clone() const override { return ENGINE_NEW Material(*this); }
    void Apply(IRenderer& renderer) const override { renderer.SetMaterial(*this); }
    void Retrieve(IRenderer& renderer) override { renderer.GetMaterial(*this); }
    // Unlike the starting material, the reset diffuse colour is black.
    void Reset() override {
        State::Reset();
        ambient = {0.2f, 0.2f, 0.2f, 1.0f};
        diffuse = {0.0f, 0.0f, 0.0f, 1.0f};
        specular = {0.0f, 0.0f, 0.0f, 1.0f};
        emission = {0.0f, 0.0f, 0.0f, 1.0f};
        shininess = 0.0f;
    }

    Math::Color ambient;
    Math::Color diffuse;
    Math::Color specular;
    Math::Color emission;
    float shininess;
};

}  // namespace Renderer
