#include "Engine_Group.h"

#include "Core_File.h"

#include <unordered_set>

namespace Engine {

CORE_IMPLEMENT_CLASS(Engine::Group, "Engine::Group")

namespace {

// True when `target` can be reached from `from` through child lists.
bool ReachesThroughChildren(const Node* from, const Node* target) {
    std::vector<const Node*> pending{from};
    std::unordered_set<const Node*> seen;
    while (!pending.empty()) {
        const Node* node = pending.back();
        pending.pop_back();
        if (node == target) return true;
        if (!seen.insert(node).second) continue;
        if (const auto* group = dynamic_cast<const Group*>(node))
            for (const auto& child : group->GetChildren()) pending.push_back(child.Get());
    }
    return false;
}

}  // namespace

Group::Group(const Group& other) : Node(other) {
    children_.reserve(other.children_.size());
    for (std::size_t i = 0; i < other.children_.size(); ++i) {
        const Node* source = other.children_[i].Get();
        Core::SmartPointer<Node> clone;
        for (std::size_t j = 0; j < i && !clone; ++j)
            if (other.children_[j].Get() == source) clone = children_[j];
        if (!clone) {
            clone = static_cast<Node*>(source->Clone());
            clone->parent_ = this;
        }
        children_.push_back(clone);
    }
}

Group::~Group() {
    for (const auto& child : children_)
        if (child->parent_ == this) child->parent_ = nullptr;
}

void Group::Save(Core::File& file) {
    Node::Save(file);
    file << static_cast<std::uint32_t>(children_.size());
    for (const auto& child : children_) file.WriteObject(child.Get());
}

void Group::Load(Core::File& file) {
    Node::Load(file);
    std::uint32_t count = 0;
    // Each child takes at least its presence byte.
    if (file.HasFailed() || !Core::ReadCount(file, count, 1)) return;
    for (std::uint32_t i = 0; i < count && !file.HasFailed(); ++i) {
        Node* child = Core::ReadObjectAs<Node>(file);
        if (!child) continue;
        // A group listed below itself would recurse without end in every
        // update, draw and clone. The refused child is not taken into a
        // counted reference: it may be an object whose load is still under
        // way further up, which releasing it would destroy.
        if (ReachesThroughChildren(child, this)) {
            file.SetFailed();
            return;
        }
        children_.push_back(Core::SmartPointer<Node>(child));
    }
}

void Group::Visit(Core::Object* argument) {
    for (const auto& child : children_) child->Visit(argument);
}

Node* Group::FindByName(std::string_view name) {
    if (name_.View() == name) return this;
    for (const auto& child : children_)
        if (Node* found = child->FindByName(name)) return found;
    return nullptr;
}

void Group::Notify() {
    for (const auto& child : children_) child->Notify();
}

void Group::Update(float dt) {
    RunUpdateCallback(dt);
    UpdateControllers(dt);
    UpdateWithWorld(ParentWorldMatrix(), dt, true);
}

void Group::UpdateWithWorld(const Math::Matrix4& world, float dt, bool mergeIntoParent) {
    worldMatrix_ = world;
    boundingVolume_.Transform(worldMatrix_);
    UpdateChildren(dt);
    if (mergeIntoParent) MergeIntoParent();
}

void Group::DrawTree() {
    Draw();
    for (const auto& child : children_) child->DrawTree();
}

void Group::SetTreeVisible(bool visible) {
    visible_ = visible;
    for (const auto& child : children_) child->SetTreeVisible(visible);
}

void Group::SetTreeShowBounds(bool show) {
    showBounds_ = show;
    for (const auto& child : children_) child->SetTreeShowBounds(show);
}

void Group::AddChild(const Core::SmartPointer<Node>& child) {
    if (!child) return;
    child->parent_ = this;
    children_.push_back(child);
    child->OnAttach();
}

void Group::RemoveChild(const Core::SmartPointer<Node>& child) {
    for (auto it = children_.begin(); it != children_.end(); ++it) {
        if (*it == child) {
            children_.erase(it);
            return;
        }
    }
}

void Group::RemoveAllChildren() {
    for (const auto& child : children_) child->OnDetach();
    children_.clear();
}

void Group::UpdateChildren(float dt) {
    for (const auto& child : children_) child->Update(dt);
}

Core::SmartPointer<Node> Group::GetChild(int index) const {
    if (index < 0 || index >= GetChildCount()) return nullptr;
    return children_[static_cast<std::size_t>(index)];
}

}  // namespace Engine
