#pragma once
// Engine::Lines: a leaf that draws a list of line segments: points 2i and
// 2i + 1 are the ends of segment i. The drawn alpha is the opacity; the
// colour's own alpha is not used.
//
// Saved and loaded as a plain node, and reports the node's class name and
// size.

#include "Engine_Node.h"
#include "Math_Color.h"
#include "Math_Vector3D.h"

#include <vector>

namespace Engine {

class Lines : public Node {
public:
    // No segments; white, opaque.
    Lines() = default;
    // The points; the colour and opacity start over at white and opaque (the
    // owner's colour hook sets them every frame).
    Lines(const Lines& other);

    Lines* Clone() const override { return ENGINE_NEW Lines(*this); }

    // The world matrix becomes the parent's; nothing else.
    void Update(float dt) override;
    void Render(const Math::Frustum&) override { Draw(); }
    void DrawTree() override { Draw(); }
    // One mesh-less line item; nothing when hidden or without segments.
    void Draw() override;

    void AddLine(const Math::Vector3D& a, const Math::Vector3D& b);
    int GetLineCount() const { return static_cast<int>(points_.size() / 2); }
    // Segment i's ends. An index outside 0..GetLineCount()-1 is ignored by
    // the setters and reads as the origin.
    void SetPointA(int i, const Math::Vector3D& p);
    Math::Vector3D GetPointA(int i) const;
    void SetPointB(int i, const Math::Vector3D& p);
    Math::Vector3D GetPointB(int i) const;

    const std::vector<Math::Vector3D>& GetPoints() const { return points_; }
    void SetColor(const Math::Color& color) { color_ = color; }
    const Math::Color& GetColor() const { return color_; }
    void SetOpacity(float opacity) { opacity_ = opacity; }
    float GetOpacity() const { return opacity_; }

private:
    bool HasLine(int i) const { return i >= 0 && i < GetLineCount(); }

    std::vector<Math::Vector3D> points_;
    Math::Color color_{1.0f, 1.0f, 1.0f, 1.0f};
    float opacity_ = 1.0f;
};

}  // namespace Engine
