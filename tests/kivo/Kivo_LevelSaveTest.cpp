// Saving the level model (level, layers, viewports, objects) through
// Core::MemoryFile, and the static-collision file of a layer.

#include "KivoTestSupport.h"

#include "Collision_Engine.h"
#include "Collision_Shapes.h"
#include "Core_MemoryFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

using namespace KivoTest;

using Bytes = std::vector<unsigned char>;

// Serialises the level through MemoryFile's operator<< and returns the raw buffer, so the
// reference stream and the re-save of a loaded level can be compared byte for byte.
Bytes SaveLevel(Kivo::Level* level) {
    Core::MemoryFile out;
    out << level;
    return out.GetBuffer().bytes;
}

// Two layers (one object live, the others still queued), B and C mounted on
// A, a viewport looking through a camera of layer 0.
SmartPointer<Kivo::Level> BuildLevel() {
    // The level carries a name, clear colour and back-buffer flag so that each of these has to
    // survive the round trip.
    SmartPointer<Kivo::Level> level(ENGINE_NEW Kivo::Level());
    level->SetName("saved");
    level->SetClearColor({0.25f, 0.5f, 0.75f, 1.0f});
    level->SetClearBackBuffer(true);
    // Layers are added in loop order, so the z 0 layer named "front" gets index 0 and the z -10
    // layer named "back" gets index 1.
    for (float z : {0.0f, -10.0f}) {
        SmartPointer<Kivo::Layer> layer(ENGINE_NEW Kivo::Layer(z));
        layer->SetName(z == 0.0f ? "front" : "back");
        layer->SetScale(2.0f, 0.5f);
        layer->SetCollisionDataColor({1.0f, 0.0f, 0.0f, 1.0f});
        layer->SetVisibleLayerPartition(true);
        layer->SetCollisionProperties({-100.0f, -50.0f}, 800, 600, 100);
        level->AddLayer(layer);
    }
    Kivo::Layer* front = level->GetLayer(0u);
    SmartPointer<Kivo::GameObject> a(ENGINE_NEW Kivo::GameObject());
    SmartPointer<Kivo::GameObject> b(ENGINE_NEW Kivo::GameObject());
    SmartPointer<Kivo::GameObject> c(ENGINE_NEW Kivo::GameObject());
    SmartPointer<Kivo::Camera> camera(ENGINE_NEW Kivo::Camera());
    a->SetName("A");
    b->SetName("B");
    c->SetName("C");
    camera->SetName("camera");
    a->SetPosition(5.0f, 5.0f);
    // B and C are mounted on A before any of them joins a layer; C later goes to the other layer,
    // so the stream must keep a mount link that crosses layers.
    a->Mount(b.Get());
    a->Mount(c.Get());
    front->AddGameObject(a.Get());
    front->AddGameObject(camera.Get());
    // After this update only A and the camera are live; B, and C in layer 1, are added afterwards
    // and are saved while still queued.
    front->Update(0.0f);  // A and the camera become live
    front->AddGameObject(b.Get());
    level->GetLayer(1u)->AddGameObject(c.Get());
    SmartPointer<Kivo::Viewport> viewport(ENGINE_NEW Kivo::Viewport(10, 20, 300, 200));
    viewport->SetName("main");
    viewport->SetCamera(camera.Get());
    viewport->SetClearColor({0.0f, 1.0f, 0.0f, 1.0f});
    // The test expects this absolute path not to survive as written: after loading, only the file
    // name is kept, placed under the game directory's background folder for the current level.
    viewport->SetBackground("C:\\Elsewhere\\sky.png");
    level->AddViewport(viewport);
    return level;
}

TEST(LevelSaveTest, RoundTripAndCorruptStreams) {
    GameFolder folder;
    SmartPointer<TestFactory> factory(ENGINE_NEW TestFactory());
    TestGame game(factory);
    game.Update();
    // The current level's name is part of the expected background path checked below.
    const std::string current = game.GetCurrentLevel()->GetName().ToStdString();

    SmartPointer<Kivo::Level> level = BuildLevel();
    const Bytes saved = SaveLevel(level.Get());
    SmartPointer<Kivo::Level> loaded;
    {
        Core::MemoryFile in(saved);
        in >> loaded;
        ASSERT_FALSE(in.HasFailed());
        ASSERT_TRUE(loaded);
        EXPECT_EQ(in.GetRemaining(), 0u);
    }
    // Saving the loaded level again must give exactly the same bytes, so nothing is lost or
    // reordered on the way through.
    EXPECT_EQ(SaveLevel(loaded.Get()), saved);

    // The model came back whole and shared.
    EXPECT_EQ(loaded->GetName(), "saved");
    EXPECT_TRUE(loaded->GetClearBackBuffer());
    ASSERT_EQ(loaded->GetLayersCount(), 2u);
    Kivo::Layer* front = loaded->GetLayer(0u);
    Kivo::Layer* back = loaded->GetLayer(1u);
    EXPECT_EQ(front->GetName(), "front");
    EXPECT_EQ(back->GetIndex(), 1);
    EXPECT_EQ(back->GetZOrder(), -10.0f);
    EXPECT_EQ(front->GetGridWidth(), 800);
    EXPECT_TRUE(front->GetVisibleLayerPartition());
    // Two objects are counted here, A and the camera, while B, queued when saved, is still found
    // by name below.
    EXPECT_EQ(front->GetGameObjectsCount(), 2u);
    const Kivo::Layer::ObjectList* as = front->FindByName("A");
    const Kivo::Layer::ObjectList* bs = front->FindByName("B");
    const Kivo::Layer::ObjectList* cs = back->FindByName("C");
    ASSERT_TRUE(as && bs && cs);
    Kivo::GameObject* a = (*as)[0].Get();
    EXPECT_EQ(a->GetLayer(), front);
    EXPECT_EQ((*cs)[0]->GetLayer(), back);
    // The mount order is kept (B first, then C), and C in the back layer still points back to A as
    // its support.
    ASSERT_EQ(a->GetMountsCount(), 2u);
    EXPECT_EQ(a->GetMount(0), (*bs)[0].Get());
    EXPECT_EQ(a->GetMount(1), (*cs)[0].Get());
    EXPECT_EQ((*cs)[0]->GetMountSupport(), a);
    EXPECT_EQ(a->GetSceneNode()->GetParent(), front->GetSceneNode().Get());
    // The mounts still carry after the load.
    a->SetPosition(6.0f, 5.0f);
    EXPECT_EQ((*cs)[0]->GetPositionX(), 1.0f);
    ASSERT_EQ(loaded->GetViewportsCount(), 1u);
    Kivo::Viewport* viewport = loaded->GetViewport(0u);
    const Kivo::Layer::ObjectList* cameras = front->FindByName("camera");
    ASSERT_TRUE(cameras);
    EXPECT_EQ(viewport->GetCamera(), (*cameras)[0].Get());
    EXPECT_EQ(viewport->GetX(), 10);
    EXPECT_EQ(viewport->GetHeight(), 200);
    EXPECT_EQ(viewport->GetBackground(),
              Kivo::Game::GetDirectory() + "\\Resources\\Viewports Backgrounds\\" + current + "\\sky.png");

    // Every cut of the stream fails cleanly and a level loaded from it keeps
    // what it had; every byte spoiled in turn never crashes (the sanitizer
    // build checks what is touched) and a record that fails is discarded.
    for (std::size_t cut = 0; cut < saved.size(); ++cut) {
        // Each cut length from 0 up to one byte short of the full stream is tried; none of them
        // may give a level.
        SCOPED_TRACE(cut);
        SmartPointer<Kivo::Level> target(ENGINE_NEW Kivo::Level());
        target->SetName("kept");
        // The file sees only the first cut bytes, so every read that would pass the end must fail.
        Core::MemoryFile in(saved.data(), static_cast<std::uint32_t>(cut));
        SmartPointer<Kivo::Level> read;
        in >> read;
        EXPECT_TRUE(in.HasFailed());
        EXPECT_FALSE(read);
        if (cut > 0) {
            // The record alone, after the reference header of 1 + 4 + 11 + 4 bytes.
            Core::MemoryFile record(saved.data() + 20, static_cast<std::uint32_t>(cut > 20 ? cut - 20 : 0));
            // Loading into an existing level must fail without partial effect: the name stays
            // "kept" and no layer is added.
            target->Load(record);
            EXPECT_TRUE(record.HasFailed());
            EXPECT_EQ(target->GetName(), "kept");
            EXPECT_EQ(target->GetLayersCount(), 0u);
        }
    }
    // Spoiled on purpose: each fails the stream and yields no level.
    const auto nanColour = [&] {
        // The first float equal to 0.25 is the clear colour's red.
        Bytes bytes = saved;
        const float red = 0.25f;
        const std::uint32_t nan = 0x7FC00000u;
        for (std::size_t i = 0; i + 4 <= bytes.size(); ++i)
            if (std::memcmp(bytes.data() + i, &red, 4) == 0) {
                std::memcpy(bytes.data() + i, &nan, 4);
                break;
            }
        return bytes;
    };
    // Returns a copy of the reference stream with a single byte replaced, leaving the original
    // intact for later rows.
    const auto spoil = [&](std::size_t offset, unsigned char value) {
        Bytes bytes = saved;
        bytes[offset] = value;
        return bytes;
    };
    const struct {
        const char* what;
        Bytes bytes;
    } spoiled[] = {
        {"presence byte 2", spoil(0, 2)},
        {"an unknown class", spoil(5, 'X')},
        {"a layer count beyond the stream", spoil(23, 0xFF)},
        {"a NaN clear colour", nanColour()},
    };
    // Each spoiled stream must both fail the file and leave the pointer empty, so no half-built
    // level escapes.
    for (const auto& row : spoiled) {
        SCOPED_TRACE(row.what);
        Core::MemoryFile in(row.bytes);
        SmartPointer<Kivo::Level> read;
        in >> read;
        EXPECT_TRUE(in.HasFailed());
        EXPECT_FALSE(read);
    }
    // Anything but a jukebox in the jukebox slot (here a scene group under
    // a class name of the same length) is refused.
    {
        SmartPointer<Kivo::Level> holder(ENGINE_NEW Kivo::Level());
        holder->SetJukeBox(SmartPointer<Kivo::JukeBox>(ENGINE_NEW Kivo::JukeBox()));
        Bytes bytes = SaveLevel(holder.Get());
        // Both class names are 13 characters long, so the swap keeps every length and offset in
        // the stream valid and only the class check can refuse it.
        const std::string from = "Kivo::JukeBox", to = "Engine::Group";
        const auto at = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
        ASSERT_NE(at, bytes.end());
        std::copy(to.begin(), to.end(), at);
        Core::MemoryFile in(bytes);
        SmartPointer<Kivo::Level> read;
        in >> read;
        EXPECT_TRUE(in.HasFailed());
        EXPECT_FALSE(read);
    }
    // Each byte in turn is set to four edge values; nothing is asserted except that reading does
    // not crash, and any level that does come back is cleared to detach its objects.
    for (std::size_t i = 0; i < saved.size(); ++i) {
        for (unsigned char value : {0x00, 0x01, 0x7F, 0xFF}) {
            Bytes bytes = saved;
            bytes[i] = value;
            Core::MemoryFile in(bytes);
            SmartPointer<Kivo::Level> read;
            in >> read;
            if (read) read->Clear();
        }
    }
    // Clearing both levels detaches their objects before the game and the folder go out of scope.
    loaded->Clear();
    level->Clear();
}

// The collision file of level 1, layer 0, read into the layer's collision
// layer and read back from it.
struct Segment {
    float x1, y1, x2, y2;
    int z, id;
};
struct Circle {
    float x, y, r;
    int z, id;
};

// Each row writes the file, reads it into layer 0 and checks what the collision layer holds,
// including the shapes kept before the first fault.
TEST(LayerCollisionFileTest, ReadsWhatIsCompleteAndStopsAtTheFirstFault) {
    GameFolder folder;
    SmartPointer<TestFactory> factory(ENGINE_NEW TestFactory());
    TestGame game(factory);
    game.Update();
    Kivo::Layer* layer = game.GetCurrentLevel()->GetLayer(0u);
    Collision2D::CollisionEngine* engine = game.GetCollisionEngine();
    // The file is written through std::filesystem under the folder root, while the reader is given
    // a backslash path built from the game directory; the test expects both to name the same file.
    const std::filesystem::path dir = folder.folder.Root() / "Resources" / "Layers Collisions";
    std::filesystem::create_directories(dir);
    const Core::String path = Kivo::Game::GetDirectory() + "\\Resources\\Layers Collisions\\level1_layer0.txt";

    // 3000 vertical unit segments with z 0 and user id i; the row below expects one of them to be
    // refused for lack of room.
    std::string full = "Segments 3000\n";
    for (int i = 0; i < 3000; ++i) full += std::to_string(i) + ",0," + std::to_string(i) + ",1,0," + std::to_string(i) + "\n";
    full += "Circles 0\n";

    const struct {
        const char* what;
        std::string text;  // empty: no file
        bool ok;
        std::vector<Segment> segments;
        std::vector<Circle> circles;
        // Nonzero only for the overflowing file, whose 2999 kept segments are not listed one by
        // one.
        std::size_t segmentCount;  // when the list above is not spelled out
    } rows[] = {
        {"the authored form", "Segments 2\n-500,0,500,0,0,1\n500,0,500,400,0,2\nCircles 1\n0, 250, 50, 0, 7\n", true,
         {{-500, 0, 500, 0, 0, 1}, {500, 0, 500, 400, 0, 2}}, {{0, 250, 50, 0, 7}}, 0},
        {"blanks and line breaks around separators", "S 1\n 1 ,\n2 ; 3\t,4 ,\n 5 , 6\nC 1 7 :8: 9 :1: -3", true,
         {{1, 2, 3, 4, 5, 6}}, {{7, 8, 9, 1, -3}}, 0},
        {"CRLF line ends", "Segments 1\r\n1,2,3,4,0,5\r\nCircles 1\r\n1,1,2,0,6\r\n", true,
         {{1, 2, 3, 4, 0, 5}}, {{1, 1, 2, 0, 6}}, 0},
        {"zero and negative counts", "Segments 0\nCircles -4\n0,0,1,0,1\n", true, {}, {}, 0},
        {"z truncated, -1 is 255, signed ids", "S 2\n0,0,1,1,2.9,-7\n0,0,1,1,-1,2147483647\nC 1\n0,0,1,-1.5,-2147483648\n",
         true, {{0, 0, 1, 1, 2, -7}, {0, 0, 1, 1, 255, 2147483647}}, {{0, 0, 1, 255, -2147483647 - 1}}, 0},
        {"no file", "", false, {}, {}, 0},
        {"a short file stops at the last complete record", "Segments 3\n1,1,2,2,0,1\n3,3,4,4,0,2\n5,5,6", false,
         {{1, 1, 2, 2, 0, 1}, {3, 3, 4, 4, 0, 2}}, {}, 0},
        {"a word for a number", "Segments 2\n1,1,2,2,0,1\n3,x,4,4,0,2\nCircles 1\n0,0,1,0,1\n", false,
         {{1, 1, 2, 2, 0, 1}}, {}, 0},
        {"no circle heading", "Segments 1\n1,1,2,2,0,1\n", false, {{1, 1, 2, 2, 0, 1}}, {}, 0},
        {"a negative radius", "Segments 0\nCircles 2\n0,0,1,0,1\n0,0,-1,0,2\n", false, {}, {{0, 0, 1, 0, 1}}, 0},
        {"a zero radius", "Segments 0\nCircles 2\n0,0,1,0,1\n4,4,0,0,2\n", false, {}, {{0, 0, 1, 0, 1}}, 0},
        {"a segment of no length", "Segments 2\n1,1,2,2,0,1\n3,3,3,3,0,2\nCircles 0\n", false,
         {{1, 1, 2, 2, 0, 1}}, {}, 0},
        {"a number out of range", "Segments 1\n1e999,0,1,1,0,1\nCircles 0\n", false, {}, {}, 0},
        {"more segments than the band holds", full, false, {}, {}, 2999},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Static objects from the previous row are removed first, so counts do not build up from
        // row to row.
        engine->RemoveStaticObjects(layer->GetLayerCollision());
        std::filesystem::remove(dir / "level1_layer0.txt");
        // An empty text writes no file, which is how the "no file" row is made.
        if (!row.text.empty()) std::ofstream(dir / "level1_layer0.txt", std::ios::binary) << row.text;
        EXPECT_EQ(layer->ReadInformation_StaticCollision(path), row.ok);
        const Collision2D::CollisionLayer* collision = engine->GetLayer(layer->GetLayerCollision());
        ASSERT_NE(collision, nullptr);
        const std::size_t segments = row.segmentCount ? row.segmentCount : row.segments.size();
        // The expected counts are one above the shapes read, and shapes are fetched from index 1,
        // so index 0 is not one of the file's shapes.
        ASSERT_EQ(collision->GetLineSegmentsNumber(), static_cast<std::int32_t>(segments) + 1);
        ASSERT_EQ(collision->GetCirclesNumber(), static_cast<std::int32_t>(row.circles.size()) + 1);
        for (std::size_t i = 0; i < row.segments.size(); ++i) {
            const auto* shape = collision->GetStaticLineSegment(static_cast<std::int32_t>(i) + 1);
            ASSERT_NE(shape, nullptr);
            const auto& want = row.segments[i];
            EXPECT_EQ(shape->GetLineSegment()->GetPointA().x, want.x1);
            EXPECT_EQ(shape->GetLineSegment()->GetPointA().y, want.y1);
            EXPECT_EQ(shape->GetLineSegment()->GetPointB().x, want.x2);
            EXPECT_EQ(shape->GetLineSegment()->GetPointB().y, want.y2);
            EXPECT_EQ(shape->GetZ_Collision(), want.z);
            EXPECT_EQ(shape->GetUserId(), want.id);
        }
        for (std::size_t i = 0; i < row.circles.size(); ++i) {
            const auto* shape = collision->GetStaticCircle(static_cast<std::int32_t>(i) + 1);
            ASSERT_NE(shape, nullptr);
            const auto& want = row.circles[i];
            EXPECT_EQ(shape->GetCircle()->GetCenter().x, want.x);
            EXPECT_EQ(shape->GetCircle()->GetCenter().y, want.y);
            EXPECT_EQ(shape->GetCircle()->GetRadius(), want.r);
            EXPECT_EQ(shape->GetZ_Collision(), want.z);
            EXPECT_EQ(shape->GetUserId(), want.id);
        }
        // For the overflowing file only the last kept segment is checked: index 2999 holds the
        // line with id 2998, the 2999th of the file.
        if (row.segmentCount) {
            const auto* last = collision->GetStaticLineSegment(2999);
            ASSERT_NE(last, nullptr);
            EXPECT_EQ(last->GetUserId(), 2998);
        }
    }
}

}  // namespace
