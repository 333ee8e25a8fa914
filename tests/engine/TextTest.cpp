// Engine::Text: the glyph quads of a string (line breaks, carriage returns,
// spaces, tabs, spacing and left offsets), bytes outside the atlas, what a
// text submits to the render queue and when it submits nothing, its stream
// form with resource-relative font paths, copies; and the string screen
// record the GUI fills.

#include "Core_ClassRegistry.h"
#include "Core_MemoryFile.h"
#include "Engine_Camera.h"
#include "Engine_RenderQueue.h"
#include "Engine_SceneGraph.h"
#include "Engine_StringRenderContext.h"
#include "Engine_Text.h"
#include "Engine_Viewport.h"
#include "RecordingRenderer.h"
#include "Renderer_EffectFactory.h"
#include "TextTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Core::SmartPointer;
using Engine::Text;
using TestSupport::TempFolder;
using SceneTest::ExpectNear;

SmartPointer<Text> MakeText(const std::string& string, const SmartPointer<Engine::BitmapFont>& font) {
    SmartPointer<Text> text(ENGINE_NEW Text(string));
    text->SetFont(font);
    return text;
}

// Character i's quad: bottom left at (x, y), 32 x 32, as the six vertices
// bottom left, bottom right, top right, top right, top left, bottom left.
void ExpectQuad(const Text& text, std::size_t i, float x, float y) {
    SCOPED_TRACE("character " + std::to_string(i));
    const auto& v = text.GetMesh()->GetVertices();
    ASSERT_GE(v.size(), 6 * i + 6);
    ExpectNear(v[6 * i + 0], x, y, 0);
    ExpectNear(v[6 * i + 1], x + 32, y, 0);
    ExpectNear(v[6 * i + 2], x + 32, y + 32, 0);
    ExpectNear(v[6 * i + 3], x + 32, y + 32, 0);
    ExpectNear(v[6 * i + 4], x, y + 32, 0);
    ExpectNear(v[6 * i + 5], x, y, 0);
}

void ExpectEmptyGlyph(const Text& text, std::size_t i) {
    SCOPED_TRACE("character " + std::to_string(i));
    for (std::size_t k = 6 * i; k < 6 * i + 6; ++k) {
        EXPECT_EQ(text.GetMesh()->GetVertices()[k], Math::Vector3D(0, 0, 0));
        EXPECT_EQ(text.GetMesh()->GetTexCoords()[k], Math::Point2D(0, 0));
    }
}

class TextLayoutTest : public ::testing::Test {
protected:
    TempFolder dir;
    SmartPointer<Engine::BitmapFont> font = TextTest::MakeTestFont(dir.Str());
};

// The test font's letters start 1.5 left of the pen first on a line and
// ceil(1.5) = 2 left of it elsewhere.
TEST_F(TextLayoutTest, LineBreakStartsALineHeightLowerAtPenZero) {
    auto text = MakeText("AB\nC", font);
    ASSERT_TRUE(text->BuildMesh());
    const auto& mesh = *text->GetMesh();
    ASSERT_EQ(mesh.GetVertices().size(), 24u);
    ASSERT_EQ(mesh.GetTexCoords().size(), 24u);
    ASSERT_EQ(mesh.GetSubMeshCount(), 1);
    EXPECT_EQ(mesh.GetSubMesh(0).first, 0);
    EXPECT_EQ(mesh.GetSubMesh(0).last, 23);
    EXPECT_TRUE(mesh.GetSubMesh(0).translucent);
    EXPECT_EQ(mesh.GetEffectCount(), 0);

    ExpectQuad(*text, 0, -1.5f, 0);   // A at pen 0
    ExpectQuad(*text, 1, 18, 0);      // B at pen 20
    ExpectEmptyGlyph(*text, 2);       // the line break
    ExpectQuad(*text, 3, -1.5f, -30); // C: pen 0 again, one line height lower

    // The glyphs' atlas cells, corner for corner.
    const Math::Point2D* a = font->GetGlyphTexCoords('A');
    const Math::Point2D* c = font->GetGlyphTexCoords('C');
    const int corners[6] = {0, 1, 2, 2, 3, 0};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(mesh.GetTexCoords()[k], a[corners[k]]) << k;
        EXPECT_EQ(mesh.GetTexCoords()[18 + k], c[corners[k]]) << k;
    }

    Math::Point2D min, max;
    ASSERT_TRUE(text->GetExtent(min, max));
    EXPECT_EQ(min, Math::Point2D(-1.5f, -30));
    EXPECT_EQ(max, Math::Point2D(50, 32));
}

TEST_F(TextLayoutTest, CarriageReturnLeavesThePenWhereItIs) {
    auto text = MakeText("A\rB", font);
    text->BuildMesh();
    ASSERT_EQ(text->GetMesh()->GetVertices().size(), 18u);
    ExpectQuad(*text, 0, -1.5f, 0);
    ExpectEmptyGlyph(*text, 1);
    ExpectQuad(*text, 2, 18, 0);  // after A, not over it
}

// Bottom-left x of the last character's quad, for texts ending in a letter.
TEST_F(TextLayoutTest, PenAdvancesTable) {
    struct Case {
        const char* text;
        float lastX;
    };
    const Case cases[] = {
        {"A", -1.5f},
        {"A B", 28},        // the space moves the pen by 10
        {"A\tB", 58},       // the tab by 40
        {" A", 8},          // mid-line from the start: offset rounded up
        {"AC", 21},         // C's spacing: pen 20 + 3
        {"ACA", 39},        // taken back after C: 23 + 21 - 3 = 41
        {"CA", 16},         // first on its line: no spacing, pen 21 - 3
        {"A\xC8" "B", 28},  // a byte above 127 moves the pen like a space
        {"A\x01" "B", 28},  // so does a control code
        {"A\x7F" "B", 18},  // 127 has a cell: its own (here zero) advance
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto text = MakeText(c.text, font);
        text->BuildMesh();
        const std::size_t n = std::string(c.text).size();
        ASSERT_EQ(text->GetMesh()->GetVertices().size(), 6 * n);
        ExpectQuad(*text, n - 1, c.lastX, 0);
    }
}

// Every byte value, as a char of either sign: six vertices each, no read
// outside the tables (the sanitizer build checks), and the bytes without an
// atlas cell own no quad.
TEST_F(TextLayoutTest, EveryByteIsSafeAndOwnsSixVertices) {
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    auto text = MakeText(all, font);
    text->BuildMesh();
    ASSERT_EQ(text->GetMesh()->GetVertices().size(), 6u * 256u);
    ASSERT_EQ(text->GetMesh()->GetTexCoords().size(), 6u * 256u);
    for (int b = 0; b < 256; ++b)
        if (b < 32 || b > 127) ExpectEmptyGlyph(*text, static_cast<std::size_t>(b));

    // A text of nothing but blanks has no quads at all.
    auto blanks = MakeText(" \t\r\n\x80\xFF", font);
    EXPECT_FALSE(blanks->BuildMesh());
    EXPECT_EQ(blanks->GetMesh()->GetVertices().size(), 36u);
    Math::Point2D min, max;
    EXPECT_FALSE(blanks->GetExtent(min, max));
}

// The constructor prepares one sub-mesh over the initial text and lists the
// effect on the mesh; the sharp flag picks the sharp effect.
TEST(Text, ConstructionAndRegistration) {
    Text text("hello");
    EXPECT_EQ(text.GetText(), Core::String("hello"));
    EXPECT_FALSE(text.IsSharp());
    ASSERT_EQ(text.GetMesh()->GetSubMeshCount(), 1);
    EXPECT_EQ(text.GetMesh()->GetSubMesh(0).last, 29);
    ASSERT_EQ(text.GetMesh()->GetEffectCount(), 1);
    EXPECT_EQ(text.GetMesh()->GetEffect(0), text.GetEffect());
    EXPECT_EQ(text.GetColor(), Math::Color(1, 1, 1, 1));
    EXPECT_EQ(text.GetOpacity(), 1.0f);
    EXPECT_EQ(text.GetValue(2), 1.0f);
    EXPECT_FALSE(text.GetFont());

    Text sharp("x", true);
    EXPECT_TRUE(sharp.IsSharp());
    EXPECT_NE(sharp.GetEffect(), text.GetEffect());

    SmartPointer<Core::Object> created(Core::CreateObject("Engine::Text"));
    auto* made = dynamic_cast<Text*>(created.Get());
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->GetClassName(), "Engine::Text");
    EXPECT_TRUE(made->GetText().empty());
    EXPECT_FALSE(made->IsSharp());
    EXPECT_EQ(made->GetMesh()->GetSubMesh(0).last, -1);
}

// A scene over the recording renderer with a camera 500 units up z, the
// frustum built once, and the test font.
class TextDrawTest : public SceneTest::RecordingScene {
protected:
    void SetUp() override {
        RecordingScene::SetUp();
        RenderOnce();
        group = SceneTest::MakeGroup(Math::Matrix4::Translation(10.0f, 20.0f, 0.0f));
        text = MakeText("AB", font);
        group->AddChild(text);
        scene->AddChild(group);
        scene->Update(0.0f);
        Queue().Clear();
    }

    std::size_t Submitted() {
        return Queue().GetOpaqueItems().size() + Queue().GetBlendedItems().size() +
               Queue().GetScreenSpaceItems().size();
    }

    TempFolder dir;
    SmartPointer<Engine::BitmapFont> font = TextTest::MakeTestFont(dir.Str());
    SmartPointer<Engine::TransformationGroup> group;
    SmartPointer<Text> text;
};

TEST_F(TextDrawTest, SubmitsOneTranslucentItemInTheParentsSpace) {
    text->SetColor({0.25f, 0.5f, 0.75f, 0.1f});
    text->SetOpacity(0.6f);
    text->Draw();
    // The text effect is not transparent; the translucent sub-mesh sends the
    // item to the blended list.
    EXPECT_FALSE(text->GetEffect()->IsTransparent());
    ASSERT_EQ(Queue().GetBlendedItems().size(), 1u);
    EXPECT_EQ(Submitted(), 1u);
    const Engine::RenderItem& item = Queue().GetBlendedItems()[0];
    EXPECT_EQ(item.effect, text->GetEffect());
    EXPECT_EQ(item.mesh, text->GetMesh());
    EXPECT_EQ(item.subMeshIndex, 0);
    EXPECT_EQ(item.primitiveType, Renderer::kPrimitiveTriangles);
    EXPECT_EQ(item.color, Math::Color(0.25f, 0.5f, 0.75f, 0.6f));
    EXPECT_FALSE(item.screenSpace);
    EXPECT_EQ(item.worldMatrix, Math::Matrix4::Translation(10.0f, 20.0f, 0.0f));
    EXPECT_EQ(text->GetEffect()->GetTexture(1), font->GetTexture());
    EXPECT_EQ(text->GetMesh()->GetEffectCount(), 0);  // the first draw clears the list

    // Drawn by the flush: the 12 vertices of the two glyphs in one range.
    renderer->ClearCalls();
    Queue().Flush();
    const auto draws = renderer->CallsNamed("DrawRange");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].args, "0, 11");
}

// Copies of a text share its effect; each still draws with its own font's
// atlas, though the atlas is only bound when the queue flushes.
TEST_F(TextDrawTest, CopiesWithOtherFontsDrawWithTheirOwnAtlas) {
    TempFolder otherDir;
    const SmartPointer<Engine::BitmapFont> other = TextTest::MakeTestFont(otherDir.Str());
    ASSERT_NE(other->GetTexture(), font->GetTexture());
    SmartPointer<Text> copy(ENGINE_NEW Text(*text));
    copy->SetFont(other);
    group->AddChild(copy);
    text->Draw();
    copy->Draw();
    renderer->ClearCalls();
    Queue().Flush();
    std::vector<const void*> bound;
    for (const auto& call : renderer->CallsNamed("SetTexture"))
        if (call.pointer) bound.push_back(call.pointer);
    EXPECT_EQ(bound, (std::vector<const void*>{font->GetTexture().Get(), other->GetTexture().Get()}));
}

TEST_F(TextDrawTest, SubmitsNothingWhenThereIsNothingToDraw) {
    struct Case {
        const char* what;
        void (*change)(Text&);
    };
    const Case cases[] = {
        {"hidden", [](Text& t) { t.SetVisible(false, false); }},
        {"empty", [](Text& t) { t.SetText(""); }},
        {"only blanks", [](Text& t) { t.SetText(" \n\t\x90"); }},
        {"no font", [](Text& t) { t.SetFont(nullptr); }},
        {"font without metrics", [](Text& t) { t.SetFont(SmartPointer<Engine::BitmapFont>(
                                                   ENGINE_NEW Engine::BitmapFont("/nonexistent/font", nullptr))); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto copy = SmartPointer<Text>(static_cast<Text*>(text->Clone()));
        group->AddChild(copy);
        testing::internal::CaptureStderr();
        c.change(*copy);
        copy->Draw();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(Submitted(), 0u);
    }
    // A sharp text never draws itself.
    SmartPointer<Text> sharp(ENGINE_NEW Text("AB", true));
    sharp->SetFont(font);
    group->AddChild(sharp);
    sharp->Draw();
    EXPECT_EQ(Submitted(), 0u);
    text->Draw();
    EXPECT_EQ(Submitted(), 1u);
}

// Outside the frustum a text submits nothing, unless it is in screen space.
TEST_F(TextDrawTest, CullsAgainstTheCurrentFrustumExceptInScreenSpace) {
    group->SetLocalMatrix(Math::Matrix4::Translation(5000.0f, 0.0f, 0.0f));
    scene->Update(0.0f);
    text->Draw();
    EXPECT_EQ(Submitted(), 0u);

    text->SetScreenSpace(true);
    text->Draw();
    ASSERT_EQ(Queue().GetScreenSpaceItems().size(), 1u);
    EXPECT_TRUE(Queue().GetScreenSpaceItems()[0].screenSpace);

    // Half in view counts as in view: the extent, not the origin, decides.
    Queue().Clear();
    text->SetScreenSpace(false);
    text->SetText(std::string(400, 'A'));
    group->SetLocalMatrix(Math::Matrix4::Translation(-2000.0f, 0.0f, 0.0f));
    scene->Update(0.0f);
    text->Draw();
    EXPECT_EQ(Queue().GetBlendedItems().size(), 1u);
}

// Every field survives a stream and a copy; the font is stored relative to
// the resources folder and found there again.
TEST(TextStream, RoundTripAndCopies) {
    TempFolder dir;
    TestSupport::ExecutableDirectory exe(dir.Str());
    const std::string fontBase =
        TextTest::WriteFont(dir / "Resources/Fonts/T", "T", TextTest::EncodeFbf(TextTest::kHeader, TextTest::TestGlyphs()));
    const Core::String fontPath = Core::Concatenate(dir.Str(), "\\Resources\\Fonts\\T\\T");
    SmartPointer<Engine::BitmapFont> font(ENGINE_NEW Engine::BitmapFont(fontPath.View()));
    ASSERT_TRUE(font->IsLoaded());

    auto group = SceneTest::MakeGroup();
    SmartPointer<Text> text(ENGINE_NEW Text("Hi\nthere", true));
    text->SetFont(font);
    text->SetName("caption");
    text->SetColor({0.1f, 0.2f, 0.3f, 0.4f});
    text->SetOpacity(0.5f);
    text->SetPoint({7.0f, 8.0f});
    for (int i = 0; i < 4; ++i) text->SetValue(i, 10.0f + static_cast<float>(i));
    text->SetScreenSpace(true);
    group->AddChild(text);

    Core::MemoryFile out;
    out.WriteObject(group.Get());
    const std::string bytes(out.GetBuffer().bytes.begin(), out.GetBuffer().bytes.end());
    EXPECT_NE(bytes.find("Fonts\\T\\T"), std::string::npos);
    EXPECT_EQ(bytes.find(dir.Str()), std::string::npos);  // no install folder in the stream

    Core::MemoryFile in(out.GetBuffer().bytes);
    SmartPointer<Engine::Group> loaded(Core::ReadObjectAs<Engine::Group>(in));
    ASSERT_FALSE(in.HasFailed());
    ASSERT_EQ(loaded->GetChildCount(), 1);
    auto* copy = dynamic_cast<Text*>(loaded->GetChild(0).Get());
    ASSERT_NE(copy, nullptr);
    for (const SmartPointer<Text>& t : {SmartPointer<Text>(copy), SmartPointer<Text>(static_cast<Text*>(text->Clone()))}) {
        EXPECT_EQ(t->GetText(), Core::String("Hi\nthere"));
        EXPECT_EQ(t->GetName(), Core::String("caption"));
        EXPECT_EQ(t->GetColor(), Math::Color(0.1f, 0.2f, 0.3f, 0.4f));
        EXPECT_EQ(t->GetOpacity(), 0.5f);
        EXPECT_EQ(t->GetPoint(), Math::Point2D(7.0f, 8.0f));
        for (int i = 0; i < 4; ++i) EXPECT_EQ(t->GetValue(i), 10.0f + static_cast<float>(i));
        EXPECT_TRUE(t->IsSharp());
        EXPECT_TRUE(t->GetScreenSpace());
        ASSERT_TRUE(t->GetFont());
        EXPECT_EQ(t->GetFont()->GetPath(), fontPath);
        EXPECT_TRUE(t->GetFont()->IsLoaded());
        EXPECT_NE(t->GetMesh(), text->GetMesh());
    }
    // Loading makes a font of its own; a copy shares the font and the effect.
    EXPECT_NE(copy->GetFont(), font);
    SmartPointer<Text> clone(static_cast<Text*>(text->Clone()));
    EXPECT_EQ(clone->GetFont(), font);
    EXPECT_EQ(clone->GetEffect(), text->GetEffect());
}

// A text without a font saves an empty path and loads back without one.
TEST(TextStream, WithoutAFont) {
    SmartPointer<Text> text(ENGINE_NEW Text("orphan"));
    Core::MemoryFile out;
    out.WriteObject(text.Get());
    Core::MemoryFile in(out.GetBuffer().bytes);
    SmartPointer<Text> loaded(Core::ReadObjectAs<Text>(in));
    ASSERT_FALSE(in.HasFailed());
    EXPECT_EQ(loaded->GetText(), Core::String("orphan"));
    EXPECT_FALSE(loaded->GetFont());
    SmartPointer<Text> clone(static_cast<Text*>(loaded->Clone()));
    EXPECT_FALSE(clone->GetFont());
    clone->Draw();  // no queue and no font: nothing happens
}

// Font paths from a stream name resources only: absolute paths, drive
// letters and ".." fail the file, open nothing and leave the text as it was.
TEST(TextStream, StoredFontPathsStayUnderTheResources) {
    TempFolder dir;
    TestSupport::ExecutableDirectory exe(dir / "game");
    // Real metrics outside the resources folder, which no stream may reach.
    const std::string outside =
        TextTest::WriteFont(dir.Str(), "Secret", TextTest::EncodeFbf(TextTest::kHeader, TextTest::TestGlyphs()));

    auto streamWithFont = [](const std::string& stored) {
        Text text("x");
        Core::MemoryFile file;
        text.Node::Save(file);
        file << Core::String("x") << Core::String(stored);
        file << Math::Color(1, 1, 1, 1) << 1.0f << Math::Point2D() << false;
        for (int i = 0; i < 4; ++i) file << 0.0f;
        return file.GetBuffer().bytes;
    };
    for (const std::string& stored : {outside, outside + "\\..", std::string("..\\Secret"),
                                      std::string("Fonts\\..\\..\\Secret"), std::string("C:\\Fonts\\X"),
                                      std::string("\\etc\\passwd"), std::string("/dev/zero")}) {
        SCOPED_TRACE(stored);
        Text text("kept");
        Core::MemoryFile in(streamWithFont(stored));
        testing::internal::CaptureStderr();
        text.Load(in);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(in.HasFailed());
        EXPECT_TRUE(log.empty()) << "nothing was opened: " << log;
        EXPECT_EQ(text.GetText(), Core::String("kept"));
        EXPECT_FALSE(text.GetFont());
    }

    // A relative name is looked up under <exe>\Resources only.
    Text text("kept");
    Core::MemoryFile in(streamWithFont("Fonts\\Secret"));
    testing::internal::CaptureStderr();
    text.Load(in);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_FALSE(in.HasFailed());
    ASSERT_TRUE(text.GetFont());
    EXPECT_EQ(text.GetFont()->GetPath(), Core::Concatenate(dir / "game", "\\Resources\\Fonts\\Secret"));
    EXPECT_FALSE(text.GetFont()->IsLoaded());
    EXPECT_NE(log.find("Resources"), std::string::npos);
}

// --- the string screen record ----------------------------------------------

TEST(StringRenderContext, QuadsIndicesAndReset) {
    Engine::StringRenderContext record;
    EXPECT_EQ(record.GetType(), Engine::ScreenObject::kTypeString);
    EXPECT_EQ(record.GetPrimitiveType(), Renderer::kPrimitiveTriangles);
    EXPECT_EQ(record.GetVertices(), nullptr);
    EXPECT_EQ(record.GetTexCoords(), nullptr);
    EXPECT_EQ(record.GetIndices(), nullptr);
    EXPECT_EQ(record.GetIndexCount(), 0);
    EXPECT_EQ(record.GetColor(), Math::Color(0, 0, 0, 1));
    EXPECT_TRUE(record.IsVisible());

    // Renderable only with both an effect and a texture.
    EXPECT_FALSE(record.IsRenderable());
    record.effect = Renderer::CreateTextEffect();
    EXPECT_FALSE(record.IsRenderable());
    record.texture = SceneTest::MakeTexture(64, 64);
    EXPECT_TRUE(record.IsRenderable());

    const Math::Vector3D corners[4] = {{0, 0, 0}, {8, 0, 0}, {8, 8, 0}, {0, 8, 0}};
    const Math::Point2D uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    record.ReserveQuads(2);
    ASSERT_TRUE(record.AddQuad(corners, uv));
    ASSERT_TRUE(record.AddQuad(corners, uv));
    EXPECT_EQ(record.GetIndexCount(), 12);
    const std::vector<std::uint16_t> indices(record.GetIndices(), record.GetIndices() + 12);
    EXPECT_EQ(indices, (std::vector<std::uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    EXPECT_EQ(record.GetVertices()[6], corners[2]);
    EXPECT_EQ(record.GetTexCoords()[7], uv[3]);

    // 16-bit indices: the record stops taking quads before they would wrap.
    Engine::StringRenderContext full;
    full.ReserveQuads(1u << 30);  // capped, not honoured
    for (std::size_t i = 0; i < Engine::StringRenderContext::kMaxQuads; ++i) ASSERT_TRUE(full.AddQuad(corners, uv));
    EXPECT_FALSE(full.AddQuad(corners, uv));
    EXPECT_EQ(full.GetIndices()[full.GetIndexCount() - 1], 65535);

    record.color = {1, 0, 0, 1};
    record.depth = 3.0f;
    record.visible = false;
    record.worldMatrix = Math::Matrix4::Translation(1, 2, 3);
    SmartPointer<Engine::StringRenderContext> copy(record.Clone());
    EXPECT_EQ(copy->GetIndexCount(), 12);
    EXPECT_EQ(copy->GetTexture(), record.texture);
    record.Reset();
    EXPECT_FALSE(record.IsRenderable());
    EXPECT_EQ(record.GetIndexCount(), 0);
    EXPECT_EQ(record.GetVertices(), nullptr);
    EXPECT_EQ(record.GetColor(), Math::Color(0, 0, 0, 1));
    EXPECT_EQ(record.GetDepth(), 0.0f);
    EXPECT_TRUE(record.IsVisible());
    EXPECT_EQ(record.GetWorldMatrix(), Math::Matrix4());
    EXPECT_EQ(copy->GetDepth(), 3.0f);
}

// The overlay pass draws a string record's indices in window pixels.
TEST(StringRenderContext, DrawnByTheOverlayPass) {
    auto renderer = RendererTest::CreateRecordingRenderer(Renderer::DisplaySettings(400, 300));
    Engine::RenderQueue queue;
    queue.SetRenderer(renderer.Get());
    SmartPointer<Engine::StringRenderContext> record(ENGINE_NEW Engine::StringRenderContext());
    queue.AddScreenObject(record);
    EXPECT_EQ(queue.GetScreenObjectCount(), 0);  // not renderable yet

    record->effect = Renderer::CreateTextEffect();
    record->texture = SceneTest::MakeTexture(64, 64);
    const Math::Vector3D corners[4] = {{0, 0, 0}, {8, 0, 0}, {8, 8, 0}, {0, 8, 0}};
    const Math::Point2D uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    record->AddQuad(corners, uv);
    record->AddQuad(corners, uv);
    queue.AddScreenObject(record);
    ASSERT_EQ(queue.GetScreenObjectCount(), 1);
    renderer->ClearCalls();
    queue.DrawScreenObjects();
    const auto draws = renderer->CallsNamed("DrawRange");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].args, "0, 11");
    EXPECT_EQ(queue.GetScreenObjectCount(), 0);
}

}  // namespace
