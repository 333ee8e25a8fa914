#pragma once
// Engine::Circle: a leaf that draws a circle outline as line segments in the
// plane z = 0 of its parent. Points 2i and 2i + 1 are the ends of segment i.
// The drawn alpha is the opacity; the colour's own alpha is not used.
//
// Saved and loaded as a plain node (the owner sets the shape again), and
// reports the node's class name and size.

#include "Engine_Node.h"
#include "Math_Color.h"
#include "Math_Vector3D.h"

#include <vector>

namespace Engine {

class Circle : public Node {
public:
    // Points as SetRadius(radius, step); white, opaque.
    Circle(float radius, int stepDegrees);
    Circle(const Circle& other) = default;

    Circle* Clone() const override { return ENGINE_NEW Circle(*this); }

    // The world matrix becomes the parent's; nothing else.
    void Update(float dt) override;
    void Render(const Math::Frustum&) override { Draw(); }
    void DrawTree() override { Draw(); }
    // One mesh-less line item over the points; nothing when hidden or empty.
    void Draw() override;

    // Segments from angle 0 to 360 in steps of `stepDegrees`, the first one
    // from (r, 0, 0) to itself. A step below 1 degree counts as 1, so the
    // point list stays bounded (361 segments at most).
    void SetRadius(float radius, int stepDegrees);

    const std::vector<Math::Vector3D>& GetPoints() const { return points_; }
    void SetColor(const Math::Color& color) { color_ = color; }
    const Math::Color& GetColor() const { return color_; }
    void SetOpacity(float opacity) { opacity_ = opacity; }
    float GetOpacity() const { return opacity_; }

private:
    std::vector<Math::Vector3D> points_;
    Math::Color color_{1.0f, 1.0f, 1.0f, 1.0f};
    float opacity_ = 1.0f;
};

// A line item over `points` (pairs) to the current render queue.
void SubmitLineList(const Node& node, const std::vector<Math::Vector3D>& points, const Math::Color& color,
                    float opacity);

}  // namespace Engine
