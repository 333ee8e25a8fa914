// Sprites, sprite animations, circles and lines, and the layer's visuals of
// its static collision shapes, in a running Game (strips need a GL context
// for their texture's size).

#include "KivoPhysicsTestSupport.h"

#include "Collision_Layer.h"
#include "Core_MemoryFile.h"
#include "Kivo_Circle.h"
#include "Kivo_SpriteAnimation.h"
#include "Math_Circle2D.h"
#include "Math_LineSegment2D.h"
#include "TestImages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>

namespace {

using namespace KivoTest;

// One sixtieth of a second, the time step given to every Update and game.Step call in this file.
constexpr float kStep = 1.0f / 60.0f;

// Writes a PNG of `width` x `height` under the resources' animation folder
// and returns its engine path. `rgba` holds the rows top first; empty gives
// a grey picture.
Core::String WriteStrip(const GameFolder& folder, const char* name, int width, int height,
                        std::vector<std::uint8_t> rgba = {}) {
    // The PNG is written through std::filesystem under the game folder's root, but the returned
    // path joins Game::GetDirectory with backslash separators; the strips below load their image
    // through that returned path.
    const std::filesystem::path dir = folder.folder.Root() / "Resources" / "Animations";
    std::filesystem::create_directories(dir);
    // An empty `rgba` becomes width * height * 4 bytes of 128, so alpha is 128 too; for the 256 x
    // 128 strip that is 131072 bytes.
    if (rgba.empty()) rgba.assign(static_cast<std::size_t>(width * height * 4), 128);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
    // returning void.
    EXPECT_TRUE(TestSupport::WriteImage((dir / name).string(), width, height, rgba));
    return Kivo::Game::GetDirectory() + "\\Resources\\Animations\\" + name;
}

// Saves `object` as an object reference and reads it back as a new object
// of class T (null when the read fails).
template <typename T>
SmartPointer<T> RoundTrip(Kivo::GameObject* object) {
    // `out << object` writes an object reference, not a bare Save record, so reading it back
    // builds a new object of the saved class.
    Core::MemoryFile out;
    out << object;
    Core::MemoryFile in(out.GetBuffer().bytes);
    SmartPointer<T> loaded;
    in >> loaded;
    // A failed read is reported here, but `loaded` is still returned and may be null, which is why
    // callers ASSERT_NE it before use.
    EXPECT_FALSE(in.HasFailed());
    return loaded;
}

// Lists each frame's (column, row) in frame order, so a whole frame list compares with one
// EXPECT_EQ.
std::vector<std::pair<int, int>> Cells(const Kivo::SpriteAnimation& animation) {
    std::vector<std::pair<int, int>> cells;
    for (const auto& frame : animation.GetFrames()) cells.emplace_back(frame.column, frame.row);
    return cells;
}

TEST(SpriteTest, StripsAnimationsAndRecords) {
    RunningGame running;
    ContactGame& game = running.game;
    const GameFolder& folder = running.folder;

    // Strips cut into a grid; frames in row order from the bottom-left.
    const Core::String wide = WriteStrip(folder, "wide.png", 256, 128);
    // One row per strip: the requested columns, rows and durations, then the expected frame size
    // and cells.
    const struct {
        const char* what;
        int columns, rows;
        std::vector<float> durations;
        int width, height;
        std::vector<std::pair<int, int>> cells;
    } strips[] = {
        {"4 x 2 with 6 durations", 4, 2, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}, 64, 64,
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}, {1, 1}}},
        {"no columns counts as one", 0, 2, {1, 1, 1}, 256, 64, {{0, 0}, {0, 1}, {0, 2}}},
        {"no rows counts as one", 2, 0, {1, 1}, 128, 128, {{0, 0}, {1, 0}}},
        {"negative counts", -3, -1, {1}, 256, 128, {{0, 0}}},
        {"no durations", 4, 2, {}, 64, 64, {}},
    };
    // The frame count follows the number of durations, not columns * rows. The "no columns" row
    // yields a 1 x 2 grid of 256 x 64 frames, yet three frames, the third at row 2. The 4 x 2 row
    // with six durations fills row 0, then the first two cells of row 1. Negative counts act like
    // one, giving a single 256 x 128 frame. No durations gives no frames at all.
    for (const auto& row : strips) {
        SCOPED_TRACE(row.what);
        SmartPointer<Kivo::SpriteAnimation> strip(ENGINE_NEW Kivo::SpriteAnimation(wide, row.columns, row.rows, row.durations));
        EXPECT_EQ(strip->GetFrameWidth(), row.width);
        EXPECT_EQ(strip->GetFrameHeight(), row.height);
        EXPECT_EQ(Cells(*strip), row.cells);
        // The engine-side animation is checked to match the wrapper's frame count and frame width.
        const auto& engine = strip->GetEngineAnimation();
        ASSERT_NE(engine, nullptr);
        EXPECT_EQ(engine->GetFramesCount(), static_cast<int>(row.cells.size()));
        EXPECT_EQ(engine->GetFrameWidth(), row.width);
    }
    SmartPointer<Kivo::SpriteAnimation> walk(ENGINE_NEW Kivo::SpriteAnimation(wide, 4, 2, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}));
    // Index 2 is the third duration, 0.3. Index 6 is past the six frames and yields 0.
    EXPECT_FLOAT_EQ(walk->GetFrameDelay(2), 0.3f);
    EXPECT_EQ(walk->GetFrameDelay(6), 0.0f);
    // The loop ends at the last of the six frames, index 5.
    EXPECT_EQ(walk->GetLoopEndingFrame(), 5);
    walk->SetName("walk");
    // The name set on the wrapper is what the engine animation reports.
    EXPECT_EQ(walk->GetEngineAnimation()->GetName(), "walk");
    // The animation reports the class name "Object", unlike Kivo::Circle below, which reports its
    // own.
    EXPECT_STREQ(walk->GetClassName(), "Object");
    // `idle` has three one-second frames and is only used as the first entry of the animation
    // list.
    SmartPointer<Kivo::SpriteAnimation> idle(ENGINE_NEW Kivo::SpriteAnimation(wide, 4, 2, {1, 1, 1}));
    idle->SetName("idle");

    // Update hands the showing frame and flips to the collision object.
    Kivo::Layer& layer = *game.GetCurrentLevel()->GetLayer(0u);
    // The list order fixes the indexes: idle is 0 and walk is 1, so SetCurrentAnimationIndex(1)
    // selects "walk".
    const Kivo::Sprite::AnimationList animations{idle, walk};
    // The game starts with one collision asset at index 0, so these two squares take indexes 1 and
    // 2, and the count asserted below is three.
    Collision2D::CollisionActor* square = AddSquareActor(game);  // asset 1
    AddSquareActor(game);                                          // asset 2
    const auto& assets = game.GetCollisionAssets();
    ASSERT_EQ(assets.size(), 3u);
    {
        // The sprite lives in this block, so it and its collision are gone before the record cases
        // below run.
        Kivo::Sprite sprite(animations);
        Collision2D::DynamicObject* dynamic = MakeDynamic(square);
        // AddCollision returns a nonzero id on success. The dynamic object is owned by the sprite
        // from then on.
        ASSERT_NE(sprite.AddCollision(dynamic, layer.GetLayerCollision()), 0u);
        EXPECT_EQ(dynamic->GetOwner(), &sprite);
        EXPECT_EQ(sprite.GetCollisionObject(), dynamic);
        // A dynamic object was added, so no tile-map collision object is set.
        EXPECT_EQ(sprite.GetTileMapCollisionObject(), nullptr);
        sprite.SetCurrentAnimationIndex(1);
        sprite.SetCurrentFrameIndex(3);
        sprite.SetFlipHorizontal(true);
        // Animation index, frame index and flips are set on the sprite and reach the dynamic
        // object only through this Update.
        sprite.Update(kStep);
        EXPECT_EQ(dynamic->GetCurrentAnimation(), 1);
        EXPECT_EQ(dynamic->GetCurrentFrameIndex(), 3);
        EXPECT_TRUE(dynamic->GetHorizontalFlip());
        EXPECT_FALSE(dynamic->GetVerticalFlip());
        EXPECT_EQ(sprite.GetCurrentAnimationName(), "walk");
        // A negative speed is read back as 0.
        sprite.SetAnimationSpeed(-2.0f);
        EXPECT_EQ(sprite.GetAnimationSpeed(), 0.0f);
    }

    // Save and Load restore the playback state and rebind the actor of the
    // saved index; an index outside the assets binds none.
    const struct {
        const char* what;
        std::int32_t index;
        // The actor expected on the reused dynamic object after the load. Indexes outside 0..2
        // (-1, 3, 1 << 30) keep assets[1], the actor the object was made with.
        Collision2D::CollisionActor* bound;
    } actors[] = {
        {"none", -1, assets[1]}, {"the first", 0, assets[0]}, {"the last", 2, assets[2]},
        {"the count", 3, assets[1]}, {"far beyond", 1 << 30, assets[1]},
    };
    for (const auto& row : actors) {
        SCOPED_TRACE(row.what);
        // A fresh sprite and dynamic object for each row, so a row's rebinding cannot leak into
        // the next.
        SmartPointer<Kivo::Sprite> saved(ENGINE_NEW Kivo::Sprite(animations));
        Collision2D::DynamicObject* dynamic = MakeDynamic(assets[1]);
        ASSERT_NE(saved->AddCollision(dynamic, layer.GetLayerCollision()), 0u);
        saved->SetFlipHorizontal(true);
        saved->SetLoop(false);
        saved->SetAnimationSpeed(2.5f);
        saved->SetCurrentAnimationIndex(1);
        saved->SetCurrentFrameIndex(4);
        // Play then Pause: the loaded sprite must report paused and not playing.
        saved->Play(true);
        saved->Pause();
        saved->SetHUDObject(true);
        // The index is set after AddCollision, so the saved record carries it while the object
        // still holds assets[1].
        saved->SetCollisionActorIndex(row.index);
        SmartPointer<Kivo::Sprite> loaded = RoundTrip<Kivo::Sprite>(saved.Get());
        ASSERT_NE(loaded, nullptr);
        EXPECT_TRUE(loaded->GetFlipHorizontal());
        EXPECT_FALSE(loaded->GetFlipVertical());
        EXPECT_FALSE(loaded->GetLoop());
        EXPECT_FLOAT_EQ(loaded->GetAnimationSpeed(), 2.5f);
        EXPECT_TRUE(loaded->IsPaused());
        EXPECT_FALSE(loaded->IsPlaying());
        EXPECT_EQ(loaded->GetCurrentAnimationIndex(), 1);
        EXPECT_EQ(loaded->GetCurrentFrameIndex(), 4);
        EXPECT_TRUE(loaded->IsHUDObject());
        EXPECT_EQ(loaded->GetAnimationsCount(), 2);
        // Frame width of animation 1, walk, whose 4 x 2 grid on the 256 x 128 strip gives 64.
        EXPECT_EQ(loaded->GetFrameWidth(1), 64);
        EXPECT_EQ(loaded->GetCollisionActorIndex(), row.index);
        // The load hands the same dynamic object to the loaded sprite as its new owner.
        EXPECT_EQ(dynamic->GetOwner(), loaded.Get());
        EXPECT_EQ(dynamic->GetCollisionActor(), row.bound);
        // The loaded sprite shares the collision id: it goes first, and the
        // source must not remove the slot again once it is reused.
        loaded = nullptr;
        saved->RemoveCollision();
    }

    // A received sync record stops playback and shows the sender's frame.
    {
        Kivo::Sprite sender(animations);
        sender.SetCurrentAnimationIndex(1);
        sender.SetCurrentFrameIndex(2);
        sender.SetFlipVertical(true);
        Kivo::Sprite receiver(animations);
        // The receiver plays first, so the check after receiving shows that the record stopped it.
        receiver.Play(true);
        ASSERT_TRUE(receiver.IsPlaying());
        Core::MemoryFile record;
        sender.NetworkSyncSend(record);
        // The record is read from a copy of its bytes, as a receiving side would get them.
        Core::MemoryFile in(record.GetBuffer().bytes);
        receiver.NetworkSyncReceive(in);
        EXPECT_FALSE(in.HasFailed());
        EXPECT_FALSE(receiver.IsPlaying());
        EXPECT_EQ(receiver.GetCurrentAnimationIndex(), 1);
        EXPECT_EQ(receiver.GetCurrentFrameIndex(), 2);
        EXPECT_TRUE(receiver.GetFlipVertical());
        // A cut record still stops it and changes nothing else.
        receiver.SetCurrentFrameIndex(0);
        receiver.Play(true);
        // The last three bytes are dropped, so reading fails before the record's end.
        Core::MemoryFile cut(record.GetData(), record.GetSize() - 3);
        receiver.NetworkSyncReceive(cut);
        EXPECT_TRUE(cut.HasFailed());
        EXPECT_FALSE(receiver.IsPlaying());
        EXPECT_EQ(receiver.GetCurrentFrameIndex(), 0);
    }

    // Circles and lines: what reaches their nodes, and their records with
    // the visibility they inherit.
    {
        // Radius 3. The node's first point lies at (r, 0), so its x tells the radius.
        SmartPointer<Kivo::Circle> circle(ENGINE_NEW Kivo::Circle(3.0f));
        circle->SetModulationColor(0.2f, 0.4f, 0.6f, 1.0f);
        circle->SetOpacity(0.5f);
        // Colour and opacity reach the node only through Update.
        circle->Update(kStep);
        EXPECT_EQ(circle->GetNode()->GetColor(), Math::Color(0.2f, 0.4f, 0.6f, 1.0f));
        EXPECT_FLOAT_EQ(circle->GetNode()->GetOpacity(), 0.5f);
        EXPECT_NEAR(circle->GetNode()->GetPoints()[0].x, 3.0f, 1e-5f);
        // 72 segments of 5 degrees after the first, from (r, 0) to itself.
        EXPECT_EQ(circle->GetNode()->GetPoints().size(), 2u * 73u);
        // SetRadius rebuilds the points at once, with no Update in between.
        circle->SetRadius(4.0f);
        EXPECT_NEAR(circle->GetNode()->GetPoints()[0].x, 4.0f, 1e-5f);
        // Both visibility values are tried, because the loaded node takes its visibility from the
        // record.
        for (bool visible : {true, false}) {
            circle->SetVisible(visible);
            SmartPointer<Kivo::Circle> loaded = RoundTrip<Kivo::Circle>(circle.Get());
            ASSERT_NE(loaded, nullptr);
            EXPECT_STREQ(loaded->GetClassName(), "Kivo::Circle");
            EXPECT_FLOAT_EQ(loaded->GetRadius(), 4.0f);
            ASSERT_NE(loaded->GetNode(), nullptr);
            EXPECT_EQ(loaded->GetNode()->GetVisible(), visible);
            EXPECT_NEAR(loaded->GetNode()->GetPoints()[0].x, 4.0f, 1e-5f);
        }
        // A line from (1, 2) to (3, 4). Point B is then moved to (5, 6), while point A stays as
        // built.
        SmartPointer<Kivo::Line> line(ENGINE_NEW Kivo::Line({1, 2}, {3, 4}));
        line->SetPointB({5, 6});
        EXPECT_EQ(line->GetPointB(), Math::Point2D(5, 6));
        // The node keeps point B as a 3D vector with z 0, at index 0.
        EXPECT_EQ(line->GetNode()->GetPointB(0), Math::Vector3D(5, 6, 0));
        line->SetModulationColor(1.0f, 0.0f, 0.0f, 1.0f);
        line->Update(kStep);
        EXPECT_EQ(line->GetNode()->GetColor(), Math::Color(1.0f, 0.0f, 0.0f, 1.0f));
        line->SetVisible(false);
        SmartPointer<Kivo::Line> loaded = RoundTrip<Kivo::Line>(line.Get());
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->GetPointA(), Math::Point2D(1, 2));
        EXPECT_EQ(loaded->GetPointB(), Math::Point2D(5, 6));
        EXPECT_FALSE(loaded->GetNode()->GetVisible());
        // A record with a radius that is not finite fails and builds nothing.
        Core::MemoryFile out;
        // Save is called directly, with no object reference. The test takes the record's last four
        // bytes to be the radius as a float and overwrites them with NaN.
        circle->Save(out);
        std::vector<unsigned char> bytes = out.GetBuffer().bytes;
        const float nan = std::nanf("");
        std::memcpy(bytes.data() + bytes.size() - 4, &nan, 4);
        // A default-built circle has no node before Load, and the failed load must leave it that
        // way.
        Kivo::Circle target;
        Core::MemoryFile in(bytes);
        target.Load(in);
        EXPECT_TRUE(in.HasFailed());
        EXPECT_EQ(target.GetNode(), nullptr);
    }
}

// The debug shapes of a sprite's collision object, and the layer's visuals
// of its static shapes.
TEST(SpriteTest, CollisionDataVisuals) {
    RunningGame running;
    ContactGame& game = running.game;
    const GameFolder& folder = running.folder;
    Kivo::Layer& layer = *game.GetCurrentLevel()->GetLayer(0u);

    // A triangle of 3 segments and a circle; then an actor of one segment.
    auto* actor = new Collision2D::CollisionActor();
    auto* animation = new Collision2D::CollisionAnimation();
    auto* frame = new Collision2D::CollisionFrame();
    // Read back from the rectangle line checks below, the box spans -2..2 on both axes around the
    // sprite.
    frame->SetBoundingRectangle(Collision2D::KivRect(2, -2, 2, -2), true);
    // Three segments closing a triangle, ids 1 to 3, plus a unit circle at the origin, id 4.
    frame->AddLineSegment({-2, -2}, {2, -2}, 1, true);
    frame->AddLineSegment({2, -2}, {0, 2}, 2, true);
    frame->AddLineSegment({0, 2}, {-2, -2}, 3, true);
    frame->AddCircle({0, 0}, 1.0f, 4, true);
    animation->AddCollisionFrame(frame);
    actor->AddCollisionAnimation(animation);
    // After the game's starting asset this actor takes index 1, the index given to
    // SetCollisionActorIndex below.
    game.AddCollisionAsset(actor);
    // The box sits at (10, 20), so every shape is drawn shifted by that amount.
    SmartPointer<Kivo::Sprite> sprite = AddBox(layer, actor, "sprite", {10.0f, 20.0f}, false);
    sprite->SetCollisionActorIndex(1);
    sprite->SetCollisionDataColor({0, 1, 0, 1});
    sprite->SetVisibleCollisionData(true);
    sprite->SetVisibleBoundingRectangle(true);
    // The visuals are checked only after three game steps, not straight after the switches are
    // set.
    for (int i = 0; i < 3; ++i) game.Step(kStep);
    ASSERT_EQ(sprite->GetSegmentLines().size(), 3u);
    ASSERT_EQ(sprite->GetCircleMarks().size(), 1u);
    // The first segment (-2, -2)-(2, -2) shifted by (10, 20) gives (8, 18)-(12, 18).
    EXPECT_EQ(sprite->GetSegmentLines()[0]->GetPointA(), Math::Point2D(8, 18));
    EXPECT_EQ(sprite->GetSegmentLines()[0]->GetPointB(), Math::Point2D(12, 18));
    EXPECT_EQ(sprite->GetSegmentLines()[0]->GetModulationColor(), Math::Color(0, 1, 0, 1));
    // The circle's centre (0, 0) shifted by (10, 20) gives (10, 20).
    EXPECT_EQ(sprite->GetCircleMarks()[0]->GetPosition(), Math::Point2D(10, 20));
    EXPECT_FLOAT_EQ(sprite->GetCircleMarks()[0]->GetRadius(), 1.0f);
    EXPECT_EQ(sprite->GetSegmentLines()[0]->GetLayer(), &layer);
    // Debug lines sit 0.1 above the sprite's z order.
    EXPECT_FLOAT_EQ(sprite->GetSegmentLines()[0]->GetZOrder(), sprite->GetZOrder() + 0.1f);
    ASSERT_NE(sprite->GetRectangleLine(0), nullptr);
    EXPECT_EQ(sprite->GetRectangleLine(0)->GetPointA(), Math::Point2D(8, 22));
    EXPECT_EQ(sprite->GetRectangleLine(0)->GetPointB(), Math::Point2D(12, 22));

    // The shapes shrink to one segment: the extra lines stay until the
    // switch goes off, which destroys every one of them.
    std::vector<SmartPointer<Kivo::GameObject>> shown;
    // Strong references keep the dropped visuals alive, so IsDestroyed can be checked after the
    // sprite lets go of them.
    for (const auto& line : sprite->GetSegmentLines()) shown.emplace_back(line.Get());
    shown.emplace_back(sprite->GetCircleMarks()[0].Get());
    SmartPointer<Kivo::Line> rectangleLine(sprite->GetRectangleLine(2));
    // The actor switches to a square; after two steps the segment list holds four lines, and the
    // fourth, new one is added to `shown`.
    sprite->GetCollisionObject()->SetCollisionActor(AddSquareActor(game), 0, 0);
    for (int i = 0; i < 2; ++i) game.Step(kStep);
    EXPECT_EQ(sprite->GetSegmentLines().size(), 4u);  // the square has four
    shown.emplace_back(sprite->GetSegmentLines()[3].Get());
    // Turning both switches off empties the lists at once. Destruction of the dropped objects is
    // checked only after the next step.
    sprite->SetVisibleCollisionData(false);
    sprite->SetVisibleBoundingRectangle(false);
    EXPECT_TRUE(sprite->GetSegmentLines().empty());
    EXPECT_TRUE(sprite->GetCircleMarks().empty());
    EXPECT_EQ(sprite->GetRectangleLine(2), nullptr);
    game.Step(kStep);
    for (const auto& object : shown) EXPECT_TRUE(object->IsDestroyed());
    EXPECT_TRUE(rectangleLine->IsDestroyed());
    // With the switch off nothing comes back.
    game.Step(kStep);
    EXPECT_TRUE(sprite->GetSegmentLines().empty());

    // The layer's visuals: two static circles and three segments.
    ASSERT_TRUE(LoadStaticCollision(folder, layer,
                                    "Segments 3\n0,0,10,0,1,1\n10,0,10,10,1,2\n10,10,0,10,1,3\n"
                                    "Circles 2\n50,50,5,1,4\n-50,20,2.5,1,5\n"));
    // The colour is set before the visuals exist, and each visual takes it when built.
    layer.SetCollisionDataColor({1, 0, 1, 1});
    layer.SetVisibleCollisionData(true);
    ASSERT_EQ(layer.GetCircleVisuals().size(), 2u);
    ASSERT_EQ(layer.GetLineVisuals().size(), 3u);
    const auto* first = dynamic_cast<Kivo::Circle*>(layer.GetCircleVisuals()[0].Get());
    const auto* second = dynamic_cast<Kivo::Circle*>(layer.GetCircleVisuals()[1].Get());
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->GetPosition(), Math::Point2D(50, 50));
    EXPECT_FLOAT_EQ(first->GetRadius(), 5.0f);
    EXPECT_EQ(second->GetPosition(), Math::Point2D(-50, 20));
    const auto* edge = dynamic_cast<Kivo::Line*>(layer.GetLineVisuals()[1].Get());
    ASSERT_NE(edge, nullptr);
    EXPECT_EQ(edge->GetPointA(), Math::Point2D(10, 0));
    EXPECT_EQ(edge->GetPointB(), Math::Point2D(10, 10));
    for (const auto* list : {&layer.GetCircleVisuals(), &layer.GetLineVisuals()})
        for (const auto& visual : *list) {
            EXPECT_EQ(visual->GetModulationColor(), Math::Color(1, 0, 1, 1));
            EXPECT_TRUE(visual->GetVisible());
            EXPECT_EQ(visual->GetLayer(), &layer);
        }
    // Switching on again while on builds no second set: the counts stay 2 and 3.
    layer.SetVisibleCollisionData(true);
    EXPECT_EQ(layer.GetCircleVisuals().size(), 2u);
    EXPECT_EQ(layer.GetLineVisuals().size(), 3u);
    game.Step(kStep);
    // A colour change after the visuals exist recolours every one of them.
    layer.SetCollisionDataColor({0, 0, 1, 1});
    std::vector<SmartPointer<Kivo::GameObject>> visuals;
    for (const auto* list : {&layer.GetCircleVisuals(), &layer.GetLineVisuals()})
        for (const auto& visual : *list) {
            EXPECT_EQ(visual->GetModulationColor(), Math::Color(0, 0, 1, 1));
            visuals.push_back(visual);
        }
    // The partition colour is only stored and read back here.
    layer.SetLayerPartitionColor({1, 1, 0, 1});
    EXPECT_EQ(layer.GetLayerPartitionColor(), Math::Color(1, 1, 0, 1));
    // Switching off empties both lists at once. The five held visuals are destroyed by the next
    // step.
    layer.SetVisibleCollisionData(false);
    EXPECT_TRUE(layer.GetCircleVisuals().empty());
    EXPECT_TRUE(layer.GetLineVisuals().empty());
    game.Step(kStep);
    ASSERT_EQ(visuals.size(), 5u);
    for (const auto& visual : visuals) EXPECT_TRUE(visual->IsDestroyed());
}

// A sprite at the centre of the window shows its current frame's texels,
// mirrored when it is flipped horizontally.
TEST(SpriteTest, ShowsItsFrameOnScreen) {
    RunningGame running;
    ContactGame& game = running.game;
    const GameFolder& folder = running.folder;
    // Rows top first: frame 1 grey above, frame 0 red | green below.
    const Core::String path =
        WriteStrip(folder, "two.png", 2, 2, {128, 128, 128, 255, 128, 128, 128, 255, 255, 0, 0, 255, 0, 255, 0, 255});
    // One column and two rows give 2 x 1 frames. Frame 0 is the bottom row, red | green, which a
    // new sprite shows first.
    SmartPointer<Kivo::SpriteAnimation> strip(ENGINE_NEW Kivo::SpriteAnimation(path, 1, 2, {1.0f, 1.0f}));
    ASSERT_EQ(strip->GetFrameWidth(), 2);
    ASSERT_EQ(strip->GetFrameHeight(), 1);
    Kivo::Level* level = game.GetCurrentLevel();
    Kivo::Layer& layer = *level->GetLayer(0u);
    SmartPointer<Kivo::Sprite> sprite(ENGINE_NEW Kivo::Sprite(Kivo::Sprite::AnimationList{strip}));
    // Scale 40 makes the 2 x 1 frame 80 x 40 units. At one pixel per unit the red and green halves
    // lie about x 120..160 and 160..200 around the centre, (160, 120).
    sprite->SetScale(40.0f, 40.0f);
    layer.AddGameObject(sprite.Get());
    SmartPointer<Kivo::Camera> camera(ENGINE_NEW Kivo::Camera());
    // One unit is one pixel at this distance for a 240-pixel-high window.
    camera->SetZOrder(240.0f / (2.0f * std::tan(22.5f * 3.14159265f / 180.0f)));
    layer.AddGameObject(camera.Get());
    SmartPointer<Kivo::Viewport> viewport(ENGINE_NEW Kivo::Viewport(0, 0, 320, 240));
    viewport->SetCamera(camera.Get());
    level->AddViewport(viewport);
    // ReadPixels gives 3 bytes per pixel in rows of 320, so (x, y) starts at byte (y * 320 + x) *
    // 3.
    const auto pixel = [](const std::vector<std::uint8_t>& frame, int x, int y) {
        const std::size_t i = (static_cast<std::size_t>(y) * 320u + static_cast<std::size_t>(x)) * 3u;
        return std::vector<int>{frame[i], frame[i + 1], frame[i + 2]};
    };
    // Each channel may differ by up to 8 from the expected colour.
    const auto near = [](const std::vector<int>& actual, const std::vector<int>& expected) {
        for (int i = 0; i < 3; ++i)
            if (std::abs(actual[static_cast<std::size_t>(i)] - expected[static_cast<std::size_t>(i)]) > 8) return false;
        return true;
    };
    const std::vector<int> red{255, 0, 0}, green{0, 255, 0};
    for (bool flipped : {false, true}) {
        SCOPED_TRACE(flipped ? "flipped" : "as stored");
        sprite->SetFlipHorizontal(flipped);
        game.Step(kStep);
        game.Step(kStep);
        const std::vector<std::uint8_t> frame = game.GetRenderer()->ReadPixels();
        ASSERT_EQ(frame.size(), 320u * 240u * 3u);
        // x 140 is in the left half, red as stored. Flipped, the halves swap, so it shows green,
        // and x 180 shows red.
        EXPECT_TRUE(near(pixel(frame, 140, 120), flipped ? green : red));
        EXPECT_TRUE(near(pixel(frame, 180, 120), flipped ? red : green));
    }

    // The sprite on screen is in the viewport; moved far to the side it is
    // not; an index past the last viewport, no viewport and a viewport
    // without a camera see nothing.
    SmartPointer<Kivo::Viewport> blind(ENGINE_NEW Kivo::Viewport(0, 0, 320, 240));
    level->AddViewport(blind);
    // `viewport` was added just before `blind`, so its index is last - 1. last + 1 is past the
    // end.
    const std::uint32_t last = level->GetViewportsCount() - 1;
    EXPECT_TRUE(sprite->IsInViewport(viewport.Get()));
    EXPECT_TRUE(sprite->IsInViewport(last - 1));
    EXPECT_FALSE(sprite->IsInViewport(blind.Get()));
    EXPECT_FALSE(sprite->IsInViewport(last + 1));
    EXPECT_FALSE(sprite->IsInViewport(nullptr));
    // The sprite is moved far to the side and the game steps once before the viewport is checked
    // again.
    sprite->SetPosition(5000.0f, 0.0f);
    game.Step(kStep);
    EXPECT_FALSE(sprite->IsInViewport(viewport.Get()));
}

}  // namespace
