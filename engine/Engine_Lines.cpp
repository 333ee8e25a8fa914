/*
 * Stores segment ends as consecutive point pairs, follows the parent's world matrix on update and
 * submits every segment as one line list when drawn.
 */
#include "Engine_Lines.h"

#include "Engine_Circle.h"

namespace Engine {

// Only the node part and the points are copied.
Lines::Lines(const Lines& other) : Node(other), points_(other.points_) {}

void Lines::Update(float) { worldMatrix_ = ParentWorldMatrix(); }

void Lines::Draw() {
    if (visible_) SubmitLineList(*this, points_, color_, opacity_);
}

void Lines::AddLine(const Math::Vector3D& a, const Math::Vector3D& b) {
    points_.push_back(a);
    points_.push_back(b);
}

void Lines::SetPointA(int i, const Math::Vector3D& p) {
    // Segment i maps to points 2i and 2i + 1. For example, i = 1 sets point 2 here, and SetPointB
    // sets point 3.
    if (HasLine(i)) points_[static_cast<std::size_t>(2 * i)] = p;
}

Math::Vector3D Lines::GetPointA(int i) const {
    return HasLine(i) ? points_[static_cast<std::size_t>(2 * i)] : Math::Vector3D();
}

void Lines::SetPointB(int i, const Math::Vector3D& p) {
    if (HasLine(i)) points_[static_cast<std::size_t>(2 * i + 1)] = p;
}

Math::Vector3D Lines::GetPointB(int i) const {
    return HasLine(i) ? points_[static_cast<std::size_t>(2 * i + 1)] : Math::Vector3D();
}

}  // namespace Engine
