// Sprites and sprite animations without a display: the frame sequence over a
// table of frame counts, rates and loop modes, index checks, the texture frame
// matrix, the submitted quad with flips and culling, and the stream form.

#include "Core_MemoryFile.h"
#include "Engine_Camera.h"
#include "Engine_RenderQueue.h"
#include "Engine_SceneGraph.h"
#include "Engine_Sprite.h"
#include "Engine_SpriteAnimation.h"
#include "Engine_Viewport.h"
#include "RecordingRenderer.h"
#include "SceneTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Core::SmartPointer;
using Engine::Sprite;
using Engine::SpriteAnimation;
using SceneTest::MakeAnimation;

struct SequenceCase {
    const char* name;
    int frames;
    float duration;
    float speed;
    float dt;
    bool loop;
    int loopStart;  // applied only when loopStart <= loopEnd or a case sets them on purpose
    int loopEnd;
    int updates;
    // The frame after each update; "*" marks end-of-animation.
    const char* expected;
};

// Loop ranges of -99 leave the animation's own range (all frames).
const SequenceCase kSequences[] = {
    {"exact duration does not advance", 3, 0.1f, 1.0f, 0.1f, true, -99, -99, 6, "0 1 1 2 2 0*"},
    {"one frame per update, no loop", 4, 0.1f, 1.0f, 0.15f, false, -99, -99, 5, "1 2 3 3* 3*"},
    {"loop 2..5 wraps to 2", 8, 0.1f, 1.0f, 0.15f, true, 2, 5, 10, "1 2 3 4 5 2* 3 4 5 2*"},
    {"speed doubles the step", 3, 0.1f, 2.0f, 0.06f, true, -99, -99, 4, "1 2 0* 1"},
    {"speed zero never advances", 3, 0.1f, 0.0f, 1.0f, true, -99, -99, 3, "0 0 0"},
    {"loop range past the end is clamped", 4, 0.1f, 1.0f, 0.15f, true, 7, 12, 5, "1 2 3 3* 3*"},
    {"negative loop start is clamped", 4, 0.1f, 1.0f, 0.15f, true, -3, 1, 4, "1 0* 1 0*"},
    {"loop start after end stops at end", 4, 0.1f, 1.0f, 0.15f, true, 3, 1, 3, "1 1* 1*"},
    {"single frame loops on itself", 1, 0.1f, 1.0f, 0.15f, true, -99, -99, 2, "0* 0*"},
};

// The expected strings require a frame timer that must exceed the frame's duration before stepping
// and restarts after each step: with dt 0.1 on 0.1-second frames only every second update
// advances, giving "0 1 1 2 2 0*", and at speed 2 a dt of 0.06 counts as 0.12 and steps every
// time.
TEST(SpriteAnimation, FrameSequenceTable) {
    for (const SequenceCase& c : kSequences) {
        SCOPED_TRACE(c.name);
        auto animation = MakeAnimation(c.frames, c.duration);
        // The sentinel is checked on loopStart alone, so a case that sets a range always sets both
        // ends, the deliberately bad ones such as 3..1 or -3..1 included.
        if (c.loopStart != -99) {
            animation->SetLoopStartingFrame(c.loopStart);
            animation->SetLoopEndingFrame(c.loopEnd);
        }
        SmartPointer<Sprite> sprite(ENGINE_NEW Sprite({animation}));
        sprite->SetLoop(c.loop);
        sprite->SetAnimationSpeed(c.speed);
        sprite->Play(true);
        std::string sequence;
        for (int i = 0; i < c.updates; ++i) {
            sprite->Update(c.dt);
            if (!sequence.empty()) sequence += " ";
            // Index and end flag are read after each update, so "3*" means the sprite sits on
            // frame 3 with IsEndOfAnimation set.
            sequence += std::to_string(sprite->GetCurrentFrameIndex()) + (sprite->IsEndOfAnimation() ? "*" : "");
        }
        EXPECT_EQ(sequence, c.expected);
        // Looping sprites keep playing even when stuck at an end, as in the 3..1 case; a
        // non-looping sprite must have stopped once the updates reach the frame count, e.g. 5
        // updates over 4 frames.
        EXPECT_EQ(sprite->IsPlaying(), c.loop || c.updates < c.frames);
    }
}

TEST(SpriteAnimation, PlayPauseAndStop) {
    SmartPointer<Sprite> sprite(ENGINE_NEW Sprite({MakeAnimation(4, 0.1f)}));
    sprite->SetLoop(false);
    sprite->Update(1.0f);  // not playing: nothing moves
    EXPECT_EQ(sprite->GetCurrentFrameIndex(), 0);
    sprite->Play(true);
    // Four steps of 0.15 over four 0.1-second frames reach the last frame and then its end, where
    // a non-looping sprite stops playing.
    for (int i = 0; i < 4; ++i) sprite->Update(0.15f);
    EXPECT_EQ(sprite->GetCurrentFrameIndex(), 3);
    EXPECT_TRUE(sprite->IsEndOfAnimation());
    EXPECT_FALSE(sprite->IsPlaying());
    sprite->Play(true);  // a finished animation starts over
    EXPECT_EQ(sprite->GetCurrentFrameIndex(), 0);
    EXPECT_TRUE(sprite->IsPlaying());

    // One step from the restart reaches frame 1; the paused update after it must leave that frame
    // alone.
    sprite->Update(0.15f);
    sprite->Pause();
    EXPECT_TRUE(sprite->IsPaused());
    sprite->Update(0.15f);
    EXPECT_EQ(sprite->GetCurrentFrameIndex(), 1);
    sprite->Play(true);  // resumes where it was
    EXPECT_EQ(sprite->GetCurrentFrameIndex(), 1);
    // 0.05 stays below the 0.1-second frame duration, so the frame does not move and the timer
    // holds exactly 0.05 for the check after Play(false).
    sprite->Update(0.05f);
    sprite->Play(false);  // stops at frame 0, the timer stays
    EXPECT_EQ(sprite->GetCurrentFrameIndex(), 0);
    EXPECT_FLOAT_EQ(sprite->GetFrameTimer(), 0.05f);
    EXPECT_FALSE(sprite->IsPlaying());
    EXPECT_FALSE(sprite->IsPaused());
}

// Indices arrive from scripts and network sync records: anything outside the
// lists is refused, negative ones included.
TEST(SpriteAnimation, IndicesOutsideTheListsAreRefused) {
    auto walk = MakeAnimation(4, 0.1f);
    walk->SetName("walk");
    auto jump = MakeAnimation(2, 0.1f);
    jump->SetName("jump");
    auto empty = MakeAnimation(0, 0.1f);
    empty->SetName("empty");
    SmartPointer<Sprite> sprite(ENGINE_NEW Sprite({walk, jump, empty}));

    // Frame 3 is walk's last valid index and the known value that each refused call below must
    // leave in place.
    sprite->SetCurrentFrameIndex(3, false);
    EXPECT_EQ(sprite->GetCurrentFrameIndex(), 3);
    // The minimum int is spelled -2147483647 - 1 because the literal 2147483648 does not fit an
    // int, so -2147483648 would not be an int expression.
    for (int bad : {-1, 4, -2147483647 - 1}) {
        sprite->SetCurrentFrameIndex(bad, true);
        EXPECT_EQ(sprite->GetCurrentFrameIndex(), 3) << bad;
    }
    // With three animations, 3 is the first index past the list.
    for (int bad : {-1, 3, 1000}) {
        sprite->SetCurrentAnimationIndex(bad, true);
        EXPECT_EQ(sprite->GetCurrentAnimationIndex(), 0) << bad;
    }
    EXPECT_EQ(sprite->GetAnimation(-1), nullptr);
    EXPECT_EQ(sprite->GetAnimation(3), nullptr);

    // Switching by name makes jump, index 1, current and resets the frame to 0.
    sprite->SetCurrentAnimationName("jump", false);
    EXPECT_EQ(sprite->GetCurrentAnimationIndex(), 1);
    EXPECT_EQ(sprite->GetCurrentFrameIndex(), 0);
    EXPECT_EQ(sprite->GetCurrentAnimationName(), "jump");
    // jump has two frames, so its last frame is index 1.
    sprite->GoToLastFrame(false);
    EXPECT_EQ(sprite->GetCurrentFrameIndex(), 1);
    // An unknown name yields 0, the same value as the first animation's index, so the result alone
    // cannot tell a miss from walk.
    EXPECT_EQ(sprite->FindAnimation("nothing"), 0);

    // An animation without frames keeps the old index, but there is no
    // frame to read and nothing steps.
    sprite->SetCurrentAnimationIndex(2, false);
    EXPECT_EQ(sprite->GetCurrentAnimationIndex(), 2);
    EXPECT_EQ(sprite->GetCurrentFrame(), nullptr);
    // Playing, updating and jumping to the last frame on a frameless animation must still leave no
    // current frame.
    sprite->Play(true);
    sprite->Update(1.0f);
    sprite->GoToLastFrame(true);
    EXPECT_EQ(sprite->GetCurrentFrame(), nullptr);

    // A sprite without animations answers without reading anything.
    SmartPointer<Sprite> bare(ENGINE_NEW Sprite());
    // Each call runs against an empty animation list and must still leave both getters below
    // returning null.
    bare->Play(true);
    bare->Update(1.0f);
    bare->GoToFirstFrame(true);
    EXPECT_EQ(bare->GetCurrentFrame(), nullptr);
    EXPECT_EQ(bare->GetCurrentAnimation(), nullptr);
    // With no animation the texture frame matrix equals a default-constructed Matrix4.
    EXPECT_EQ(bare->GetTextureFrameMatrix(), Math::Matrix4());
}

// Column 3, row 1 of 64 x 64 cells in a 256 x 128 texture: u 0.75 to 1, v 0.5
// to 1 (rows count up from the bottom of the image).
TEST(SpriteAnimation, TextureFrameMatrixPicksTheCell) {
    auto texture = SceneTest::MakeTexture(256, 128);
    SmartPointer<SpriteAnimation> animation(
        ENGINE_NEW SpriteAnimation(texture, 64, 64, {{0, 0, 0.1f}, {3, 1, 0.1f}, {256 + 2, 0, 0.1f}}));
    SmartPointer<Sprite> sprite(ENGINE_NEW Sprite({animation}));
    sprite->SetCurrentFrameIndex(1, false);
    Math::Matrix4 m = sprite->GetTextureFrameMatrix();
    // Mapping the unit square's corners (0,0) and (1,1) gives the cell's two opposite corners in
    // texture space.
    SceneTest::ExpectNear(m * Math::Vector3D(0, 0, 0), 0.75f, 0.5f, 0.0f);
    SceneTest::ExpectNear(m * Math::Vector3D(1, 1, 0), 1.0f, 1.0f, 0.0f);

    // Only the low 8 bits of the column count.
    sprite->SetCurrentFrameIndex(2, false);
    m = sprite->GetTextureFrameMatrix();
    // Column 258 keeps its low 8 bits, 2, so u runs from 128/256 = 0.5 to 0.75; row 0 gives v from
    // 0 to 64/128 = 0.5.
    SceneTest::ExpectNear(m * Math::Vector3D(0, 0, 0), 0.5f, 0.0f, 0.0f);
    SceneTest::ExpectNear(m * Math::Vector3D(1, 1, 0), 0.75f, 0.5f, 0.0f);
}

// Fixture over SceneTest's recording scene; what its sprites draw lands in the render queue
// reached through Queue().
class SpriteDrawTest : public SceneTest::RecordingScene {
protected:
    void SetUp() override {
        RecordingScene::SetUp();
        RenderOnce();  // builds the frustum the sprites cull against
    }
};

TEST_F(SpriteDrawTest, SubmitsOneQuadWithFlipsTintAndCellMatrix) {
    auto texture = SceneTest::MakeTexture(256, 128);
    // Cells of 64 by 32 pixels set the quad's size, which is why the expected scales below are 64
    // and 32.
    SmartPointer<SpriteAnimation> animation(ENGINE_NEW SpriteAnimation(texture, 64, 32, {{3, 1, 0.1f}}));
    auto group = SceneTest::MakeGroup(Math::Matrix4::Translation(10.0f, 20.0f, 0.0f));
    SmartPointer<Sprite> sprite(ENGINE_NEW Sprite({animation}));
    group->AddChild(sprite);
    scene->AddChild(group);
    // Updates the scene so the sprite's world matrix carries the group's translation of (10, 20)
    // before any Draw.
    scene->Update(0.0f);
    sprite->SetModulationColor({0.25f, 0.5f, 0.75f, 0.1f});
    // The item's colour keeps the tint's RGB but takes the opacity 0.6 as alpha in place of the
    // tint's own 0.1.
    sprite->SetOpacity(0.6f);

    struct FlipCase {
        bool horizontal, vertical;
        // sx and sy are the expected scale of the quad: the cell size, negated on each flipped
        // axis.
        float sx, sy;
    };
    for (const FlipCase& f : {FlipCase{false, false, 64, 32}, FlipCase{true, false, -64, 32},
                              FlipCase{false, true, 64, -32}, FlipCase{true, true, -64, -32}}) {
        SCOPED_TRACE(std::to_string(f.horizontal) + std::to_string(f.vertical));
        // Clearing before each draw keeps the single blended item the one from this flip
        // combination.
        Queue().Clear();
        sprite->SetFlipHorizontal(f.horizontal);
        sprite->SetFlipVertical(f.vertical);
        sprite->Draw();
        ASSERT_EQ(Queue().GetBlendedItems().size(), 1u);
        const Engine::RenderItem& item = Queue().GetBlendedItems()[0];
        EXPECT_TRUE(item.spriteQuad);
        EXPECT_FALSE(item.screenSpace);
        EXPECT_EQ(item.texture, texture);
        EXPECT_EQ(item.color, Math::Color(0.25f, 0.5f, 0.75f, 0.6f));
        EXPECT_EQ(item.subMeshIndex, 0);
        // For a vertical flip the matrix is Translation(10, 20, 0) times Scaling(64, -32, 1), so
        // the corner (0.5, 0.5) lands at (42, 4).
        EXPECT_EQ(item.worldMatrix, Math::Matrix4::Translation(10.0f, 20.0f, 0.0f) *
                                        Math::Matrix4::Scaling(f.sx, f.sy, 1.0f));
        EXPECT_EQ(item.textureMatrix, sprite->GetTextureFrameMatrix());
        // The quad's corner (0.5, 0.5) lands at the mirrored corner.
        SceneTest::ExpectNear(item.worldMatrix * Math::Vector3D(0.5f, 0.5f, 0.0f), 10.0f + f.sx / 2,
                              20.0f + f.sy / 2, 0.0f);
    }

    Queue().Clear();
    // Hidden, the sprite submits no blended item even though its texture and matrix are unchanged.
    sprite->SetVisible(false, false);
    sprite->Draw();
    EXPECT_TRUE(Queue().GetBlendedItems().empty());
}

// Outside the camera's frustum a sprite submits nothing, unless it is drawn
// in screen space.
TEST_F(SpriteDrawTest, CullsAgainstTheCurrentFrustumExceptInScreenSpace) {
    // The group at x 5000 places the sprite outside the frustum the fixture built.
    auto group = SceneTest::MakeGroup(Math::Matrix4::Translation(5000.0f, 0.0f, 0.0f));
    SmartPointer<Sprite> sprite(ENGINE_NEW Sprite({MakeAnimation(1, 0.1f, SceneTest::MakeTexture(32, 32))}));
    group->AddChild(sprite);
    scene->AddChild(group);
    scene->Update(0.0f);

    Queue().Clear();
    sprite->Draw();
    EXPECT_TRUE(Queue().GetBlendedItems().empty());

    // In screen space the same distant sprite is submitted, to the screen-space list rather than
    // the blended one.
    sprite->SetScreenSpace(true);
    sprite->Draw();
    EXPECT_EQ(Queue().GetScreenSpaceItems().size(), 1u);

    sprite->SetScreenSpace(false);
    // The queue is not cleared here; the blended count of 1 holds because the earlier culled draw
    // added nothing and the screen-space item sits in its own list.
    group->SetLocalMatrix(Math::Matrix4());
    scene->Update(0.0f);
    sprite->Draw();
    EXPECT_EQ(Queue().GetBlendedItems().size(), 1u);
}

TEST(SpriteStream, RoundTripKeepsFieldsAndSharedAnimations) {
    auto walk = MakeAnimation(3, 0.25f);
    walk->SetName("walk");
    walk->SetLoopStartingFrame(1);
    // idle has no texture and 16 by 8 frames, both read back after loading.
    auto idle = MakeAnimation(2, 0.5f, nullptr, 16, 8);
    auto group = SceneTest::MakeGroup();
    SmartPointer<Sprite> a(ENGINE_NEW Sprite({walk, idle}));
    // b holds the same walk object as a, the sharing the load must rebuild.
    SmartPointer<Sprite> b(ENGINE_NEW Sprite({walk}));
    a->SetCurrentFrameIndex(2, false);
    a->SetModulationColor({0.1f, 0.2f, 0.3f, 0.4f});
    a->SetOpacity(0.5f);
    a->SetAnimationSpeed(1.5f);
    a->SetFlipVertical(true);
    a->SetLoop(false);
    a->Play(true);
    // At speed 1.5 this update counts as 0.15, short of walk's 0.25-second frames, so the frame
    // stays 2 and the saved timer carries the partial time.
    a->Update(0.1f);
    group->AddChild(a);
    group->AddChild(b);

    Core::MemoryFile out;
    // Writing the group streams both sprites together with their animations.
    out.WriteObject(group.Get());
    Core::MemoryFile in(out.GetBuffer().bytes);
    SmartPointer<Engine::TransformationGroup> loaded(Core::ReadObjectAs<Engine::TransformationGroup>(in));
    ASSERT_FALSE(in.HasFailed());
    ASSERT_EQ(loaded->GetChildCount(), 2);
    auto la = Core::DynamicPointerCast<Sprite>(loaded->GetChild(0));
    auto lb = Core::DynamicPointerCast<Sprite>(loaded->GetChild(1));
    ASSERT_TRUE(la && lb);
    ASSERT_EQ(la->GetAnimationsCount(), 2);
    EXPECT_EQ(la->GetAnimation(0), lb->GetAnimation(0));  // shared stays shared
    // Loading makes new animation objects rather than reusing the ones in memory.
    EXPECT_NE(la->GetAnimation(0), walk);
    EXPECT_EQ(la->GetAnimation(0)->GetName(), "walk");
    EXPECT_EQ(la->GetAnimation(0)->GetLoopStartingFrame(), 1);
    // The loop end was never set, so it reads 2, walk's last frame.
    EXPECT_EQ(la->GetAnimation(0)->GetLoopEndingFrame(), 2);
    // The helper's frame 2 sits in column 2 and must keep the 0.25-second duration it was built
    // with.
    EXPECT_EQ(la->GetAnimation(0)->GetFrame(2).column, 2);
    EXPECT_FLOAT_EQ(la->GetAnimation(0)->GetFrame(2).duration, 0.25f);
    EXPECT_EQ(la->GetAnimation(1)->GetFrameWidth(), 16);
    EXPECT_EQ(la->GetAnimation(1)->GetFrameHeight(), 8);
    EXPECT_FALSE(la->GetAnimation(0)->GetTexture());  // none saved as an empty name
    EXPECT_EQ(la->GetCurrentFrameIndex(), 2);
    EXPECT_EQ(la->GetModulationColor(), Math::Color(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_FLOAT_EQ(la->GetOpacity(), 0.5f);
    EXPECT_FLOAT_EQ(la->GetAnimationSpeed(), 1.5f);
    EXPECT_FLOAT_EQ(la->GetFrameTimer(), a->GetFrameTimer());
    EXPECT_TRUE(la->GetFlipVertical());
    EXPECT_FALSE(la->GetFlipHorizontal());
    EXPECT_FALSE(la->GetLoop());
    // The playing state survives the stream even though the sprite no longer loops.
    EXPECT_TRUE(la->IsPlaying());
    // Loading relinks each child to the loaded group as its parent.
    EXPECT_EQ(la->GetParent(), loaded.Get());

    // Clone shares the animations too.
    SmartPointer<Sprite> copy(static_cast<Sprite*>(a->Clone()));
    // Unlike a load, Clone keeps the very same walk object.
    EXPECT_EQ(copy->GetAnimation(0), walk);
    EXPECT_EQ(copy->GetCurrentFrameIndex(), 2);
    EXPECT_FLOAT_EQ(copy->GetOpacity(), 0.5f);

    // Created by name: no animations, a black tint.
    SmartPointer<Core::Object> created(Core::CreateObject("Engine::Sprite"));
    // Made through the class registry by name, with no constructor arguments.
    auto* bare = dynamic_cast<Sprite*>(created.Get());
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->GetModulationColor(), Math::Color(0.0f, 0.0f, 0.0f, 1.0f));
}

// Stored values that would index outside the lists, and texture names that
// leave the resources folder, fail the stream.
TEST(SpriteStream, HostileIndicesAndTextureNamesFail) {
    // frame and animation are written over the stored indices; fails says whether reading must
    // report failure.
    struct IndexCase {
        std::int32_t frame, animation;
        bool fails;
    };
    // Against one animation of three frames only (1, 0) is in range; frame -1 or 3 and animation 1
    // or -1 are not.
    for (const IndexCase& c : {IndexCase{1, 0, false}, IndexCase{-1, 0, true}, IndexCase{3, 0, true},
                               IndexCase{0, 1, true}, IndexCase{0, -1, true}}) {
        SCOPED_TRACE(std::to_string(c.frame) + "," + std::to_string(c.animation));
        SmartPointer<Sprite> sprite(ENGINE_NEW Sprite({MakeAnimation(3, 0.1f)}));
        Core::MemoryFile out;
        out.WriteObject(sprite.Get());
        auto bytes = out.GetBuffer().bytes;
        // The two indices sit 8 bytes before the six closing flag bytes.
        const std::size_t at = bytes.size() - 6 - 8;
        // Copies the raw bytes of each int32 over the stored index.
        std::memcpy(&bytes[at], &c.frame, 4);
        std::memcpy(&bytes[at + 4], &c.animation, 4);
        Core::MemoryFile in(bytes);
        SmartPointer<Sprite> loaded(Core::ReadObjectAs<Sprite>(in));
        EXPECT_EQ(in.HasFailed(), c.fails);
        // Even a refused index yields an object whose current frame is still readable.
        ASSERT_TRUE(loaded);
        EXPECT_NE(loaded->GetCurrentFrame(), nullptr);
    }

    // Each name leaves the resources folder by parent steps, an absolute Unix path, a drive letter
    // or backslash-separated steps.
    for (const char* name : {"../../secret.png", "/dev/zero", "C:\\Windows\\x.png", "Sprites\\..\\..\\x.png"}) {
        SCOPED_TRACE(name);
        Core::MemoryFile out;
        // Writes a SpriteAnimation record by hand, field by field, so any texture name can be
        // stored.
        out << std::uint8_t{1} << "Engine::SpriteAnimation" << std::uint32_t{1};
        out << std::uint32_t{0} << "name" << name;
        out << std::int32_t{0} << std::int32_t{0} << std::int32_t{8} << std::int32_t{8};
        Core::MemoryFile in(out.GetBuffer().bytes);
        SmartPointer<SpriteAnimation> loaded(Core::ReadObjectAs<SpriteAnimation>(in));
        // The stream fails on the name, yet an object still comes back, with no texture and a
        // frame width of 0.
        EXPECT_TRUE(in.HasFailed());
        ASSERT_TRUE(loaded);
        EXPECT_FALSE(loaded->GetTexture());
        EXPECT_EQ(loaded->GetFrameWidth(), 0);
    }
}

}  // namespace
