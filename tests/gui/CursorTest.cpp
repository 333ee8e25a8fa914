// Cursors: the quad at the mouse minus the hot spot, drawn above everything
// and cut at the window's edge; the manager's publishing; the save record.

#include "Core_ClassRegistry.h"
#include "Core_MemoryFile.h"
#include "GuiTestSupport.h"
#include "Gui_Cursor.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>

namespace {

using Core::SmartPointer;
using GUI::Cursor;
using GUI::CursorManager;

class CursorTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(tree.Ok()); }
    SmartPointer<Cursor> Arrow() {
        SmartPointer<Cursor> cursor(ENGINE_NEW Cursor(GUI::GetCursorPath("Arrow.png").View()));
        cursor->SetHotSpot({0, 32});
        return cursor;
    }
    GuiTest::ResourceTree tree;
    GuiTest::Screen screen;
};

TEST_F(CursorTest, QuadSitsOnTheHotSpotAboveEverything) {
    auto cursor = Arrow();
    // Another control left its settings behind: the cursor resets them.
    screen.Graphics().SetClipRectangle({0, 0, 10, 10});
    screen.Graphics().SetOpacity(0.1f);
    cursor->Draw({100, 200}, 0.016f);
    const auto& record = *cursor->GetRecord();
    ASSERT_TRUE(record.visible);
    EXPECT_EQ(record.vertices[0].x, 100);
    EXPECT_EQ(record.vertices[0].y, 168);
    EXPECT_EQ(record.vertices[2].x, 132);
    EXPECT_EQ(record.vertices[2].y, 200);
    EXPECT_EQ(record.depth, FLT_MAX);
    EXPECT_EQ(record.color.a, 1.0f);
    EXPECT_EQ(record.texture.Get(), cursor->GetTexture().Get());
    EXPECT_EQ(screen.Queue().GetScreenObjectCount(), 1);

    // At the window's corner: cut at the edges, the picture cut with it.
    cursor->Draw({310, 16}, 0);
    EXPECT_EQ(record.vertices[0].y, 0);
    EXPECT_EQ(record.vertices[2].x, 320);
    EXPECT_FLOAT_EQ(record.texCoords[2].x, 10.0f / 32.0f);
    EXPECT_FLOAT_EQ(record.texCoords[0].y, 0.5f);
}

TEST_F(CursorTest, ManagerDrawsOnlyWithACursor) {
    CursorManager manager;
    EXPECT_EQ(CursorManager::GetInstance(), &manager);
    manager.Update(0);
    EXPECT_EQ(screen.Queue().GetScreenObjectCount(), 0);
    // No local mouse: the position is (0, 0).
    auto cursor = Arrow();
    cursor->SetHotSpot({0, 0});
    manager.SetCursor(cursor);
    manager.Update(0);
    EXPECT_EQ(screen.Queue().GetScreenObjectCount(), 1);
    manager.SetCursor(nullptr);
    manager.Update(0);
    EXPECT_EQ(screen.Queue().GetScreenObjectCount(), 1);
}

// A manager made by name (from a stream) does not take over; a destroyed
// one leaves no published pointer behind.
TEST_F(CursorTest, PublishingFollowsLifetime) {
    {
        CursorManager live;
        SmartPointer<Core::Object> byName(Core::CreateObject("GUI::CursorManager"));
        ASSERT_TRUE(byName);
        EXPECT_EQ(CursorManager::GetInstance(), &live);
        static_cast<CursorManager*>(byName.Get())->MakeCurrent();
        EXPECT_EQ(CursorManager::GetInstance(), byName.Get());
        byName = nullptr;
        EXPECT_EQ(CursorManager::GetInstance(), nullptr);
        live.MakeCurrent();
    }
    EXPECT_EQ(CursorManager::GetInstance(), nullptr);
}

TEST_F(CursorTest, SaveLoadKeepsHotSpotAndPicture) {
    CursorManager manager;
    auto cursor = Arrow();
    cursor->SetHotSpot({3, 29});
    manager.SetCursor(cursor);
    Core::MemoryFile file;
    file.WriteObject(&manager);
    const std::string bytes(reinterpret_cast<const char*>(file.GetData()), file.GetSize());
    EXPECT_EQ(bytes.find(tree.Root()), std::string::npos);

    Core::MemoryFile in(file.GetData(), file.GetSize());
    SmartPointer<CursorManager> back(Core::ReadObjectAs<CursorManager>(in));
    ASSERT_FALSE(in.HasFailed());
    ASSERT_TRUE(back && back->GetCursor());
    EXPECT_EQ(CursorManager::GetInstance(), &manager);
    EXPECT_EQ(back->GetCursor()->GetHotSpot().x, 3);
    EXPECT_EQ(back->GetCursor()->GetHotSpot().y, 29);
    EXPECT_EQ(back->GetCursor()->GetPictureName(), GUI::GetCursorPath("Arrow.png"));
    EXPECT_EQ(back->GetCursor()->GetTexture().Get(), cursor->GetTexture().Get());

    // A picture outside the resource folder is not loaded.
    Core::MemoryFile hostile;
    hostile << Math::Point2D(0, 32) << Core::String("../../../etc/passwd");
    Cursor loaded;
    loaded.Load(hostile);
    EXPECT_FALSE(hostile.HasFailed());
    EXPECT_TRUE(loaded.GetPictureName().empty());
    EXPECT_FALSE(loaded.GetTexture());
}

}  // namespace
