#include "Engine_Node.h"

#include "Core_File.h"
#include "Engine_Group.h"
#include "Engine_RenderQueue.h"

namespace Engine {

CORE_IMPLEMENT_CLASS_NAME(Engine::Controller, "Engine::Controller")
CORE_IMPLEMENT_CLASS(Engine::Node, "Engine::Node")

void Controller::Attach(Node* node) {
    node_ = node;
    OnAttach(node);
}

Node::Node() = default;

Node::Node(const Node& other)
    : Core::Object(other),
      worldMatrix_(other.worldMatrix_),
      parent_(other.parent_),
      boundingVolume_(other.boundingVolume_),
      streamFlag_(other.streamFlag_),
      mergeIntoParent_(other.mergeIntoParent_),
      showBounds_(other.showBounds_),
      visible_(other.visible_),
      screenSpace_(other.screenSpace_),
      updateCallback_(other.updateCallback_),
      name_(other.name_) {
    for (const auto& controller : other.controllers_) {
        Core::SmartPointer<Controller> copy(controller->Clone());
        AddController(copy);
    }
}

Node::~Node() {
    for (const auto& controller : controllers_) controller->Attach(nullptr);
}

void Node::Save(Core::File& file) {
    file << worldMatrix_;
    file.WriteObject(parent_);
    file << streamFlag_ << mergeIntoParent_ << showBounds_ << visible_ << screenSpace_;
    file << name_;
}

void Node::Load(Core::File& file) {
    file >> worldMatrix_;
    Group* parent = Core::ReadObjectAs<Group>(file);
    if (file.HasFailed()) return;
    // A crafted stream may name this node, or a node below it, as its
    // parent; the world-matrix walk up the parents would then never end.
    if (parent && parent->IsSelfOrAncestor(this)) {
        file.SetFailed();
        return;
    }
    parent_ = parent;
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
