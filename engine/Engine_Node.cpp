#include "Engine_Node.h"

#include "Core_File.h"
#include "Engine_Group.h"
#include "Engine_NodeStream.h"
#include "Engine_RenderQueue.h"

namespace Engine {

CORE_IMPLEMENT_CLASS_NAME(Engine::Controller, "Engine::Controller")
CORE_IMPLEMENT_CLASS(Engine::Node, "Engine::Node")

namespace NodeStream {

namespace {

struct SessionState {
    int depth = 0;
    std::uint64_t nextOrder = 1;
    std::unordered_map<const Node*, Entry> entries;
};

thread_local SessionState t_session;

}  // namespace

Session::Session() { ++t_session.depth; }

Session::~Session() {
    if (--t_session.depth == 0) {
        t_session.entries.clear();
        t_session.nextOrder = 1;
    }
}

Entry& Session::Begin(const Node* node) {
    Entry& entry = t_session.entries[node];
    entry = Entry{};
    entry.order = t_session.nextOrder++;
    return entry;
}

Entry* Session::Find(const Node* node) {
    const auto found = t_session.entries.find(node);
    return found == t_session.entries.end() ? nullptr : &found->second;
}

std::uint64_t Session::NextOrder() const { return t_session.nextOrder; }

}  // namespace NodeStream

void Controller::Attach(Node* node) {
    node_ = node;
    OnAttach(node);
}

Node::Node() = default;

Node::Node(const Node& other)
    : Core::Object(other),
      worldMatrix_(other.worldMatrix_),
      boundingVolume_(other.boundingVolume_),
      streamFlag_(other.streamFlag_),
      mergeIntoParent_(other.mergeIntoParent_),
      showBounds_(other.showBounds_),
      visible_(other.visible_),
      screenSpace_(other.screenSpace_),
      updateCallback_(other.updateCallback_),
      name_(other.name_) {
    SetParent(other.parent_);
    for (const auto& controller : other.controllers_) {
        Core::SmartPointer<Controller> copy(controller->Clone());
        AddController(copy);
    }
}

Node::~Node() {
    for (const auto& controller : controllers_) controller->Attach(nullptr);
    Core::SmartPointer<Group> owned = std::move(ownedParent_);
    SetParent(nullptr);
    // Each parent kept alive from a stream may keep its own: release the
    // chain from here, one link at a time.
    while (owned && owned->GetRefCount() == 1) {
        Core::SmartPointer<Group> next = std::move(static_cast<Node*>(owned.Get())->ownedParent_);
        owned.Reset();
        owned = std::move(next);
    }
}

void Node::SetParent(Group* parent) {
    if (parent != parent_) {
        if (parent_) {
            if (namedPrevious_)
                namedPrevious_->namedNext_ = namedNext_;
            else
                parent_->namedHead_ = namedNext_;
            if (namedNext_) namedNext_->namedPrevious_ = namedPrevious_;
            namedPrevious_ = namedNext_ = nullptr;
        }
        parent_ = parent;
        if (parent) {
            namedNext_ = parent->namedHead_;
            if (namedNext_) namedNext_->namedPrevious_ = this;
            parent->namedHead_ = this;
        }
    }
    if (ownedParent_ && ownedParent_.Get() != parent_) {
        // Released last: the old parent may be destroyed by it.
        Core::SmartPointer<Group> old = std::move(ownedParent_);
    }
}

void Node::Save(Core::File& file) {
    file << worldMatrix_;
    file.WriteObject(parent_);
    file << streamFlag_ << mergeIntoParent_ << showBounds_ << visible_ << screenSpace_;
    file << name_;
}

void Node::Load(Core::File& file) {
    NodeStream::Session session;
    const std::uint64_t order = session.Begin(this).order;
    file >> worldMatrix_;
    Group* parent = Core::ReadObjectAs<Group>(file);
    NodeStream::Entry& self = *session.Find(this);
    self.phase = NodeStream::Phase::Done;
    // A parent whose record lies inside this node's (the writer's output for
    // a node saved on its own) belongs to nobody else: this node keeps it
    // alive, even when the record is refused, so that it is freed with it.
    if (parent) {
        const NodeStream::Entry* parentEntry = session.Find(parent);
        if (parentEntry && parentEntry->order > order) ownedParent_ = parent;
    }
    if (file.HasFailed()) return;
    // A group that met this node while its parent was being read must be
    // that parent; a crafted stream may name this node, or a node below it,
    // as its parent, and the world-matrix walk up the parents would then
    // never end. The walk is bounded, so a long chain costs no more than a
    // short one.
    bool refused = self.skippedBy && self.skippedBy != parent;
    int depth = 1;
    for (const Node* walk = parent; walk && !refused; walk = walk->parent_)
        refused = walk == this || ++depth > kMaxLoadedTreeDepth;
    if (refused) {
        file.SetFailed();
        return;
    }
    SetParent(parent);
    file >> streamFlag_ >> mergeIntoParent_ >> showBounds_ >> visible_ >> screenSpace_;
    file >> name_;
}

void Node::Visit(Core::Object*) {}

Node* Node::FindByName(std::string_view name) { return name_.View() == name ? this : nullptr; }

void Node::Update(float dt) {
    RunUpdateCallback(dt);
    UpdateControllers(dt);
    if (parent_) worldMatrix_ = parent_->worldMatrix_;
    MergeIntoParent();
}

void Node::Render(const Math::Frustum&) {}

void Node::Draw() {
    if (showBounds_) boundingVolume_.UpdateMesh();
}

void Node::UpdateControllers(float dt) {
    for (const auto& controller : controllers_) controller->Update(dt);
}

void Node::SetVisible(bool visible, bool recursive) {
    if (recursive)
        SetTreeVisible(visible);
    else
        visible_ = visible;
}

void Node::SetShowBounds(bool show, bool recursive) {
    if (recursive)
        SetTreeShowBounds(show);
    else
        showBounds_ = show;
}

void Node::SetUpdateCallback(NodeUpdateCallback callback) { updateCallback_ = callback; }

void Node::AddController(const Core::SmartPointer<Controller>& controller) {
    if (!controller) return;
    for (const auto& listed : controllers_)
        if (listed == controller) return;
    controllers_.push_back(controller);
    controller->Attach(this);
}

void Node::MergeIntoParent() {
    if (mergeIntoParent_ && parent_) parent_->boundingVolume_.Merge(boundingVolume_);
}

Math::Matrix4 Node::ParentWorldMatrix() const { return parent_ ? parent_->worldMatrix_ : Math::Matrix4(); }

bool Node::IsSelfOrAncestor(const Node* node) const {
    for (const Node* walk = this; walk; walk = walk->parent_)
        if (walk == node) return true;
    return false;
}

void SubmitDebugMesh(const Core::SmartPointer<Mesh>& mesh, const Core::SmartPointer<Renderer::Effect>& effect) {
    RenderQueue* queue = RenderQueue::GetCurrent();
    if (!effect || !mesh || !queue) return;
    RenderItem item;
    item.effect = effect;
    item.mesh = mesh;
    item.primitiveType = Renderer::kPrimitiveTriangles;
    item.subMeshIndex = 0;
    queue->Submit(item);
}

void SubmitDebugBox(BoundingVolume& volume, const Core::SmartPointer<Renderer::Effect>& effect) {
    volume.UpdateMesh();
    SubmitDebugMesh(volume.GetMesh(), effect);
}

}  // namespace Engine
