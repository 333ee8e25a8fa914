#pragma once
// Counted lights that the renderer's SetLight reads. Every light has three
// colours and an enabled flag; the subclasses add where it is and how it
// fades.

#include "Core_Object.h"
#include "Math_Color.h"
#include "Math_Vector3D.h"

namespace Renderer {

class Light : public Core::Object {
public:
    Light* Clone() const override { return ENGINE_NEW Light(*this); }

    Math::Color ambient{0.0f, 0.0f, 0.0f, 1.0f};
    Math::Color diffuse{1.0f, 1.0f, 1.0f, 1.0f};
    Math::Color specular{1.0f, 1.0f, 1.0f, 1.0f};
    bool enabled = false;
};

class DirectionalLight : public Light {
public:
    DirectionalLight* Clone() const override { return ENGINE_NEW DirectionalLight(*this); }

    Math::Vector3D direction{0.0f, 0.0f, -1.0f};
};

class PointLight : public Light {
public:
    PointLight* Clone() const override { return ENGINE_NEW PointLight(*this); }

    Math::Vector3D position;
    float constantAttenuation = 1.0f;
    float linearAttenuation = 0.0f;
    float quadraticAttenuation = 0.0f;
};

class SpotLight : public Light {
public:
    SpotLight* Clone() const override { return ENGINE_NEW SpotLight(*this); }

    Math::Vector3D position;
    Math::Vector3D direction{0.0f, 0.0f, -1.0f};
    float exponent = 0.0f;
    float cutOff = 180.0f;  // degrees
    float constantAttenuation = 1.0f;
    float linearAttenuation = 0.0f;
    float quadraticAttenuation = 0.0f;
};

}  // namespace Renderer
