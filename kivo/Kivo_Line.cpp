/*
 * A game object that draws one segment through an Engine::Lines node whose only line, index 0,
 * holds both endpoints in the z = 0 plane. The endpoints live only in that node, so the getters
 * read them back and answer the origin when there is no node. The record is the GameObject record
 * followed by point A, then point B.
 */
#include "Core_File.h"
#include "Kivo_Circle.h"
#include "Kivo_Records.h"

#include <cassert>
#include <cmath>

CORE_IMPLEMENT_CLASS(Kivo::Line, "Kivo::Line")

namespace Kivo {

namespace {

bool Finite(const Math::Point2D& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Keeps a non-finite point out of the node in builds where the assert does not stop.
Math::Point2D OrOrigin(const Math::Point2D& p) { return Finite(p) ? p : Math::Point2D(0.0f, 0.0f); }

Math::Vector3D InPlane(const Math::Point2D& p) { return Math::Vector3D(p.x, p.y, 0.0f); }

Core::SmartPointer<Engine::Lines> MakeLines(const Math::Point2D& a, const Math::Point2D& b) {
    Core::SmartPointer<Engine::Lines> node(ENGINE_NEW Engine::Lines());
    node->AddLine(InPlane(a), InPlane(b));
    return node;
}

}  // namespace

// No node: the getters answer the origin and the setters do nothing until a Load makes one.
Line::Line() = default;

Line::Line(const Math::Point2D& a, const Math::Point2D& b) {
    assert(Finite(a) && Finite(b));
    ReplaceNode(*this, node_, MakeLines(OrOrigin(a), OrOrigin(b)));
}

Line::Line(const Line& other) : GameObject(other) {
    // The copy gets its own node, so moving one copy's endpoints leaves the other's as they were.
    if (other.node_) ReplaceNode(*this, node_, other.node_->Clone());
}

void Line::Save(Core::File& file) {
    GameObject::Save(file);
    Records::WritePoint(file, GetPointA());
    Records::WritePoint(file, GetPointB());
}

void Line::Load(Core::File& file) {
    GameObject::Load(file);
    // Both points are read before the node is replaced, so a short or failed record leaves the old
    // segment in place.
    if (file.HasFailed()) return;
    Math::Point2D a, b;
    Records::ReadPoint(file, a);
    Records::ReadPoint(file, b);
    if (file.HasFailed()) return;
    ReplaceNode(*this, node_, MakeLines(a, b));
    // The visibility taken by GameObject::Load is set again once the new node exists.
    SetVisible(GetVisible());
}

// The modulation argument is not used here; the object's colour goes to the node.
void Line::ApplyModulationColor(float) { ApplyObjectColor(*this, node_.Get()); }

void Line::SetPointA(const Math::Point2D& point) {
    assert(Finite(point));
    // Without a node, or for a non-finite point, the segment stays as it was.
    if (node_ && Finite(point)) node_->SetPointA(0, InPlane(point));
}

void Line::SetPointB(const Math::Point2D& point) {
    assert(Finite(point));
    if (node_ && Finite(point)) node_->SetPointB(0, InPlane(point));
}

Math::Point2D Line::GetPointA() const {
    if (!node_) return Math::Point2D(0.0f, 0.0f);
    const Math::Vector3D p = node_->GetPointA(0);
    return Math::Point2D(p.x, p.y);
}

Math::Point2D Line::GetPointB() const {
    if (!node_) return Math::Point2D(0.0f, 0.0f);
    const Math::Vector3D p = node_->GetPointB(0);
    return Math::Point2D(p.x, p.y);
}

}  // namespace Kivo
