// Scene nodes, groups and transformation groups: world matrices and boxes
// through the tree, the stream form and its round trip, cloning, lookup by
// name, and hostile streams.

#include "Core_MemoryFile.h"
#include "Engine_Group.h"
#include "Engine_Node.h"
#include "Engine_TransformationGroup.h"
#include "Math_Matrix4.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Core::SmartPointer;
using Engine::Group;
using Engine::Node;
using Engine::TransformationGroup;

SmartPointer<TransformationGroup> MakeTG(const char* name, const Math::Matrix4& local) {
    SmartPointer<TransformationGroup> group(ENGINE_NEW TransformationGroup());
    group->SetName(name);
    group->SetLocalMatrix(local);
    return group;
}

SmartPointer<Node> MakeNode(const char* name) {
    SmartPointer<Node> node(ENGINE_NEW Node());
    node->SetName(name);
    return node;
}

// Writes `root` to a memory file and returns a new file over its bytes.
std::vector<unsigned char> Saved(Core::Object* root) {
    Core::MemoryFile out;
    out.WriteObject(root);
    return out.GetBuffer().bytes;
}

void ExpectPoint(const Math::Vector3D& p, float x, float y, float z) {
    EXPECT_FLOAT_EQ(p.x, x);
    EXPECT_FLOAT_EQ(p.y, y);
    EXPECT_FLOAT_EQ(p.z, z);
}

// Nested translations compose parent-first, and each group's world box is its
// own moved cube (half-size 5) grown by its children's boxes.
TEST(SceneNode, WorldMatricesAndBoxesThroughNestedTransformationGroups) {
    auto root = MakeTG("root", Math::Matrix4());
    auto a = MakeTG("a", Math::Matrix4::Translation(10.0f, 0.0f, 0.0f));
    auto b = MakeTG("b", Math::Matrix4::Translation(0.0f, 20.0f, 0.0f));
    auto leaf = MakeNode("leaf");
    root->AddChild(a);
    a->AddChild(b);
    b->AddChild(leaf);

    root->Update(0.016f);

    ExpectPoint(leaf->GetStoredWorldMatrix() * Math::Vector3D(0, 0, 0), 10.0f, 20.0f, 0.0f);
    ExpectPoint(b->GetWorldMatrix() * Math::Vector3D(0, 0, 0), 10.0f, 20.0f, 0.0f);

    // b: its cube at (10, 20, 0), grown by the leaf's untransformed box at
    // the origin (a plain node does not move its box).
    const Math::BoundingBox& bBox = b->GetBoundingVolume().GetWorldBox();
    ExpectPoint(bBox.corners[0], 15.0f, 25.0f, 5.0f);
    ExpectPoint(bBox.corners[6], -5.0f, -5.0f, -5.0f);
    // a: its cube at (10, 0, 0) and b's box.
    const Math::BoundingBox& aBox = a->GetBoundingVolume().GetWorldBox();
    ExpectPoint(aBox.corners[0], 15.0f, 25.0f, 5.0f);
    ExpectPoint(aBox.corners[6], -5.0f, -5.0f, -5.0f);

    // Without merging, a's box is its own moved cube.
    b->SetMergeIntoParent(false);
    root->Update(0.016f);
    ExpectPoint(a->GetBoundingVolume().GetWorldBox().corners[0], 15.0f, 5.0f, 5.0f);
    ExpectPoint(a->GetBoundingVolume().GetWorldBox().corners[6], 5.0f, -5.0f, -5.0f);

    // GetWorldMatrix of a transformation group walks up without an update.
    b->SetLocalMatrix(Math::Matrix4::Translation(0.0f, 0.0f, 7.0f));
    ExpectPoint(b->GetWorldMatrix() * Math::Vector3D(0, 0, 0), 10.0f, 0.0f, 7.0f);
}

TEST(SceneNode, ChildListsVisibilityAndLookupByName) {
    auto root = MakeTG("root", Math::Matrix4());
    auto group = SmartPointer<Group>(ENGINE_NEW Group());
    group->SetName("Item");
    auto first = MakeNode("item");
    auto second = MakeNode("item");
    root->AddChild(group);
    group->AddChild(first);
    root->AddChild(second);
    root->AddChild(nullptr);  // ignored
    ASSERT_EQ(root->GetChildCount(), 2);
    EXPECT_EQ(first->GetParent(), group.Get());

    // Depth-first in child order, the group before its children, exact case.
    EXPECT_EQ(root->FindByName("item"), first.Get());
    EXPECT_EQ(root->FindByName("Item"), group.Get());
    EXPECT_EQ(root->FindByName("root"), root.Get());
    EXPECT_EQ(root->FindByName("ITEM"), nullptr);

    // The same child twice is listed twice; RemoveChild takes the first.
    group->AddChild(second);
    group->AddChild(first);
    ASSERT_EQ(group->GetChildCount(), 3);
    group->RemoveChild(first);
    ASSERT_EQ(group->GetChildCount(), 2);
    EXPECT_EQ(group->GetChild(0), second);
    EXPECT_EQ(group->GetChild(1), first);
    EXPECT_EQ(group->GetChild(2), nullptr);

    root->SetVisible(false, false);
    EXPECT_FALSE(root->GetVisible());
    EXPECT_TRUE(group->GetVisible());
    root->SetVisible(false, true);
    EXPECT_FALSE(group->GetVisible());
    EXPECT_FALSE(first->GetVisible());
    root->SetShowBounds(true, true);
    EXPECT_TRUE(first->GetShowBounds());
}

// The stream puts a transformation group's children before its local
// matrix; loading restores the tree with its names, flags, parents and
// sharing.
TEST(SceneNode, SaveAndLoadRoundTripKeepsTheTree) {
    const Math::Matrix4 local = Math::Matrix4::Translation(1.0f, 2.0f, 3.0f);
    auto root = MakeTG("root", local);
    auto shared = MakeNode("leaf");
    shared->SetScreenSpace(true);
    shared->SetVisible(false, false);
    auto inner = MakeTG("inner", Math::Matrix4::Translation(4.0f, 0.0f, 0.0f));
    inner->SetShowBounds(true, false);
    inner->SetMergeIntoParent(false);
    root->AddChild(shared);
    root->AddChild(inner);
    root->AddChild(shared);
    root->Update(0.0f);

    const auto bytes = Saved(root.Get());
    // The last three matrices are the root's local matrix and the two
    // stream-only ones; every child record lies before them.
    ASSERT_GT(bytes.size(), 3u * 64u);
    const std::size_t localOffset = bytes.size() - 3 * 64;
    EXPECT_EQ(std::memcmp(bytes.data() + localOffset, local.m, 64), 0);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_LT(text.find("inner"), localOffset);
    EXPECT_LT(text.rfind("leaf"), localOffset);
    // The root's own record starts: presence, class name, identifier, world
    // matrix, null parent, five flags, name.
    const std::size_t header = 1 + 4 + std::strlen("Engine::TransformationGroup") + 4;
    EXPECT_EQ(bytes[header + 64], 0);  // no parent
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + header + 65, bytes.begin() + header + 70),
              (std::vector<unsigned char>{1, 1, 0, 1, 0}));

    Core::MemoryFile in(bytes);
    SmartPointer<TransformationGroup> loaded(Core::ReadObjectAs<TransformationGroup>(in));
    ASSERT_FALSE(in.HasFailed());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(in.GetRemaining(), 0u);
    EXPECT_EQ(loaded->GetName(), "root");
    EXPECT_EQ(loaded->GetLocalMatrix(), local);
    EXPECT_EQ(loaded->GetParent(), nullptr);
    ASSERT_EQ(loaded->GetChildCount(), 3);
    EXPECT_EQ(loaded->GetChild(0), loaded->GetChild(2));  // still one node
    EXPECT_STREQ(loaded->GetChild(0)->GetClassName(), "Engine::Node");
    EXPECT_EQ(loaded->GetChild(0)->GetParent(), loaded.Get());
    EXPECT_TRUE(loaded->GetChild(0)->GetScreenSpace());
    EXPECT_FALSE(loaded->GetChild(0)->GetVisible());

    auto loadedInner = Core::DynamicPointerCast<TransformationGroup>(loaded->GetChild(1));
    ASSERT_TRUE(loadedInner);
    EXPECT_EQ(loadedInner->GetParent(), loaded.Get());
    EXPECT_TRUE(loadedInner->GetShowBounds());
    EXPECT_FALSE(loadedInner->GetMergeIntoParent());
    EXPECT_EQ(loadedInner->GetLocalMatrix(), inner->GetLocalMatrix());
    EXPECT_EQ(loadedInner->GetStoredWorldMatrix(), inner->GetStoredWorldMatrix());
    EXPECT_TRUE(loadedInner->GetDebugEffect());
}

class CountingController : public Engine::Controller {
public:
    CountingController* Clone() const override { return ENGINE_NEW CountingController(*this); }
    void Update(float dt) override { seconds += dt; }
    float seconds = 0.0f;
};

// Clone gives new children parented to the new group, keeps a child listed
// twice as one clone, keeps the source's parent pointer and clones the
// controllers onto the copy.
TEST(SceneNode, CloneCopiesTheSubtree) {
    auto parent = MakeTG("parent", Math::Matrix4());
    auto group = MakeTG("group", Math::Matrix4::Translation(0.0f, 3.0f, 0.0f));
    auto child = MakeNode("child");
    auto other = MakeTG("other", Math::Matrix4());
    parent->AddChild(group);
    group->AddChild(child);
    group->AddChild(other);
    group->AddChild(child);
    SmartPointer<CountingController> controller(ENGINE_NEW CountingController());
    group->AddController(controller);
    group->AddController(controller);  // listed once
    ASSERT_EQ(group->GetControllers().size(), 1u);
    EXPECT_EQ(controller->GetNode(), group.Get());

    SmartPointer<TransformationGroup> copy(static_cast<TransformationGroup*>(group->Clone()));
    EXPECT_EQ(copy->GetParent(), parent.Get());
    EXPECT_EQ(copy->GetLocalMatrix(), group->GetLocalMatrix());
    EXPECT_EQ(copy->GetName(), "group");
    ASSERT_EQ(copy->GetChildCount(), 3);
    EXPECT_NE(copy->GetChild(0), child);
    EXPECT_EQ(copy->GetChild(0), copy->GetChild(2));
    EXPECT_EQ(copy->GetChild(0)->GetParent(), copy.Get());
    EXPECT_EQ(copy->GetChild(1)->GetParent(), copy.Get());
    EXPECT_STREQ(copy->GetChild(1)->GetClassName(), "Engine::TransformationGroup");
    EXPECT_TRUE(copy->GetDebugEffect());
    EXPECT_EQ(child->GetParent(), group.Get());

    ASSERT_EQ(copy->GetControllers().size(), 1u);
    auto* copied = static_cast<CountingController*>(copy->GetControllers()[0].Get());
    EXPECT_NE(copied, controller.Get());
    EXPECT_EQ(copied->GetNode(), copy.Get());
    copy->Update(0.5f);
    EXPECT_FLOAT_EQ(copied->seconds, 0.5f);
    EXPECT_FLOAT_EQ(controller->seconds, 0.0f);

    // A destroyed node detaches its controllers; a destroyed group leaves no
    // child naming it.
    SmartPointer<Node> keptChild = copy->GetChild(0);
    SmartPointer<CountingController> keptController(copied);
    copy = nullptr;
    EXPECT_EQ(keptController->GetNode(), nullptr);
    EXPECT_EQ(keptChild->GetParent(), nullptr);
}

class NotifiedNode : public Node {
public:
    void Notify() override { ++notified; }
    int notified = 0;
};

// A group passes a notification to its children; a transformation group
// keeps it to itself.
TEST(SceneNode, NotifyReachesTheChildrenOfPlainGroupsOnly) {
    SmartPointer<Group> group(ENGINE_NEW Group());
    SmartPointer<NotifiedNode> underGroup(ENGINE_NEW NotifiedNode());
    group->AddChild(underGroup);
    auto transformed = MakeTG("tg", Math::Matrix4());
    SmartPointer<NotifiedNode> underTransformed(ENGINE_NEW NotifiedNode());
    transformed->AddChild(underTransformed);
    group->AddChild(transformed);

    group->Notify();
    EXPECT_EQ(underGroup->notified, 1);
    EXPECT_EQ(underTransformed->notified, 0);
}

TEST(SceneNode, UpdateCallbackRunsFirstWithTheStep) {
    static std::vector<std::string> calls;
    calls.clear();
    auto root = MakeTG("root", Math::Matrix4());
    auto leaf = MakeNode("leaf");
    root->AddChild(leaf);
    auto callback = [](Node& node, float dt) { calls.push_back(node.GetName().ToStdString() + " " + std::to_string(dt)); };
    root->SetUpdateCallback(callback);
    leaf->SetUpdateCallback(callback);
    root->Update(0.25f);
    EXPECT_EQ(calls, (std::vector<std::string>{"root 0.250000", "leaf 0.250000"}));
}

// --- hostile streams --------------------------------------------------------

// A node record by hand: presence, class, identifier, world matrix, then
// `parent` (already encoded), flags and name.
void WriteNodeHeader(Core::MemoryFile& file, const char* className, std::uint32_t id,
                     const std::vector<unsigned char>& parent) {
    file << std::uint8_t{1} << className << id << Math::Matrix4();
    file.Write(parent.data(), static_cast<std::uint32_t>(parent.size()));
    for (int i = 0; i < 5; ++i) file << std::uint8_t{1};
    file << "n";
}

std::vector<unsigned char> Reference(const char* className, std::uint32_t id) {
    Core::MemoryFile file;
    file << std::uint8_t{1} << className << id;
    return file.GetBuffer().bytes;
}

TEST(SceneNode, HostileStreamsFailWithoutCycles) {
    struct Case {
        const char* what;
        std::vector<unsigned char> parent;    // the encoded parent reference
        std::uint32_t childCount;
        std::vector<unsigned char> children;  // what follows the count
    };
    const Case cases[] = {
        {"a group that lists itself as a child", {0}, 1, Reference("Engine::Group", 1)},
        {"a node that names itself as its parent", Reference("Engine::Group", 1), 0, {}},
        {"a child of a class that is not a node", {0}, 1, Reference("Engine::SpriteAnimation", 2)},
        {"a child count far beyond the bytes that follow", {0}, 0x7fffffff, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Core::MemoryFile out;
        WriteNodeHeader(out, "Engine::Group", 1, c.parent);
        out << c.childCount;
        out.Write(c.children.data(), static_cast<std::uint32_t>(c.children.size()));
        Core::MemoryFile in(out.GetBuffer().bytes);
        SmartPointer<Group> group(Core::ReadObjectAs<Group>(in));
        EXPECT_TRUE(in.HasFailed());
        ASSERT_TRUE(group);
        EXPECT_EQ(group->GetChildCount(), 0);
        EXPECT_EQ(group->GetParent(), nullptr);
    }
}

}  // namespace
