// Controls without input: the tab order, opacity and the flags read through
// the ancestors, keeping the tree a tree, deferred removal, handlers, and the
// save record of a tree.

#include "Core_MemoryFile.h"
#include "HudTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Core::SmartPointer;
using GUI::Control;
using GuiTest::MakeControl;

// Each tab stop is written as its name followed by its tab index and a space, for example "A0 B1
// ".
std::string TabOrder(const Control& parent) {
    std::string out;
    for (const auto& c : parent.GetTabList()) out += c->GetName().ToStdString() + std::to_string(c->GetTabIndex()) + " ";
    return out;
}

// Each block starts from a fresh parent, so the orders cannot leak between cases.
TEST(GuiControl, TabOrderTable) {
    {
        auto parent = MakeControl("P", 0, 0, 100, 100);
        for (const char* name : {"A", "B", "C", "D"}) parent->AddControl(MakeControl(name, 0, 0, 10, 10));
        // The expected order puts each later addition right after the first control, and indices
        // are renumbered 0 to 3 by list position.
        EXPECT_EQ(TabOrder(*parent), "A0 D1 C2 B3 ");
    }
    {
        auto parent = MakeControl("P", 0, 0, 100, 100);
        parent->AddControl(MakeControl("A", 0, 0, 10, 10));
        parent->AddControl(MakeControl("B", 0, 0, 10, 10));
        auto late = MakeControl("E", 0, 0, 10, 10);
        late->SetTabIndex(5);
        parent->AddControl(late);
        // An index of 5, past the end, is not kept: E lands last and is renumbered 2.
        EXPECT_EQ(TabOrder(*parent), "A0 B1 E2 ");
    }
    {
        auto parent = MakeControl("P", 0, 0, 100, 100);
        auto a = MakeControl("A", 0, 0, 10, 10), b = MakeControl("B", 0, 0, 10, 10), c = MakeControl("C", 0, 0, 10, 10);
        parent->AddControl(a);
        parent->AddControl(b);
        parent->AddControl(c);
        // The list is A, C, B now; indices set without sorting.
        a->SetTabIndex(2);
        c->SetTabIndex(0);
        b->SetTabIndex(1);
        auto d = MakeControl("D", 0, 0, 10, 10);
        d->SetTabIndex(9);
        parent->AddControl(d);
        // Adding D sorts the list by the indices set above and appends D as 3, dropping its own 9.
        EXPECT_EQ(TabOrder(*parent), "C0 B1 A2 D3 ");
    }
    {
        // Leaving and rejoining the tab list renumbers it; a tab cursor past
        // the end is forgotten.
        auto parent = MakeControl("P", 0, 0, 100, 100);
        auto a = MakeControl("A", 0, 0, 10, 10), b = MakeControl("B", 0, 0, 10, 10);
        parent->AddControl(a);
        parent->AddControl(b);
        // The cursor now sits on B at position 1. Once A leaves, the list holds one entry, so that
        // position is past the end.
        ASSERT_TRUE(parent->SelectTabStop(1));
        a->SetTabStop(false);
        EXPECT_EQ(TabOrder(*parent), "B0 ");
        EXPECT_EQ(parent->GetTabCursor(), -1);
        // With the cursor forgotten, applying tab focus focuses neither control.
        parent->ApplyTabFocus();
        EXPECT_FALSE(a->GetFocused());
        EXPECT_FALSE(b->GetFocused());
        a->SetTabStop(true);
        // Rejoining appends A after B and renumbers both.
        EXPECT_EQ(TabOrder(*parent), "B0 A1 ");
    }
}

TEST(GuiControl, OpacityAndFlagsThroughAncestors) {
    auto parent = MakeControl("P", 0, 0, 100, 100);
    auto child = MakeControl("C", 0, 0, 10, 10);
    parent->AddControl(child);
    struct Case {
        float set, stored;
    };
    // Stored opacity is clamped to [0, 1].
    for (const Case c : {Case{1.5f, 1.0f}, Case{-2.0f, 0.0f}, Case{0.25f, 0.25f}}) {
        child->SetOpacity(c.set);
        EXPECT_EQ(child->GetOwnOpacity(), c.stored);
    }
    parent->SetOpacity(0.5f);
    child->SetOpacity(0.5f);
    // Effective opacity multiplies by the parent's: 0.5 * 0.5 = 0.25.
    EXPECT_EQ(child->GetOpacity(), 0.25f);
    parent->SetOpacity(1.0f);
    EXPECT_EQ(child->GetOpacity(), 0.5f);

    // The effective flags read through the ancestors, while the child's own flags stay as set.
    parent->SetVisible(false);
    EXPECT_FALSE(child->GetVisible());
    EXPECT_TRUE(child->GetOwnVisible());
    parent->SetVisible(true);
    parent->SetEnabled(false);
    EXPECT_FALSE(child->GetEnabled());
    EXPECT_TRUE(child->GetOwnEnabled());
}

TEST(GuiControl, LayoutFollowsTheParent) {
    auto parent = MakeControl("P", 10, 20, 100, 50);
    auto child = MakeControl("C", 5, 5, 200, 10);
    parent->AddControl(child);
    // The child's rectangle is offset by the parent's position: (10,20) + (5,5) = (15,25).
    EXPECT_TRUE(child->GetRectangle() == GUI::NRectangle(15, 25, 200, 10));
    // Cut by the parent's client area (clip mode 2).
    EXPECT_TRUE(child->GetClippedRectangle() == GUI::NRectangle(15, 25, 95, 10));
    // Moving the parent moves the child without an explicit UpdateLayout.
    parent->SetPosition({100, 100});
    EXPECT_TRUE(child->GetRectangle() == GUI::NRectangle(105, 105, 200, 10));
    child->SetClipMode(0);
    // With clip mode 0, refreshing the layout leaves the clipped rectangle equal to the full one.
    child->UpdateLayout();
    EXPECT_TRUE(child->GetClippedRectangle() == child->GetRectangle());
}

// A control is in one tree at most, never below itself.
TEST(GuiControl, AddControlKeepsTreesSound) {
    auto a = MakeControl("A", 0, 0, 100, 100), b = MakeControl("B", 0, 0, 50, 50), c = MakeControl("C", 0, 0, 10, 10);
    ASSERT_TRUE(a->AddControl(b));
    ASSERT_TRUE(b->AddControl(c));
    EXPECT_FALSE(a->AddControl(nullptr));
    EXPECT_FALSE(a->AddControl(a));
    EXPECT_FALSE(c->AddControl(a));  // an ancestor
    // b is already c's parent, so this would make a loop.
    EXPECT_FALSE(c->AddControl(b));
    auto other = MakeControl("O", 0, 0, 10, 10);
    EXPECT_FALSE(other->AddControl(c));  // already has a parent
    // The refused additions left a with just its one child.
    EXPECT_EQ(a->GetControlsCount(), 1);
    EXPECT_EQ(c->GetParent(), b.Get());
    EXPECT_EQ(a->GetLastAddedControl(), b.Get());
    EXPECT_EQ(a->FindControl("B"), b.Get());
    // Out-of-range indices on either side give null rather than failing.
    EXPECT_EQ(a->GetControl(1), nullptr);
    EXPECT_EQ(a->GetControl(-1), nullptr);
}

TEST(GuiControl, DeferredRemoval) {
    GuiTest::HudFixture f;
    auto form = MakeControl("F", 0, 0, 100, 100), box = MakeControl("Box", 0, 0, 50, 50),
         inner = MakeControl("Inner", 0, 0, 10, 10);
    ASSERT_TRUE(box->AddControl(inner));
    ASSERT_TRUE(form->AddControl(box));
    ASSERT_TRUE(f.hud->AddForm(form));
    // The frame registers the whole form tree with the HUD, so inner is registered before removal.
    f.Frame();
    EXPECT_TRUE(f.hud->IsRegistered(inner.Get()));
    box->Remove();
    // Still counted by its parent until the parent's next update; its own
    // children are gone at once.
    EXPECT_EQ(form->GetControlsCount(), 1);
    EXPECT_EQ(box->GetControlsCount(), 0);
    EXPECT_FALSE(f.hud->IsRegistered(box.Get()));
    EXPECT_FALSE(f.hud->IsRegistered(inner.Get()));
    EXPECT_EQ(inner->GetParent(), nullptr);
    // The parent drops the removed child during this update.
    f.Frame();
    EXPECT_EQ(form->GetControlsCount(), 0);
    // The references to it went with it: a save names none.
    EXPECT_EQ(form->GetLastAddedControl(), nullptr);
    EXPECT_EQ(box->GetParent(), nullptr);
    Core::MemoryFile file;
    f.hud->Save(file);
    // The save must succeed with the removed box gone from the tree.
    EXPECT_FALSE(file.HasFailed());
}

// Both member functions bump the same counter, so a test sees the total calls per target.
class Target {
public:
    void Handle(Control*, const GUI::MouseEventArgs*) { ++calls; }
    void Other(Control*, const GUI::MouseEventArgs*) { ++calls; }
    int calls = 0;
};

TEST(GuiControl, HandlersAreNotAddedTwice) {
    auto c = MakeControl("C", 0, 0, 10, 10);
    Target t, u;
    c->AddHandler(Control::kClick, &t, &Target::Handle);
    c->AddHandler(Control::kClick, &t, &Target::Handle);
    c->AddHandler(Control::kClick, &t, &Target::Other);
    c->AddHandler(Control::kClick, &u, &Target::Handle);
    c->AddHandler(Control::kClick, static_cast<Target*>(nullptr), &Target::Handle);
    // A repeated object-and-method pair is ignored, and a null object is refused. That leaves
    // t/Handle, t/Other and u/Handle, so one click gives t two calls and u one.
    EXPECT_EQ(c->GetHandlerCount(Control::kClick), 3u);
    c->OnClick();
    EXPECT_EQ(t.calls, 2);
    EXPECT_EQ(u.calls, 1);
}

TEST(GuiControl, NamesMustBePlain) {
    auto c = MakeControl("C", 0, 0, 10, 10);
    EXPECT_TRUE(c->SetSkin("DefaultButtonSkin"));
    // Names holding "..", slashes, backslashes or a drive colon are refused and leave the previous
    // skin and font unchanged.
    for (const char* bad : {"..", "../x", "..\\..\\x", "/etc/passwd", "C:x", "a\\b"}) {
        EXPECT_FALSE(c->SetSkin(bad)) << bad;
        EXPECT_FALSE(c->SetFont(bad)) << bad;
    }
    EXPECT_EQ(c->GetSkin(), "DefaultButtonSkin");
    EXPECT_TRUE(c->GetFontName().empty());
    // An empty font name is accepted and leaves no font loaded.
    EXPECT_TRUE(c->SetFont(""));
    EXPECT_FALSE(c->GetFont());
}

TEST(GuiControl, TreeSaveLoadRoundTrip) {
    auto root = MakeControl("Root", 10, 20, 200, 100);
    auto a = MakeControl("A", 5, 6, 30, 40), b = MakeControl("B", 50, 6, 30, 40);
    root->AddControl(a);
    root->AddControl(b);
    a->SetText("Hello");
    a->SetModulationColor({0.5f, 0.25f, 1, 1});
    a->SetTextModulationColor({0, 1, 0, 1});
    a->SetOpacity(0.75f);
    b->SetEnabled(false);
    b->SetAcceptsEnter(false);
    b->SetUserData(a.Get());
    root->SetTabIndex(3);
    Target t;
    a->AddHandler(Control::kClick, &t, &Target::Handle);

    Core::MemoryFile file;
    file.WriteObject(root.Get());
    // The written bytes are read back from a second stream.
    Core::MemoryFile in(file.GetData(), file.GetSize());
    SmartPointer<Control> back(Core::ReadObjectAs<Control>(in));
    ASSERT_FALSE(in.HasFailed());
    ASSERT_TRUE(back);
    ASSERT_EQ(back->GetControlsCount(), 2);
    Control* ba = back->GetControl(0);
    Control* bb = back->GetControl(1);
    EXPECT_EQ(ba->GetName(), "A");
    EXPECT_EQ(ba->GetParent(), back.Get());
    EXPECT_EQ(ba->GetText(), "Hello");
    // The child's position comes back relative to the root: (10,20) + (5,6) = (15,26).
    EXPECT_TRUE(ba->GetRectangle() == GUI::NRectangle(15, 26, 30, 40));
    EXPECT_EQ(ba->GetModulationColor().g, 0.25f);
    EXPECT_EQ(ba->GetTextModulationColor().g, 1.0f);
    EXPECT_EQ(ba->GetOwnOpacity(), 0.75f);
    EXPECT_FALSE(bb->GetOwnEnabled());
    EXPECT_FALSE(bb->GetAcceptsEnter());
    // The user-data pointer is restored to the loaded A, not the original.
    EXPECT_EQ(bb->GetUserData(), ba);
    EXPECT_EQ(back->GetLastAddedControl(), bb);
    EXPECT_EQ(TabOrder(*back), "A0 B1 ");
    // Handlers are not part of the record, so the loaded copy has none.
    EXPECT_EQ(ba->GetHandlerCount(Control::kClick), 0u);
    EXPECT_TRUE(ba->GetCursor());
}

// Records that are not trees are refused: a child listed twice, a child
// that names another parent.
TEST(GuiControl, LoadRefusesRecordsThatAreNotTrees) {
    auto root = MakeControl("Root", 0, 0, 100, 100);
    auto a = MakeControl("A", 0, 0, 10, 10);
    root->AddControl(a);
    Core::MemoryFile file;
    file.WriteObject(root.Get());
    const std::vector<unsigned char> good(file.GetData(), file.GetData() + file.GetSize());
    // Cut anywhere: a clean failure.
    for (std::size_t cut = 0; cut < good.size(); cut += 7) {
        Core::MemoryFile in(good.data(), static_cast<std::uint32_t>(cut));
        SmartPointer<Control> back(Core::ReadObjectAs<Control>(in));
        EXPECT_TRUE(in.HasFailed()) << cut;
    }
    // A child count that claims more than the stream holds.
    std::vector<unsigned char> bytes = good;
    // The root's record starts after its presence byte, class name and id;
    // its child count follows the position and four rectangles.
    const std::string className = "GUI::Control";
    // The layout is 1 presence byte, a 4-byte name length, the 12-byte "GUI::Control", a 4-byte
    // id, an 8-byte position and four 16-byte rectangles: 1 + 4 + 12 + 4 + 8 + 64 = 93.
    const std::size_t countAt = 1 + 4 + className.size() + 4 + 8 + 4 * 16;
    ASSERT_EQ(bytes[countAt], 1u);
    // The count's low byte comes first (it reads 1 here), so setting the fourth byte claims
    // 0x7F000001 children.
    bytes[countAt + 3] = 0x7F;
    Core::MemoryFile huge(std::move(bytes));
    SmartPointer<Control> back(Core::ReadObjectAs<Control>(huge));
    EXPECT_TRUE(huge.HasFailed());

    // The child lists the root as its own child: a cycle, refused (and
    // nothing is freed while the stream still names it).
    std::vector<unsigned char> cycle = good;
    // The child's record follows the root's 4-byte count with the same layout, so its count sits
    // at 93 + 4 + 93 = 190.
    const std::size_t childCountAt = 2 * countAt + 4;
    ASSERT_EQ(cycle[childCountAt], 0u);
    cycle[childCountAt] = 1;
    // A presence byte, the class-name length, the name and id 1, which this test uses to stand for
    // the root, make up the back reference.
    std::vector<unsigned char> backReference = {1, static_cast<unsigned char>(className.size()), 0, 0, 0};
    backReference.insert(backReference.end(), className.begin(), className.end());
    backReference.insert(backReference.end(), {1, 0, 0, 0});
    cycle.insert(cycle.begin() + static_cast<std::ptrdiff_t>(childCountAt + 4), backReference.begin(),
                 backReference.end());
    Core::MemoryFile cyclic(std::move(cycle));
    SmartPointer<Control> loaded(Core::ReadObjectAs<Control>(cyclic));
    EXPECT_TRUE(cyclic.HasFailed());
}

}  // namespace
