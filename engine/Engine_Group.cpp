/*
 * Keeps an ordered list of counted child nodes and walks it for visiting, searching, updating,
 * drawing and flag changes, always in list order and recursing into each child. Copying clones the
 * subtree, and destruction unhooks every node that still names the group before releasing children
 * iteratively. Load reads children through a NodeStream session. The session records each node's
 * phase, subtree height and whether it was already listed, and any child that would form a cycle,
 * name another parent, repeat with children of its own or exceed the depth limit fails the file.
 */
#include "Engine_Group.h"

#include "Core_File.h"
#include "Engine_NodeStream.h"

#include <algorithm>
#include <unordered_map>

namespace Engine {

CORE_IMPLEMENT_CLASS(Engine::Group, "Engine::Group")

void Group::ReleaseWithoutRecursion(std::vector<Core::SmartPointer<Node>>& list) {
    // The list is moved out and left empty, so the caller's vector is valid whatever the loop
    // frees.
    std::vector<Core::SmartPointer<Node>> pending = std::move(list);
    list.clear();
    while (!pending.empty()) {
        Core::SmartPointer<Node> node = std::move(pending.back());
        pending.pop_back();
        // A node others still hold only loses this count when the local pointer goes out of scope.
        // A node held only here hands its children to pending first, so its own destructor finds
        // an empty list and does not recurse.
        if (node->GetRefCount() != 1) continue;
        if (auto* group = dynamic_cast<Group*>(node.Get())) {
            for (auto& child : group->children_) pending.push_back(std::move(child));
            group->children_.clear();
        }
    }
}

Group::Group(const Group& other) : Node(other) {
    children_.reserve(other.children_.size());
    std::unordered_map<const Node*, Core::SmartPointer<Node>> clones;
    for (const auto& child : other.children_) {
        // operator[] makes an empty slot on first sight of a child, so only the first occurrence
        // clones and is parented.
        Core::SmartPointer<Node>& clone = clones[child.Get()];
        if (!clone) {
            clone = static_cast<Node*>(child->Clone());
            clone->SetParent(this);
        }
        children_.push_back(clone);
    }
}

Group::~Group() {
    while (namedHead_) namedHead_->SetParent(nullptr);
    ReleaseWithoutRecursion(children_);
}

void Group::Save(Core::File& file) {
    Node::Save(file);
    file << static_cast<std::uint32_t>(children_.size());
    for (const auto& child : children_) file.WriteObject(child.Get());
}

void Group::Load(Core::File& file) {
    // The session is opened before the node part is read, so this group's own entry exists for the
    // Find calls below.
    NodeStream::Session session;
    Node::Load(file);
    std::uint32_t count = 0;
    // Each child takes at least its presence byte.
    if (file.HasFailed() || !Core::ReadCount(file, count, 1)) return;
    // While Listing, this group fails the Done test if it turns up as its own descendant, which is
    // how cycles are caught.
    session.Find(this)->phase = NodeStream::Phase::Listing;
    int height = 1;
    for (std::uint32_t i = 0; i < count && !file.HasFailed(); ++i) {
        // Entries made during this child's read get an order at or above this value, so they mark
        // nodes that are new to this list.
        const std::uint64_t firstNew = session.NextOrder();
        Node* child = Core::ReadObjectAs<Node>(file);
        if (!child) continue;
        NodeStream::Entry* entry = session.Find(child);
        if (entry && entry->phase == NodeStream::Phase::AwaitingParent) {
            // A node whose record holds this one, met while it reads its
            // parent: this group is being read as that parent (the node
            // then keeps it alive) or the stream is refused when it is not.
            if (entry->skippedBy && entry->skippedBy != this) file.SetFailed();
            entry->skippedBy = this;
            continue;
        }
        // A node whose list is being read holds this group: a cycle. Every
        // other child must be one this list may take.
        const bool bare = !dynamic_cast<const Group*>(child) || static_cast<const Group*>(child)->children_.empty();
        // Example: a group child with two children is accepted once. A second listing finds listed
        // set and the child not bare, so it fails. A leaf of height 1 raises this group's height
        // to 2.
        const bool accepted = entry && entry->phase == NodeStream::Phase::Done && child->parent_ == this &&
                              (!entry->listed || bare) && entry->height < kMaxLoadedTreeDepth &&
                              !file.HasFailed();
        if (!accepted) {
            file.SetFailed();
            // Made by this very read and held by nobody: free it. An older
            // node, or one whose load is still under way further up, is left
            // to its owner.
            if (entry && entry->order >= firstNew && child->GetRefCount() == 0) {
                // The temporary takes the count from 0 to 1 and drops it at the end of the block,
                // deleting the refused node.
                Core::SmartPointer<Node> refused(child);
            }
            break;
        }
        entry->listed = true;
        height = std::max(height, entry->height + 1);
        children_.push_back(Core::SmartPointer<Node>(child));
    }
    // The entry is looked up again rather than kept from before the loop. Phase and height are set
    // even after a break.
    NodeStream::Entry& self = *session.Find(this);
    self.phase = NodeStream::Phase::Done;
    self.height = height;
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
    // The world matrix is taken from the parent after the controllers run, so their changes show
    // in this frame.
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
    // The parent is set before the append and OnAttach comes last, so OnAttach sees the child
    // attached and listed.
    child->SetParent(this);
    children_.push_back(child);
    child->OnAttach();
}

void Group::RemoveChild(const Core::SmartPointer<Node>& child) {
    for (auto it = children_.begin(); it != children_.end(); ++it) {
        // Compares pointers only, so an equal but distinct node is not removed.
        if (*it == child) {
            children_.erase(it);
            return;
        }
    }
}

void Group::RemoveAllChildren() {
    // A child listed twice gets OnDetach twice. Parent pointers are left as they are.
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
