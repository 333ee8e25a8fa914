/*
 * Checks the global renderer access functions: GetRenderer and IsExtensionSupported must report
 * nothing before any renderer is set, while one is being destroyed, and after its last reference
 * goes. Destroying some other renderer must leave the set one in place. ProbingRenderer records,
 * from inside its own destructor, whether either query still reached a renderer; it writes through
 * pointers into the test's locals. The last case checks that SplitExtensionString splits a
 * space-separated list and that lookups compare whole names exactly.
 */
#include "RecordingRenderer.h"

#include <gtest/gtest.h>

namespace {

using Core::SmartPointer;

// The single renderer is global, so this holds only if no earlier test left one set.
TEST(RendererAccessTest, NoneBeforeARendererIsMade) {
    EXPECT_FALSE(Renderer::GetRenderer());
    EXPECT_FALSE(Renderer::IsExtensionSupported("GL_ARB_multitexture"));
}

// A renderer whose destruction asks for the single renderer, as releasing
// its members may do.
class ProbingRenderer : public RendererTest::RecordingRenderer {
public:
    // Both pointers must outlive the object, because the destructor writes through them.
    ProbingRenderer(bool* sawRenderer, int* destroyed) : sawRenderer_(sawRenderer), destroyed_(destroyed) {}
    // Runs during the last release, so a true result means the renderer could still be reached
    // while it was being torn down.
    ~ProbingRenderer() override {
        *sawRenderer_ = static_cast<bool>(Renderer::GetRenderer()) || Renderer::IsExtensionSupported("GL_X");
        ++*destroyed_;
    }

private:
    bool* sawRenderer_;
    int* destroyed_;
};

TEST(RendererAccessTest, NoneWhileAndAfterTheRendererIsDestroyed) {
    // Starts true, so the test fails unless the destructor really ran and wrote false.
    bool sawRenderer = true;
    int destroyed = 0;
    {
        SmartPointer<ProbingRenderer> renderer(ENGINE_NEW ProbingRenderer(&sawRenderer, &destroyed));
        renderer->SetExtensionList({"GL_X"});
        Renderer::SetRenderer(renderer.Get());
        EXPECT_TRUE(Renderer::IsExtensionSupported("GL_X"));
        SmartPointer<Renderer::IRenderer> second = Renderer::GetRenderer();
        // The local and `second` are the only two references, so SetRenderer itself keeps no
        // reference.
        EXPECT_EQ(renderer->GetRefCount(), 2);
    }
    // Leaving the scope released both references, so the destructor ran exactly once.
    EXPECT_EQ(destroyed, 1);
    EXPECT_FALSE(sawRenderer);
    EXPECT_FALSE(Renderer::GetRenderer());
}

TEST(RendererAccessTest, DestroyingAnotherRendererKeepsTheSingleOne) {
    auto single = RendererTest::CreateRecordingRenderer();
    {
        // This renderer is never passed to SetRenderer, and its destruction must not clear the one
        // made by CreateRecordingRenderer.
        SmartPointer<RendererTest::RecordingRenderer> other(ENGINE_NEW RendererTest::RecordingRenderer());
    }
    EXPECT_EQ(Renderer::GetRenderer().Get(), single.Get());
}

TEST(RendererAccessTest, ExtensionsMatchWholeNamesExactly) {
    // A double space and a trailing space must not produce empty names.
    EXPECT_EQ(Renderer::SplitExtensionString("GL_ARB_multitexture  GL_ARB_texture_non_power_of_two GL_EXT_x "),
              (std::vector<std::string>{"GL_ARB_multitexture", "GL_ARB_texture_non_power_of_two", "GL_EXT_x"}));
    EXPECT_TRUE(Renderer::SplitExtensionString(nullptr).empty());
    EXPECT_TRUE(Renderer::SplitExtensionString("").empty());

    auto renderer = RendererTest::CreateRecordingRenderer();
    renderer->SetExtensionList(Renderer::SplitExtensionString("GL_ARB_multitexture GL_ARB_texture_non_power_of_two"));
    // A prefix, a longer name, a different case, a trailing space and the empty string must all
    // miss.
    const struct { const char* name; bool supported; } table[] = {
        {"GL_ARB_texture_non_power_of_two", true},
        {"GL_ARB_multitexture", true},
        {"GL_ARB_texture_non_power_of", false},
        {"GL_ARB_multitexture2", false},
        {"gl_arb_multitexture", false},
        {"GL_ARB_multitexture ", false},
        {"", false},
    };
    for (const auto& row : table) EXPECT_EQ(Renderer::IsExtensionSupported(row.name), row.supported) << row.name;
}

}  // namespace
