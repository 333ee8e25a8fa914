#pragma once
// Engine::Group: a node with an ordered list of counted children. The group
// owns its children; each child names the group through its parent pointer.
//
// Stream form: the node part, the child count (u32), then each child as an
// object reference. Loading appends the children without touching their
// parent pointers (their own load restored them) and without OnAttach. A
// child read from a stream must name this group as its parent and may be
// listed again only while it has no children of its own, so a stream never
// builds more paths through the tree than it has bytes.

#include "Engine_Node.h"

#include <vector>

namespace Engine {

class Group : public Node {
    CORE_DECLARE_CLASS(Group)
public:
    Group() = default;
    // The node part, then a clone of every child, parented to the copy. A
    // child listed more than once is cloned once and its clone listed as
    // often.
    Group(const Group& other);
    // Every node that still names this group (listed, removed, or a copy of
    // a child) loses its parent pointer, so that no node names a destroyed
    // group. Children are released without recursion, however deep the tree.
    ~Group() override;

    void Save(Core::File& file) override;
    // Fails the file on a child that is not a node, one that would make the
    // tree a cycle (a group below itself), one that names another parent, a
    // child with children of its own listed a second time, and a subtree
    // deeper than kMaxLoadedTreeDepth. A refused child that the stream made
    // for this list is freed.
    void Load(Core::File& file) override;

    int GetType() const override { return kTypeGroup; }
    bool IsLeaf() const override { return false; }
    void Visit(Core::Object* argument) override;
    Node* FindByName(std::string_view name) override;
    void Notify() override;
    // Callback, controllers, the parent's world matrix, the bounding volume
    // moved by it, the children, then the merge into the parent.
    void Update(float dt) override;
    void Render(const Math::Frustum&) override { DrawTree(); }
    void Draw() override {}
    void DrawTree() override;
    void SetTreeVisible(bool visible) override;
    void SetTreeShowBounds(bool show) override;

    // Ignores none. Sets the child's parent to this group and appends it
    // (again, if it is listed already), then calls its OnAttach.
    void AddChild(const Core::SmartPointer<Node>& child);
    // Erases the first entry that is this very node; its parent pointer and
    // OnDetach are left alone.
    void RemoveChild(const Core::SmartPointer<Node>& child);
    // OnDetach of every child in order, then the list is emptied.
    void RemoveAllChildren();
    void UpdateChildren(float dt);

    int GetChildCount() const { return static_cast<int>(children_.size()); }
    // None outside 0..GetChildCount()-1.
    Core::SmartPointer<Node> GetChild(int index) const;
    const std::vector<Core::SmartPointer<Node>>& GetChildren() const { return children_; }

protected:
    // Steps 3 to 6 of the update with the given world matrix: store it, move
    // the bounding volume, update the children, merge into the parent.
    void UpdateWithWorld(const Math::Matrix4& world, float dt, bool mergeIntoParent);

    std::vector<Core::SmartPointer<Node>> children_;

private:
    friend class Node;
    // Releases the nodes of a list without recursion: a group whose last
    // count the list holds hands its own children over to the list first.
    static void ReleaseWithoutRecursion(std::vector<Core::SmartPointer<Node>>& list);

    // The first of the nodes whose parent is this group (a list through the
    // nodes themselves).
    Node* namedHead_ = nullptr;
};

}  // namespace Engine
