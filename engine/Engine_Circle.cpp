/*
 * Builds a circle leaf's line-segment points once, in SetRadius, and on each draw hands them to
 * SubmitLineList, which queues one line item over them with the node's stored world matrix.
 */
#include "Engine_Circle.h"

#include "Engine_Group.h"
#include "Engine_RenderQueue.h"
#include "Renderer_Enumerations.h"

namespace Engine {

Circle::Circle(float radius, int stepDegrees) { SetRadius(radius, stepDegrees); }

void Circle::Update(float) { worldMatrix_ = ParentWorldMatrix(); }

void Circle::Draw() {
    if (visible_) SubmitLineList(*this, points_, color_, opacity_);
}

void Circle::SetRadius(float radius, int stepDegrees) {
    // A step of 0 or less would never reach 360.
    const int step = stepDegrees < 1 ? 1 : stepDegrees;
    points_.clear();
    // This reserves exactly the segment count. With a step of 90, the angles 0, 90, 180, 270 and
    // 360 give 5 segments and 10 points.
    points_.reserve(static_cast<std::size_t>(2 * (360 / step + 1)));
    const Math::Vector3D start(radius, 0.0f, 0.0f);
    Math::Vector3D previous = start;
    for (int angle = 0; angle <= 360; angle += step) {
        const Math::Vector3D next = Math::Matrix4::RotationZ(static_cast<float>(angle)) * start;
        points_.push_back(previous);
        points_.push_back(next);
        previous = next;
    }
}

void SubmitLineList(const Node& node, const std::vector<Math::Vector3D>& points, const Math::Color& color,
                    float opacity) {
    RenderQueue* queue = RenderQueue::GetCurrent();
    if (points.empty() || !queue) return;
    RenderItem item;
    // The item is given a pointer into the vector's storage; the empty check above keeps points[0]
    // from indexing an empty vector.
    item.vertices = &points[0].x;
    item.vertexCount = static_cast<std::int32_t>(points.size());
    item.primitiveType = Renderer::kPrimitiveLines;
    item.color = Math::Color(color.r, color.g, color.b, opacity);
    item.worldMatrix = node.GetStoredWorldMatrix();
    item.screenSpace = node.GetScreenSpace();
    queue->Submit(item);
}

}  // namespace Engine
