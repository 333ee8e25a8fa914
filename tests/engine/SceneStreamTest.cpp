// Scene streams as outside data: every node a stream creates is freed, a node
// is the child of one group only, the tree's depth is bounded, deep trees are
// destroyed without recursion, and no node ever names a destroyed group.

#include "Core_ClassRegistry.h"
#include "Core_MemoryFile.h"
#include "Engine_Group.h"
#include "Engine_Node.h"
#include "Engine_TransformationGroup.h"
#include "Math_Matrix4.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace SceneStreamProbe {

int live = 0;

// A node and a group that count the instances alive.
class CountedNode : public Engine::Node {
    CORE_DECLARE_CLASS(CountedNode)
public:
    CountedNode() { ++live; }
    CountedNode(const CountedNode& other) : Engine::Node(other) { ++live; }
    ~CountedNode() override { --live; }
};

class CountedGroup : public Engine::Group {
    CORE_DECLARE_CLASS(CountedGroup)
public:
    CountedGroup() { ++live; }
    CountedGroup(const CountedGroup& other) : Engine::Group(other) { ++live; }
    ~CountedGroup() override { --live; }
};

}  // namespace SceneStreamProbe

CORE_IMPLEMENT_CLASS(SceneStreamProbe::CountedNode, "SceneStreamProbe::CountedNode")
CORE_IMPLEMENT_CLASS(SceneStreamProbe::CountedGroup, "SceneStreamProbe::CountedGroup")

namespace {

using Core::SmartPointer;
using Engine::Group;
using Engine::Node;
using SceneStreamProbe::CountedGroup;
using SceneStreamProbe::CountedNode;
using SceneStreamProbe::live;

constexpr const char* kGroup = "SceneStreamProbe::CountedGroup";
constexpr const char* kNode = "SceneStreamProbe::CountedNode";

using Bytes = std::vector<unsigned char>;

Bytes Null() { return {0}; }

Bytes Reference(const char* className, std::uint32_t id) {
    Core::MemoryFile file;
    file << std::uint8_t{1} << className << id;
    return file.GetBuffer().bytes;
}

// A node record by hand: its reference header, world matrix, parent (already
// encoded), flags, name; a group adds its count and children.
Bytes NodeRecord(const char* className, std::uint32_t id, const Bytes& parent, const char* name) {
    Core::MemoryFile file;
    file << std::uint8_t{1} << className << id << Math::Matrix4();
    file.Write(parent.data(), static_cast<std::uint32_t>(parent.size()));
    for (int i = 0; i < 5; ++i) file << std::uint8_t{1};
    file << name;
    return file.GetBuffer().bytes;
}

Bytes GroupRecord(std::uint32_t id, const Bytes& parent, const char* name, const std::vector<Bytes>& children) {
    Bytes bytes = NodeRecord(kGroup, id, parent, name);
    Core::MemoryFile count;
    count << static_cast<std::uint32_t>(children.size());
    bytes.insert(bytes.end(), count.GetData(), count.GetData() + count.GetSize());
    for (const Bytes& child : children) bytes.insert(bytes.end(), child.begin(), child.end());
    return bytes;
}

Bytes Saved(Core::Object* object) {
    Core::MemoryFile out;
    out.WriteObject(object);
    return out.GetBuffer().bytes;
}

SmartPointer<Group> NewGroup(const char* name) {
    SmartPointer<Group> group(ENGINE_NEW CountedGroup);
    group->SetName(name);
    return group;
}

SmartPointer<Node> NewNode(const char* name) {
    SmartPointer<Node> node(ENGINE_NEW CountedNode);
    node->SetName(name);
    return node;
}

class SceneStream : public ::testing::Test {
protected:
    void SetUp() override { live = 0; }
    void TearDown() override { EXPECT_EQ(live, 0) << "nodes left alive (leaked)"; }
};

// A node saved on its own brings its group and the groups above it into its
// record; the node keeps them alive and frees them with itself.
TEST_F(SceneStream, NodeSavedOnItsOwnKeepsItsParentsAndFreesThem) {
    Bytes bytes;
    {
        auto root = NewGroup("root");
        auto layer = NewGroup("layer");
        auto leaf = NewNode("leaf");
        auto sibling = NewNode("sibling");
        root->AddChild(layer);
        layer->AddChild(leaf);
        layer->AddChild(sibling);
        bytes = Saved(leaf.Get());
    }
    ASSERT_EQ(live, 0);
    {
        Core::MemoryFile in(bytes);
        SmartPointer<Node> leaf(Core::ReadObjectAs<Node>(in));
        ASSERT_FALSE(in.HasFailed());
        ASSERT_TRUE(leaf);
        Group* layer = leaf->GetParent();
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->GetName(), "layer");
        ASSERT_NE(layer->GetParent(), nullptr);
        EXPECT_EQ(layer->GetParent()->GetName(), "root");
        // The sibling stays listed; the node read is the one the caller holds.
        ASSERT_EQ(layer->GetChildCount(), 1);
        EXPECT_EQ(layer->GetChild(0)->GetName(), "sibling");
        leaf->Update(0.0f);
        EXPECT_EQ(live, 4);
    }
}

// A parent that lists nothing (the scene graph is streamed as an empty group)
// is kept by the node too.
TEST_F(SceneStream, EmptyParentRecordIsKeptByTheNode) {
    const Bytes bytes = [] {
        Bytes record = NodeRecord(kNode, 1, GroupRecord(2, Null(), "graph", {}), "layer");
        return record;
    }();
    Core::MemoryFile in(bytes);
    SmartPointer<Node> node(Core::ReadObjectAs<Node>(in));
    ASSERT_FALSE(in.HasFailed());
    ASSERT_TRUE(node);
    ASSERT_NE(node->GetParent(), nullptr);
    EXPECT_EQ(node->GetParent()->GetName(), "graph");
    EXPECT_EQ(live, 2);
}

// Streams that would give a node two parents, list a subtree twice or list a
// child under a group it does not name: refused, and every node the stream
// made is freed.
TEST_F(SceneStream, SharedAndForeignChildrenAreRefusedAndFreed) {
    const Bytes child = NodeRecord(kNode, 3, Reference(kGroup, 2), "c");
    const Bytes a = GroupRecord(2, Reference(kGroup, 1), "a", {child});
    struct Case {
        const char* what;
        Bytes stream;
    };
    const Case cases[] = {
        {"a node listed by two groups",
         GroupRecord(1, Null(), "root", {a, GroupRecord(4, Reference(kGroup, 1), "b", {Reference(kNode, 3)})})},
        {"a group with children listed twice", GroupRecord(1, Null(), "root", {a, Reference(kGroup, 2)})},
        {"a new child that names another group",
         GroupRecord(1, Null(), "root",
                     {GroupRecord(2, Reference(kGroup, 1), "a", {}), NodeRecord(kNode, 3, Reference(kGroup, 2), "c")})},
        {"a new child without a parent", GroupRecord(1, Null(), "root", {NodeRecord(kNode, 2, Null(), "c")})},
        {"a group that lists itself", GroupRecord(1, Null(), "root", {Reference(kGroup, 1)})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            Core::MemoryFile in(c.stream);
            SmartPointer<Group> root(Core::ReadObjectAs<Group>(in));
            EXPECT_TRUE(in.HasFailed());
        }
        EXPECT_EQ(live, 0);
        live = 0;
    }
}

// A node without children may be listed again by its group: the work stays
// one visit per entry.
TEST_F(SceneStream, LeafListedTwiceByItsGroupLoads) {
    const Bytes stream =
        GroupRecord(1, Null(), "root", {NodeRecord(kNode, 2, Reference(kGroup, 1), "leaf"), Reference(kNode, 2)});
    Core::MemoryFile in(stream);
    SmartPointer<Group> root(Core::ReadObjectAs<Group>(in));
    ASSERT_FALSE(in.HasFailed());
    ASSERT_EQ(root->GetChildCount(), 2);
    EXPECT_EQ(root->GetChild(0), root->GetChild(1));
}

// Trees up to the depth limit round-trip; a level more is refused, whether
// the levels are nested records or a chain of parents.
TEST_F(SceneStream, TreeDepthIsBounded) {
    for (const int depth : {Node::kMaxLoadedTreeDepth, Node::kMaxLoadedTreeDepth + 1}) {
        SCOPED_TRACE(depth);
        Bytes bytes;
        {
            auto root = NewGroup("0");
            SmartPointer<Group> last = root;
            for (int i = 1; i < depth; ++i) {
                auto next = NewGroup(std::to_string(i).c_str());
                last->AddChild(next);
                last = next;
            }
            bytes = Saved(root.Get());
        }
        {
            Core::MemoryFile in(bytes);
            SmartPointer<Group> root(Core::ReadObjectAs<Group>(in));
            EXPECT_EQ(in.HasFailed(), depth > Node::kMaxLoadedTreeDepth);
        }
        EXPECT_EQ(live, 0);
    }
    // A chain of parents: each node names the one read before it.
    Core::MemoryFile chain;
    for (std::uint32_t id = 1; id <= 2 * Node::kMaxLoadedTreeDepth; ++id) {
        const Bytes record = GroupRecord(id, id == 1 ? Null() : Reference(kGroup, id - 1), "g", {});
        chain.Write(record.data(), static_cast<std::uint32_t>(record.size()));
    }
    {
        Core::MemoryFile in(chain.GetBuffer().bytes);
        std::vector<SmartPointer<Node>> read;
        while (!in.HasFailed() && in.GetRemaining() > 0) read.emplace_back(Core::ReadObjectAs<Node>(in));
        EXPECT_TRUE(in.HasFailed());
        EXPECT_LE(read.size(), static_cast<std::size_t>(Node::kMaxLoadedTreeDepth) + 1);
    }
    EXPECT_EQ(live, 0);
}

// A very deep tree built in code is destroyed without running out of stack.
TEST_F(SceneStream, DeepTreeIsDestroyedWithoutRecursion) {
    {
        auto root = NewGroup("root");
        SmartPointer<Group> last = root;
        for (int i = 0; i < 100000; ++i) {
            auto next = NewGroup("g");
            last->AddChild(next);
            last = next;
        }
        last->AddChild(NewNode("leaf"));
    }
    EXPECT_EQ(live, 0);
}

// A child removed from its group, and a copy of a child, name the group
// without being listed; when the group goes they name nothing, so their
// updates read no freed memory.
TEST_F(SceneStream, NodesNamingADestroyedGroupForgetIt) {
    SmartPointer<Node> removed = NewNode("removed");
    SmartPointer<Node> copy;
    {
        auto group = NewGroup("group");
        auto child = NewNode("child");
        group->AddChild(removed);
        group->AddChild(child);
        group->RemoveChild(removed);
        EXPECT_EQ(removed->GetParent(), group.Get());  // left as it was
        copy = static_cast<Node*>(child->Clone());
        EXPECT_EQ(copy->GetParent(), group.Get());
    }
    EXPECT_EQ(removed->GetParent(), nullptr);
    EXPECT_EQ(copy->GetParent(), nullptr);
    removed->Update(0.0f);
    copy->Update(0.0f);
    removed = nullptr;
    copy = nullptr;
}

}  // namespace
