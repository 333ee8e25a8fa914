#pragma once
// Kivo::Circle and Kivo::Line: the simplest game objects, a circle outline
// (segments every 5 degrees) and one line segment, each drawn by an engine
// node of its own hung under the object's scene node, so they move, turn,
// scale, show and hide with the object. Every update tints the node with the
// object's modulation colour and opacity. The framework draws collision
// shapes with them.
//
// Save records, after the game object's: a circle adds its radius (f32), a
// line its point A and point B (f32 x, y each). Load builds a new node from
// them and gives it the object's visibility. Objects created by class name
// have no node until their Load.

#include "Core_SmartPointer.h"
#include "Engine_Circle.h"
#include "Engine_Lines.h"
#include "Kivo_GameObject.h"
#include "Math_Point2D.h"

#include <type_traits>

namespace Kivo {

// What the circle and the line share: the node takes the object's colour and
// opacity.
template <typename Node>
void ApplyObjectColor(const GameObject& object, Node* node) {
    if (!node) return;
    node->SetOpacity(object.GetOpacity());
    node->SetColor(object.GetModulationColor());
}

// Hangs `node` under the object's scene node in place of `slot`'s node.
template <typename Node>
void ReplaceNode(const GameObject& object, Core::SmartPointer<Node>& slot,
                 const std::type_identity_t<Core::SmartPointer<Node>>& node) {
    if (slot) object.GetSceneNode()->RemoveChild(slot);
    slot = node;
    if (slot) object.GetSceneNode()->AddChild(slot);
}

class Circle : public GameObject {
    CORE_DECLARE_CLASS(Circle)
public:
    static constexpr int kStepDegrees = 5;

    // No node (what a load creates).
    Circle();
    // A radius that is negative or not finite is taken as 0.
    explicit Circle(float radius);
    // The game-object copy with a clone of the node and the radius.
    Circle(const Circle& other);
    Circle& operator=(const Circle&) = delete;

    void Save(Core::File& file) override;
    // A radius that is negative or not finite fails the file (nothing
    // changes beyond the game-object part).
    void Load(Core::File& file) override;
    void ApplyModulationColor(float dt) override;

    // Refuses a radius that is negative or not finite.
    void SetRadius(float radius);
    float GetRadius() const { return radius_; }
    Engine::Circle* GetNode() const { return node_.Get(); }

private:
    Core::SmartPointer<Engine::Circle> node_;
    float radius_ = 0.0f;
};

class Line : public GameObject {
    CORE_DECLARE_CLASS(Line)
public:
    // No node (what a load creates).
    Line();
    // Non-finite coordinates are taken as 0.
    Line(const Math::Point2D& a, const Math::Point2D& b);
    Line(const Line& other);
    Line& operator=(const Line&) = delete;

    void Save(Core::File& file) override;
    // Coordinates that are not finite fail the file.
    void Load(Core::File& file) override;
    void ApplyModulationColor(float dt) override;

    // Refuse points that are not finite; nothing without a node.
    void SetPointA(const Math::Point2D& point);
    void SetPointB(const Math::Point2D& point);
    // (0, 0) without a node.
    Math::Point2D GetPointA() const;
    Math::Point2D GetPointB() const;
    Engine::Lines* GetNode() const { return node_.Get(); }

private:
    Core::SmartPointer<Engine::Lines> node_;
};

}  // namespace Kivo
