// Skin images: the frame files skingen writes, broken frame files, the
// nine-slice layout and texture coordinates, when the records are refilled,
// the template constructor, and the save record.

#include "Core_MemoryFile.h"
#include "GuiTestSupport.h"
#include "Gui_GuiImage.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using Core::SmartPointer;
using GUI::GuiImage;
using GUI::NRectangle;

// Reads a big-endian 32-bit value. In a PNG, the IHDR width sits at offset 16 and the height at
// offset 20.
std::uint32_t Be32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return (std::uint32_t(b[at]) << 24) | (std::uint32_t(b[at + 1]) << 16) | (std::uint32_t(b[at + 2]) << 8) | b[at + 3];
}

// Builds a frame file: the count as 4 little-endian bytes, then the raw bits of each float in
// little-endian order. Eight floats make one 32-byte frame.
std::vector<std::uint8_t> FrameFile(std::uint32_t count, const std::vector<float>& values) {
    std::vector<std::uint8_t> out;
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(count >> (8 * i)));
    for (float f : values) {
        std::uint32_t bits;
        std::memcpy(&bits, &f, 4);
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    }
    return out;
}

// Every test needs a usable resource tree. Quads builds the two-frame test skin at 100 x 40 unless
// told otherwise.
class SkinTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(tree.Ok()); }
    SmartPointer<GuiImage> Quads(float w = 100, float h = 40) {
        return SmartPointer<GuiImage>(ENGINE_NEW GuiImage(GUI::GetSkinPath("Quads").View(), {w, h}));
    }
    GuiTest::ResourceTree tree;
    GuiTest::Screen screen;
};

// Every generated skin: the file is exactly 4 + 32 N bytes, its frames lie
// on whole pixels inside the power-of-two atlas with ordered splits.
TEST_F(SkinTest, GeneratedSkinsAreWellFormed) {
    struct Case {
        const char* name;
        std::uint32_t frames;
    };
    for (const Case& c : {Case{"DefaultFormSkin", 7}, Case{"DefaultButtonSkin", 5}, Case{"DefaultRadioButtonSkin", 10},
                          Case{"Quads", 2}}) {
        const std::string base = tree.Resources() + "/Skins/" + c.name + "/" + c.name;
        const auto bytes = TestSupport::ReadBytes(base + ".gui");
        ASSERT_EQ(bytes.size(), 4u + 32u * c.frames) << c.name;
        GUI::SkinFrameList frames;
        ASSERT_TRUE(GUI::ParseSkinFrames(bytes.data(), bytes.size(), frames)) << c.name;
        ASSERT_EQ(frames.size(), c.frames);
        const auto png = TestSupport::ReadBytes(base + ".png");
        ASSERT_GT(png.size(), 24u);
        // Atlas size read from the PNG header. The & test below is zero for powers of two.
        const float aw = static_cast<float>(Be32(png, 16)), ah = static_cast<float>(Be32(png, 20));
        EXPECT_EQ(Be32(png, 16) & (Be32(png, 16) - 1), 0u) << c.name;
        EXPECT_EQ(Be32(png, 20) & (Be32(png, 20) - 1), 0u) << c.name;
        // Each frame must leave at least one pixel of border inside the atlas: x and y at least 1,
        // far edges at most size - 1.
        for (const GUI::SkinFrame& f : frames) {
            EXPECT_EQ(f.x, std::floor(f.x));
            EXPECT_EQ(f.y, std::floor(f.y));
            EXPECT_GE(f.x, 1.0f);
            EXPECT_GE(f.y, 1.0f);
            EXPECT_LE(f.x + f.width, aw - 1) << c.name;
            EXPECT_LE(f.y + f.height, ah - 1) << c.name;
            EXPECT_TRUE(0 <= f.leftSplit && f.leftSplit <= f.rightSplit && f.rightSplit <= f.width) << c.name;
            EXPECT_TRUE(0 <= f.bottomSplit && f.bottomSplit <= f.topSplit && f.topSplit <= f.height) << c.name;
        }
    }
    // The test skin's first frame, top-left at pixel (2, 2) of the atlas.
    GUI::SkinFrameList frames;
    ASSERT_TRUE(GUI::ReadSkinFrames(GUI::GetSkinPath("Quads") + ".gui", frames));
    const auto png = TestSupport::ReadBytes(tree.Resources() + "/Skins/Quads/Quads.png");
    const float ah = static_cast<float>(Be32(png, 20));
    const GUI::SkinFrame& f = frames[0];
    EXPECT_EQ(f.x, 2);
    // Y counts from the bottom of the atlas: a 20-pixel frame starting 2 rows below the top has y
    // = ah - 2 - 20.
    EXPECT_EQ(f.y, ah - 22);
    EXPECT_EQ(f.width, 30);
    EXPECT_EQ(f.height, 20);
    EXPECT_EQ(f.leftSplit, 8);
    EXPECT_EQ(f.rightSplit, 22);
    EXPECT_EQ(f.bottomSplit, 6);
    EXPECT_EQ(f.topSplit, 14);
}

TEST_F(SkinTest, BrokenFrameFilesGiveNoFrames) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<float> good = {2, 2, 30, 20, 8, 22, 6, 14};
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<float> withNan = good;
    withNan[5] = nan;
    std::vector<float> withInf = good;
    withInf[1] = -inf;
    // Declares two frames but carries 32 + 16 bytes, short of the 64 that two frames need.
    auto truncated = FrameFile(2, good);
    truncated.insert(truncated.end(), 16, 0);
    const Case cases[] = {
        {"Empty", {}},
        {"Short", {1, 0, 0}},
        {"Truncated", truncated},
        {"Huge", FrameFile(0xFFFFFFFFu, good)},
        {"NotANumber", FrameFile(1, withNan)},
        {"Infinite", FrameFile(1, withInf)},
    };
    for (const Case& c : cases) {
        const std::string folder = tree.Resources() + "/Skins/" + c.name;
        std::filesystem::create_directories(folder);
        TestSupport::WriteBytes(folder + "/" + c.name + ".gui", c.bytes);
    }
    // Neither a directory named like the frame file nor a FIFO is a regular file; both must end
    // with no frames, like the broken files.
    std::filesystem::create_directories(tree.Resources() + "/Skins/Folder/Folder.gui");
    std::filesystem::create_directories(tree.Resources() + "/Skins/Fifo");
    ASSERT_EQ(mkfifo((tree.Resources() + "/Skins/Fifo/Fifo.gui").c_str(), 0600), 0);

    // "Missing" has no folder at all. Each failed image must still accept frame selection,
    // resizing and moving with every piece zero-sized, and must queue nothing when drawn.
    for (const char* name : {"Missing", "", "Empty", "Short", "Truncated", "Huge", "NotANumber", "Infinite", "Folder", "Fifo"}) {
        SmartPointer<GuiImage> image(ENGINE_NEW GuiImage(GUI::GetSkinPath(name).View(), {100, 40}));
        EXPECT_EQ(image->GetFrameCount(), 0u) << name;
        image->SelectFrame(0);
        image->SetWidth(50);
        image->SetPosition({3, 4});
        for (int i = 0; i < GuiImage::kPieceCount; ++i) {
            EXPECT_EQ(image->GetPiece(i).width, 0.0f) << name;
            EXPECT_EQ(image->GetPiece(i).height, 0.0f) << name;
        }
        image->Draw({0, 0, 320, 240});
        EXPECT_EQ(screen.Queue().GetScreenObjectCount(), 0) << name;
    }
    // Bytes after the last frame are ignored.
    auto longer = FrameFile(1, good);
    // 4 + 32 + 7 bytes with a count of 1: the tail is not read.
    longer.insert(longer.end(), 7, 0xEE);
    GUI::SkinFrameList frames;
    EXPECT_TRUE(GUI::ParseSkinFrames(longer.data(), longer.size(), frames));
    EXPECT_EQ(frames.size(), 1u);
}

// Frame 30 x 20, splits 8, 22, 6, 14: corners 8 x 6.
TEST_F(SkinTest, NineSliceSizesAndPlaces) {
    // Corners come from the splits: 8 = leftSplit and 30 - 22, 6 = bottomSplit and 20 - 14. At 100
    // x 40, the middle is 100 - 16 = 84 by 40 - 12 = 28. Rows go top first with y up, so at
    // position (5, 7) the top row sits at 7 + 40 - 6 = 41.
    struct Case {
        float w, h;
        float widths[3], heights[3];
        float xs[3], ys[3];
    };
    const Case cases[] = {
        {100, 40, {8, 84, 8}, {6, 28, 6}, {5, 13, 97}, {41, 13, 7}},
        {30, 20, {8, 14, 8}, {6, 8, 6}, {5, 13, 27}, {21, 13, 7}},
        // Narrower than both columns: no middle, the right column overlaps.
        {10, 8, {8, 0, 8}, {6, 0, 6}, {5, 13, 7}, {9, 13, 7}},
        {4, 40, {4, 0, 4}, {6, 28, 6}, {5, 13, 1}, {41, 13, 7}},
    };
    for (const Case& c : cases) {
        auto image = Quads(c.w, c.h);
        image->SetPosition({5, 7});
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column) {
                // Pieces are indexed row by row, top row first, left column first.
                const GUI::TRectangle& piece = image->GetPiece(row * 3 + column);
                EXPECT_EQ(piece.width, c.widths[column]) << c.w << "x" << c.h << " piece " << row * 3 + column;
                EXPECT_EQ(piece.height, c.heights[row]) << c.w << "x" << c.h << " piece " << row * 3 + column;
                EXPECT_EQ(piece.x, c.xs[column]) << c.w << "x" << c.h << " piece " << row * 3 + column;
                EXPECT_EQ(piece.y, c.ys[row]) << c.w << "x" << c.h << " piece " << row * 3 + column;
            }
    }
    // Only valid pieces are queued.
    Quads(100, 40)->Draw({0, 0, 320, 240});
    // Pieces of zero width fail the one-pixel rule and are not queued. At width 10 the middle
    // column is empty, so 9 - 3 = 6 are queued.
    EXPECT_EQ(screen.Queue().GetScreenObjectCount(), 9);
    screen.Queue().ClearScreenObjects();
    Quads(10, 40)->Draw({0, 0, 320, 240});
    EXPECT_EQ(screen.Queue().GetScreenObjectCount(), 6);
}

TEST_F(SkinTest, TextureCoordinatesFollowTheSplits) {
    auto image = Quads();
    // Expected coordinates are atlas pixels from the frame's corner divided by the atlas size. The
    // top row samples v 14..20, from topSplit to the frame height, matching y pointing up.
    const float tw = static_cast<float>(image->GetTexture()->GetWidth());
    const float th = static_cast<float>(image->GetTexture()->GetHeight());
    const GUI::SkinFrame& f = image->GetFrame(0);
    struct Case {
        int piece;
        float u0, u1, v0, v1;  // in atlas pixels from the frame's corner
    };
    const Case cases[] = {{GuiImage::kTopLeft, 0, 8, 14, 20},     {GuiImage::kTopMiddle, 8, 22, 14, 20},
                          {GuiImage::kTopRight, 22, 30, 14, 20},  {GuiImage::kCentre, 8, 22, 6, 14},
                          {GuiImage::kBottomMiddle, 8, 22, 0, 6}, {GuiImage::kBottomRight, 22, 30, 0, 6}};
    for (const Case& c : cases) {
        const GUI::TRectangle& p = image->GetPiece(c.piece);
        EXPECT_FLOAT_EQ(p.texCoords[0].x, (f.x + c.u0) / tw) << c.piece;
        EXPECT_FLOAT_EQ(p.texCoords[1].x, (f.x + c.u1) / tw) << c.piece;
        EXPECT_FLOAT_EQ(p.texCoords[2].x, (f.x + c.u1) / tw) << c.piece;
        EXPECT_FLOAT_EQ(p.texCoords[3].x, (f.x + c.u0) / tw) << c.piece;
        EXPECT_FLOAT_EQ(p.texCoords[0].y, (f.y + c.v0) / th) << c.piece;
        EXPECT_FLOAT_EQ(p.texCoords[1].y, (f.y + c.v0) / th) << c.piece;
        EXPECT_FLOAT_EQ(p.texCoords[2].y, (f.y + c.v1) / th) << c.piece;
        EXPECT_FLOAT_EQ(p.texCoords[3].y, (f.y + c.v1) / th) << c.piece;
    }
    // Moving only re-places the pieces.
    const GUI::TRectangle before = image->GetPiece(GuiImage::kTopMiddle);
    image->SetPosition({40, 50});
    const GUI::TRectangle& after = image->GetPiece(GuiImage::kTopMiddle);
    EXPECT_EQ(after.x, 48);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(after.texCoords[i].x, before.texCoords[i].x);
}

TEST_F(SkinTest, RecordsAreRefilledOnlyWhenSomethingChanged) {
    auto image = Quads();
    const NRectangle clip(0, 0, 320, 240);
    // The second draw with the same clip reuses the records: one refill, but 9 + 9 = 18 queued. A
    // new clip forces a refill.
    image->Draw(clip);
    image->Draw(clip);
    EXPECT_EQ(image->GetRefillCount(), 1u);
    EXPECT_EQ(screen.Queue().GetScreenObjectCount(), 18);
    image->Draw({0, 0, 300, 240});
    EXPECT_EQ(image->GetRefillCount(), 2u);

    struct Change {
        const char* what;
        void (*apply)(GuiImage&);
        bool dirties;
    };
    // The changes that do not dirty set a value the image already has, or select index 2, which is
    // past the two frames and changes nothing.
    const Change changes[] = {
        {"select the frame shown", [](GuiImage& i) { i.SelectFrame(0); }, false},
        {"select past the end", [](GuiImage& i) { i.SelectFrame(2); }, false},
        {"same width", [](GuiImage& i) { i.SetWidth(100); }, false},
        {"same colour", [](GuiImage& i) { i.SetColor({1, 1, 1, 1}); }, false},
        {"visibility", [](GuiImage& i) { i.SetVisible(true); }, false},
        {"select another frame", [](GuiImage& i) { i.SelectFrame(1); }, true},
        {"width", [](GuiImage& i) { i.SetWidth(90); }, true},
        {"height", [](GuiImage& i) { i.SetHeight(30); }, true},
        {"position", [](GuiImage& i) { i.SetPosition({1, 1}); }, true},
        {"colour", [](GuiImage& i) { i.SetColor({1, 0, 1, 1}); }, true},
        {"opacity", [](GuiImage& i) { i.SetOpacity(0.5f); }, true},
        {"depth", [](GuiImage& i) { i.SetDepth(2); }, true},
    };
    // Each draw must clear the dirty state whether or not the change dirtied it.
    for (const Change& c : changes) {
        c.apply(*image);
        EXPECT_EQ(image->IsDirty(), c.dirties) << c.what;
        image->Draw({0, 0, 300, 240});
        EXPECT_FALSE(image->IsDirty()) << c.what;
    }
    // The centre record carries the last depth, the alpha from opacity 0.5 on a colour of alpha 1,
    // and g = 0 from the magenta colour.
    EXPECT_EQ(image->GetRecord(GuiImage::kCentre)->depth, 2.0f);
    EXPECT_EQ(image->GetRecord(GuiImage::kCentre)->color.a, 0.5f);
    EXPECT_EQ(image->GetRecord(GuiImage::kCentre)->color.g, 0.0f);

    // Hidden: nothing queued, the dirty state kept.
    screen.Queue().ClearScreenObjects();
    // A hidden image queues nothing and stays dirty, so the next visible draw refills.
    image->SetVisible(false);
    image->SetDepth(3);
    image->Draw(clip);
    EXPECT_EQ(screen.Queue().GetScreenObjectCount(), 0);
    EXPECT_TRUE(image->IsDirty());
}

TEST_F(SkinTest, TemplateConstructorKeepsTheLook) {
    auto image = Quads(64, 32);
    image->SelectFrame(1);
    image->SetColor({0.5f, 0.5f, 1, 1});
    image->SetOpacity(0.25f);
    image->SetDepth(4);
    image->SetPosition({10, 10});
    // The copy takes the size, frame, colour, opacity and depth, but not the position (it reads
    // 0). It starts dirty, so its first draw fills its records.
    auto other = image->CreateWithSkin(GUI::GetSkinPath("Quads").View());
    EXPECT_EQ(other->GetWidth(), 64);
    EXPECT_EQ(other->GetHeight(), 32);
    EXPECT_EQ(other->GetSelectedFrame(), 1u);
    EXPECT_EQ(other->GetColor().r, 0.5f);
    EXPECT_EQ(other->GetOpacity(), 0.25f);
    EXPECT_EQ(other->GetDepth(), 4);
    EXPECT_EQ(other->GetPosition().x, 0);
    EXPECT_TRUE(other->IsDirty());
    // The button skin has 5 frames, the radio skin 10: frame 7 is kept only
    // where it exists.
    auto radio = SmartPointer<GuiImage>(ENGINE_NEW GuiImage(GUI::GetSkinPath("DefaultRadioButtonSkin").View(), {13, 13}));
    // The button skin has 5 frames, so a copy with it falls back to frame 0, while the radio skin
    // keeps frame 7.
    radio->SelectFrame(7);
    EXPECT_EQ(radio->CreateWithSkin(GUI::GetSkinPath("DefaultButtonSkin").View())->GetSelectedFrame(), 0u);
    EXPECT_EQ(radio->CreateWithSkin(GUI::GetSkinPath("DefaultRadioButtonSkin").View())->GetSelectedFrame(), 7u);
}

TEST_F(SkinTest, SaveLoadKeepsTheImageAndStoresARelativeName) {
    auto image = Quads(64, 32);
    image->SelectFrame(1);
    image->SetPosition({10, 12});
    image->SetColor({0.5f, 0.25f, 1, 1});
    image->Draw({0, 0, 200, 200});
    Core::MemoryFile file;
    // The saved bytes must not contain the absolute tree root; the name is stored relative, with
    // backslashes.
    file.WriteObject(image.Get());
    const std::string bytes(reinterpret_cast<const char*>(file.GetData()), file.GetSize());
    EXPECT_EQ(bytes.find(tree.Root()), std::string::npos);
    EXPECT_NE(bytes.find("Skins\\Quads\\Quads"), std::string::npos);

    Core::MemoryFile in(file.GetData(), file.GetSize());
    // The loaded image resolves the name back to the full skin path, shares the same texture
    // object, rebuilds identical pieces and starts dirty: its first draw is its one refill.
    SmartPointer<GuiImage> back(Core::ReadObjectAs<GuiImage>(in));
    ASSERT_FALSE(in.HasFailed());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetName(), GUI::GetSkinPath("Quads"));
    EXPECT_EQ(back->GetFrameCount(), 2u);
    EXPECT_EQ(back->GetSelectedFrame(), 1u);
    EXPECT_EQ(back->GetPosition().y, 12);
    EXPECT_EQ(back->GetColor().g, 0.25f);
    EXPECT_TRUE(back->IsDirty());
    EXPECT_EQ(back->GetTexture().Get(), image->GetTexture().Get());
    for (int i = 0; i < GuiImage::kPieceCount; ++i) {
        EXPECT_TRUE(static_cast<const NRectangle&>(back->GetPiece(i)) == image->GetPiece(i));
        EXPECT_EQ(back->GetPiece(i).texCoords[2].y, image->GetPiece(i).texCoords[2].y);
    }
    back->Draw({0, 0, 200, 200});
    EXPECT_EQ(back->GetRefillCount(), 1u);
}

// Names in a save: an absolute path of an older install is re-based on the
// current resource folder; anything that would leave it loads no skin.
TEST_F(SkinTest, LoadResolvesStoredNamesUnderTheResourceFolder) {
    auto image = Quads(64, 32);
    Core::MemoryFile original;
    image->Save(original);
    const std::vector<unsigned char> saved(original.GetData(), original.GetData() + original.GetSize());
    // The save starts with a 4-byte little-endian name length followed by the name. The loop below
    // swaps in another name and copies the rest unchanged.
    const std::uint32_t oldLength = saved[0] | (saved[1] << 8) | (saved[2] << 16) | (saved[3] << 24);
    struct Case {
        std::string stored;
        bool loads;
    };
    // Absolute names written with either separator load. Names that climb out with "..", point
    // elsewhere, or are empty give an empty name, no frames and no queued records, and the stream
    // itself does not fail.
    const Case cases[] = {
        {"C:\\Games\\Old\\Resources\\Skins\\Quads\\Quads", true},
        {"/opt/old/resources/Skins/Quads/Quads", true},
        {"Skins\\..\\..\\..\\etc\\passwd", false},
        {"/etc/passwd", false},
        {"", false},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> bytes;
        const auto length = static_cast<std::uint32_t>(c.stored.size());
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<unsigned char>(length >> (8 * i)));
        bytes.insert(bytes.end(), c.stored.begin(), c.stored.end());
        bytes.insert(bytes.end(), saved.begin() + 4 + oldLength, saved.end());
        Core::MemoryFile file(std::move(bytes));
        SmartPointer<GuiImage> back(ENGINE_NEW GuiImage());
        back->Load(file);
        ASSERT_FALSE(file.HasFailed()) << c.stored;
        if (c.loads) {
            EXPECT_EQ(back->GetName(), GUI::GetSkinPath("Quads")) << c.stored;
            EXPECT_EQ(back->GetFrameCount(), 2u);
        } else {
            EXPECT_TRUE(back->GetName().empty()) << c.stored;
            EXPECT_EQ(back->GetFrameCount(), 0u);
            back->Draw({0, 0, 200, 200});
            EXPECT_EQ(screen.Queue().GetScreenObjectCount(), 0) << c.stored;
        }
    }
    // A frame count beyond the record fails the load before allocating.
    std::vector<unsigned char> bytes = saved;
    // The frame count sits just before the two 32-byte frames and the last 16 bytes of the record.
    // Setting it to 0xFFFFFFFF must make the stream fail.
    const std::size_t countAt = bytes.size() - 16 - 2 * 32 - 4;
    for (int i = 0; i < 4; ++i) bytes[countAt + i] = 0xFF;
    Core::MemoryFile file(std::move(bytes));
    SmartPointer<GuiImage> back(ENGINE_NEW GuiImage());
    back->Load(file);
    EXPECT_TRUE(file.HasFailed());
}

// The frames of one file are parsed once and shared by every image of it;
// a file written anew gives later images its new frames, while the images
// made before keep theirs.
TEST_F(SkinTest, ImagesOfOneFileShareItsFrames) {
    const std::string folder = tree.Resources() + "/Skins/Shared";
    std::filesystem::create_directories(folder);
    const std::vector<float> one = {0, 0, 30, 20, 8, 22, 6, 14};
    std::vector<float> two = one;
    two.insert(two.end(), one.begin(), one.end());
    TestSupport::WriteBytes(folder + "/Shared.gui", FrameFile(1, one));
    std::vector<SmartPointer<GuiImage>> images;
    for (int i = 0; i < 100; ++i)
        images.emplace_back(ENGINE_NEW GuiImage(GUI::GetSkinPath("Shared").View(), {100, 40}));
    for (const auto& image : images) {
        // Every image of the file points at one frame list, so the file was parsed once.
        EXPECT_EQ(&image->Frames(), &images[0]->Frames());
        EXPECT_EQ(image->GetFrameCount(), 1u);
    }
    // A copy with another skin, and one through a save, stand on their own.
    SmartPointer<GuiImage> copy = images[0]->CreateWithSkin(GUI::GetSkinPath("Quads").View());
    EXPECT_EQ(copy->GetFrameCount(), 2u);
    Core::MemoryFile file;
    file.WriteObject(images[1].Get());
    Core::MemoryFile in(file.GetData(), file.GetSize());
    SmartPointer<GuiImage> loaded(Core::ReadObjectAs<GuiImage>(in));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetFrameCount(), 1u);
    EXPECT_EQ(images[1]->GetFrameCount(), 1u);

    TestSupport::WriteBytes(folder + "/Shared.gui", FrameFile(2, two));
    // Pushes the modification time 2 seconds ahead so the rewritten file differs from the one
    // parsed earlier, even where the timestamps are coarse.
    const auto later = std::filesystem::last_write_time(folder + "/Shared.gui") + std::chrono::seconds(2);
    std::filesystem::last_write_time(folder + "/Shared.gui", later);
    SmartPointer<GuiImage> fresh(ENGINE_NEW GuiImage(GUI::GetSkinPath("Shared").View(), {100, 40}));
    // A new image gets the two new frames, while the images made before still report one.
    EXPECT_EQ(fresh->GetFrameCount(), 2u);
    EXPECT_EQ(images[0]->GetFrameCount(), 1u);
}

}  // namespace
