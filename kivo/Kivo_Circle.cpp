/*
 * Implements the circle game object. It keeps a radius and an engine circle node built from that
 * radius with a segment every kStepDegrees. ReplaceNode hangs the node under the object's scene
 * node whenever the radius comes from the radius constructor or a load. SetRadius reshapes the
 * existing node in place instead of replacing it.
 */
#include "Kivo_Circle.h"

#include "Core_File.h"
#include "Kivo_Records.h"

#include <cassert>
#include <cmath>

CORE_IMPLEMENT_CLASS(Kivo::Circle, "Kivo::Circle")

namespace Kivo {

namespace {

bool UsableRadius(float radius) { return std::isfinite(radius) && radius >= 0.0f; }

}  // namespace

Circle::Circle() = default;

// The assert stops debug builds on a bad radius. Release builds go on with radius 0 and still get
// a node.
Circle::Circle(float radius) : radius_(UsableRadius(radius) ? radius : 0.0f) {
    assert(UsableRadius(radius));
    ReplaceNode(*this, node_, ENGINE_NEW Engine::Circle(radius_, kStepDegrees));
}

Circle::Circle(const Circle& other) : GameObject(other), radius_(other.radius_) {
    if (other.node_) ReplaceNode(*this, node_, other.node_->Clone());
}

void Circle::Save(Core::File& file) {
    GameObject::Save(file);
    file << radius_;
}

void Circle::Load(Core::File& file) {
    GameObject::Load(file);
    if (file.HasFailed()) return;
    float radius = 0.0f;
    Records::ReadFinite(file, radius);
    // A read that succeeded but gave a negative radius is turned into a file failure. The next
    // check then returns before radius_ or the node change.
    if (!file.HasFailed() && !UsableRadius(radius)) file.SetFailed();
    if (file.HasFailed()) return;
    radius_ = radius;
    ReplaceNode(*this, node_, ENGINE_NEW Engine::Circle(radius_, kStepDegrees));
    // Re-applying the current visibility passes it on to the node that was just built.
    SetVisible(GetVisible());
}

void Circle::ApplyModulationColor(float) { ApplyObjectColor(*this, node_.Get()); }

void Circle::SetRadius(float radius) {
    assert(UsableRadius(radius));
    if (!UsableRadius(radius)) return;
    radius_ = radius;
    // Without a node, as for an object created by class name and not yet loaded, only radius_
    // changes.
    if (node_) node_->SetRadius(radius, kStepDegrees);
}

}  // namespace Kivo
