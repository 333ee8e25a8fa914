#pragma once
// Engine::Node: the base of everything placed in the scene graph, and
// Engine::Controller, a behaviour a node runs in its update.
//
// The tree is held through counted references from each group to its
// children; a child knows its group through a plain parent pointer. Leaves
// (sprites, text, particle systems, circles, lines, cameras) carry no
// transform of their own: they take their parent's world matrix.
//
// Each frame the root's Update walks the tree top-down (world matrices,
// bounding boxes merged upwards, animations advanced), then Render walks it
// again and every visible leaf submits render items to the current render
// queue; nothing is drawn during the walk itself.
//
// Stream form: world matrix, parent (object reference), five flag bytes
// (stream, merge-into-parent, show-bounds, visible, screen-space), name. The
// update callback and the controllers are not saved.
//
// A parent pointer never dangles: a group that is destroyed clears the parent
// of every node that still names it, listed or not (a node removed from its
// group, a copy of a child).
//
// Streams are outside data. Loading keeps the result a tree whose size and
// depth follow from the bytes: a listed child must name the listing group as
// its parent (so no node is the child of two groups), only a node without
// children may be listed more than once, the tree is at most
// kMaxLoadedTreeDepth deep, and a parent that the stream creates inside the
// node's own record (the writer's output for a node saved on its own: its
// group and the groups above it) is kept alive by the node.

#include "Core_ClassRegistry.h"
#include "Core_Object.h"
#include "Core_SmartPointer.h"
#include "Core_String.h"
#include "Engine_BoundingVolume.h"
#include "Math_Frustum.h"
#include "Math_Matrix4.h"
#include "Renderer_Effect.h"

#include <string_view>
#include <vector>

namespace Core {
class File;
}

namespace Engine {

class Node;
class Group;

// A behaviour that belongs to one node: the node runs Update in its own
// update, in the order the controllers were added.
class Controller : public Core::Object {
    CORE_DECLARE_CLASS_NAME(Controller)
public:
    Controller() = default;
    // A copy belongs to no node until it is added to one.
    Controller(const Controller& other) : Core::Object(other) {}
    Controller* Clone() const override { return ENGINE_NEW Controller(*this); }

    // Remembers the node (none detaches) and then tells OnAttach.
    void Attach(Node* node);
    Node* GetNode() const { return node_; }

    virtual void OnAttach(Node*) {}
    virtual void Update(float) {}

private:
    Node* node_ = nullptr;
};

// Called first in every update of the node with the step in seconds. The
// node is passed by reference: a root held by value has no count to share.
using NodeUpdateCallback = void (*)(Node& node, float dt);

class Node : public Core::Object {
    CORE_DECLARE_CLASS(Node)
public:
    // Type codes returned by GetType (2 is not used).
    enum Type { kTypeNode = 0, kTypeCamera = 1, kTypeGroup = 3, kTypeTransformationGroup = 4, kTypeSceneGraph = 5 };

    // The deepest tree a stream may build (a node's parents, and a listed
    // child's levels below it).
    static constexpr int kMaxLoadedTreeDepth = 256;

    Node();
    // Copies the world matrix, the bounding volume (its debug mesh cloned),
    // the name, the flags, the update callback and the parent pointer (the
    // copy names the same parent but is not its child); clones every
    // controller into the copy.
    Node(const Node& other);
    Node& operator=(const Node&) = delete;
    // Detaches every controller. A chain of parents the node kept alive is
    // released without recursion.
    ~Node() override;

    void Save(Core::File& file) override;
    // Refuses (fails the file and keeps the old parent) a parent that is not
    // a group, one that would make the node its own ancestor, a chain of
    // parents deeper than kMaxLoadedTreeDepth, and a parent other than the
    // group that listed the node while its parent was being read.
    void Load(Core::File& file) override;

    // --- the node operations, overridden per class ------------------------
    virtual int GetType() const { return kTypeNode; }
    virtual bool IsLeaf() const { return true; }
    // Groups pass the argument to each child; nodes do nothing with it.
    virtual void Visit(Core::Object* argument);
    // A copy of the world matrix as the last update left it (a
    // transformation group computes its own from its parent's).
    virtual Math::Matrix4 GetWorldMatrix() const { return worldMatrix_; }
    // This node when the names are equal (exactly), else none. Groups search
    // their children depth-first after themselves.
    virtual Node* FindByName(std::string_view name);
    virtual void Notify() {}
    // Callback, controllers, the parent's world matrix, then this node's
    // world box merged into the parent's.
    virtual void Update(float dt);
    // Leaves draw; groups draw their subtree; a plain node and a camera do
    // nothing. No node class culls against the frustum here.
    virtual void Render(const Math::Frustum& frustum);
    // Leaves submit their render items; a plain node refreshes its debug
    // mesh when it shows its bounds.
    virtual void Draw();
    virtual void DrawTree() {}
    virtual void OnAttach() {}
    virtual void OnDetach() {}
    virtual void SetTreeVisible(bool visible) { visible_ = visible; }
    virtual void SetTreeShowBounds(bool show) { showBounds_ = show; }
    virtual void UpdateControllers(float dt);

    // --- accessors -------------------------------------------------------
    void SetVisible(bool visible, bool recursive);
    bool GetVisible() const { return visible_; }
    void SetShowBounds(bool show, bool recursive);
    bool GetShowBounds() const { return showBounds_; }
    void SetScreenSpace(bool screenSpace) { screenSpace_ = screenSpace; }
    bool GetScreenSpace() const { return screenSpace_; }
    void SetMergeIntoParent(bool merge) { mergeIntoParent_ = merge; }
    bool GetMergeIntoParent() const { return mergeIntoParent_; }
    void SetStreamFlag(bool stream) { streamFlag_ = stream; }
    bool GetStreamFlag() const { return streamFlag_; }

    Core::String GetName() const { return name_; }
    void SetName(std::string_view name) { name_ = Core::String(name); }

    void SetUpdateCallback(NodeUpdateCallback callback);
    NodeUpdateCallback GetUpdateCallback() const { return updateCallback_; }

    // Appends the controller unless this very one is listed already, then
    // attaches it to this node. None is ignored.
    void AddController(const Core::SmartPointer<Controller>& controller);
    const std::vector<Core::SmartPointer<Controller>>& GetControllers() const { return controllers_; }

    // The group this node hangs under (not counted), or none.
    Group* GetParent() const { return parent_; }
    // The stored world matrix, as the last update left it.
    const Math::Matrix4& GetStoredWorldMatrix() const { return worldMatrix_; }
    BoundingVolume& GetBoundingVolume() { return boundingVolume_; }
    const BoundingVolume& GetBoundingVolume() const { return boundingVolume_; }

protected:
    friend class Group;

    // The update callback with this node and dt.
    void RunUpdateCallback(float dt) {
        if (updateCallback_) updateCallback_(*this, dt);
    }
    // World box of the parent = the box around it and this node's world box,
    // when merging is on and there is a parent.
    void MergeIntoParent();
    // The parent's stored world matrix, or the identity without a parent.
    Math::Matrix4 ParentWorldMatrix() const;
    // True when `node` is this node or one of its ancestors.
    bool IsSelfOrAncestor(const Node* node) const;
    // Names `parent` (none clears it), keeping the group's list of the nodes
    // that name it up to date; a parent this node kept alive from a stream is
    // released when another takes its place.
    void SetParent(Group* parent);

    Math::Matrix4 worldMatrix_;
    Group* parent_ = nullptr;
    BoundingVolume boundingVolume_;
    bool streamFlag_ = true;
    bool mergeIntoParent_ = true;
    bool showBounds_ = false;
    bool visible_ = true;
    bool screenSpace_ = false;
    NodeUpdateCallback updateCallback_ = nullptr;
    Core::String name_;
    std::vector<Core::SmartPointer<Controller>> controllers_;

private:
    // A parent created inside this node's own stream record, which nothing
    // else holds (null otherwise).
    Core::SmartPointer<Group> ownedParent_;
    // Neighbours in the parent's list of the nodes that name it.
    Node* namedPrevious_ = nullptr;
    Node* namedNext_ = nullptr;
};

// Debug drawing of nodes: `mesh` as one render item with `effect`, triangles,
// sub-mesh 0, to the current render queue; nothing without an effect or a
// current queue. SubmitDebugBox first refreshes the volume's debug mesh from
// its world box.
void SubmitDebugMesh(const Core::SmartPointer<Mesh>& mesh, const Core::SmartPointer<Renderer::Effect>& effect);
void SubmitDebugBox(BoundingVolume& volume, const Core::SmartPointer<Renderer::Effect>& effect);

}  // namespace Engine
