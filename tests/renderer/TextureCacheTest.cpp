// OpenGL textures through the cache: one texture per name, the first request
// deciding the mipmaps, power-of-two fitting and mip chains as uploaded,
// orientation in texture memory, the test pattern, and textures that outlive
// their cache or are reloaded.

#include "GLTestSupport.h"
#include "Engine_Viewport.h"
#include "Renderer_Surface.h"
#include "Renderer_TextureCache.h"
#include "Renderer_TextureOGL.h"
#include "TextureFixtures.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using TextureTest::Rgba;
using TestSupport::TempFolder;

class TextureCacheTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { context_ = new RendererTest::GLTestContext(); }
    static void TearDownTestSuite() {
        delete context_;
        context_ = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(context_->IsCurrent());
        cache_ = std::make_unique<Renderer::TextureCache>();
    }

    // A solid opaque image file of the given size.
    std::string Image(const std::string& name, int width, int height) {
        const std::string path = folder_.Path(name);
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4, 200);
        EXPECT_TRUE(TestSupport::WriteImage(path, width, height, rgba));
        return path;
    }

    static std::pair<int, int> LevelSize(const Core::SmartPointer<Renderer::ITexture>& texture, int level) {
        GLint width = 0, height = 0;
        glBindTexture(GL_TEXTURE_2D, texture->GetHandle());
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &height);
        return {width, height};
    }

    // Level 0 as RGBA bytes, rows as stored (first row first).
    static std::vector<std::uint8_t> Texels(const Core::SmartPointer<Renderer::ITexture>& texture) {
        const auto [width, height] = LevelSize(texture, 0);
        std::vector<std::uint8_t> texels(static_cast<std::size_t>(width) * height * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        return texels;
    }

    static RendererTest::GLTestContext* context_;
    TempFolder folder_{"textures"};
    std::unique_ptr<Renderer::TextureCache> cache_;
};

RendererTest::GLTestContext* TextureCacheTest::context_ = nullptr;

TEST_F(TextureCacheTest, OneTexturePerExactNameAndTheFirstRequestDecidesMipmaps) {
    const std::string lower = Image("a.png", 8, 8);
    const std::string upper = folder_.Path("A.PNG");  // found through the case-insensitive lookup

    auto first = Renderer::GetTexture(lower, false);
    auto again = Renderer::GetTexture(lower, true);
    ASSERT_TRUE(first);
    EXPECT_EQ(first.Get(), again.Get());
    EXPECT_FALSE(again->HasMipmaps());
    EXPECT_EQ(first->GetName().ToStdString(), lower);
    EXPECT_EQ(first->GetType(), 1);
    EXPECT_EQ(first->GetFormat(), 0);

    auto other = Renderer::GetTexture(upper, true);
    EXPECT_NE(other.Get(), first.Get());
    EXPECT_EQ(other->GetWidth(), 8);  // decoded as an image, not a raw surface
    EXPECT_TRUE(other->HasMipmaps());
    EXPECT_EQ(cache_->GetTextureCount(), 2);

    // The cache holds no reference: the last one gone, the name loads anew
    // with the mipmap flag of the new request.
    first = nullptr;
    again = nullptr;
    EXPECT_EQ(cache_->GetTextureCount(), 1);
    EXPECT_FALSE(cache_->Find(lower));
    auto reloaded = Renderer::GetTexture(lower, true);
    EXPECT_TRUE(reloaded->HasMipmaps());
    EXPECT_EQ(cache_->GetTextureCount(), 2);
}

TEST_F(TextureCacheTest, FittedToPowersOfTwoWhileReportingTheFileSize) {
    cache_->SetPowerOfTwoForced(true);
    struct Case {
        const char* name;
        int width, height;
        int uploadedWidth, uploadedHeight;
    };
    const Case cases[] = {
        {"wide.png", 300, 200, 256, 256},
        {"tie.bmp", 96, 96, 128, 128},
        {"exact.png", 64, 32, 64, 32},
    };
    for (const Case& c : cases) {
        auto texture = Renderer::GetTexture(Image(c.name, c.width, c.height), false);
        EXPECT_EQ(texture->GetWidth(), c.width) << c.name;
        EXPECT_EQ(texture->GetHeight(), c.height) << c.name;
        EXPECT_EQ(LevelSize(texture, 0), std::make_pair(c.uploadedWidth, c.uploadedHeight)) << c.name;
        EXPECT_EQ(LevelSize(texture, 1), std::make_pair(0, 0)) << c.name;
    }

    // A raw surface goes through the GLU scaler: 3 x 5 becomes 4 x 4.
    const std::string raw = folder_.Path("odd.surf");
    TestSupport::WriteBytes(raw, TextureTest::RawSurfaceBytes(0, 3, 5, 12, std::vector<std::uint8_t>(60, 77)));
    auto surfaceTexture = Renderer::GetTexture(raw, false);
    EXPECT_EQ(surfaceTexture->GetWidth(), 3);
    EXPECT_EQ(LevelSize(surfaceTexture, 0), std::make_pair(4, 4));
}

TEST_F(TextureCacheTest, MipChainDownToOneByOne) {
    auto texture = Renderer::GetTexture(Image("strip.png", 256, 64), true);
    ASSERT_TRUE(texture->HasMipmaps());
    const std::pair<int, int> expected[] = {{256, 64}, {128, 32}, {64, 16}, {32, 8}, {16, 4},
                                            {8, 2},    {4, 1},    {2, 1},   {1, 1}, {0, 0}};
    for (int level = 0; level < 10; ++level) EXPECT_EQ(LevelSize(texture, level), expected[level]) << level;
}

TEST_F(TextureCacheTest, ImageRowsUploadedBottomFirst) {
    const std::string path = folder_.Path("bands.png");
    // Top row red, bottom row blue.
    const std::vector<std::uint8_t> rgba = {255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255};
    ASSERT_TRUE(TestSupport::WriteImage(path, 2, 2, rgba));
    const auto texels = Texels(Renderer::GetTexture(path, false));
    ASSERT_EQ(texels.size(), 16u);
    EXPECT_EQ(TextureTest::FromBytes(&texels[0]), Rgba(0, 0, 255, 255));
    EXPECT_EQ(TextureTest::FromBytes(&texels[8]), Rgba(255, 0, 0, 255));
}

TEST_F(TextureCacheTest, UnusableFilesGiveTheTestPattern) {
    TestSupport::WriteBytes(folder_.Path("corrupt.png"), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17});
    for (const std::string& name : {folder_.Path("missing.tga"), folder_.Path("missing.png"), folder_.Path("corrupt.png")}) {
        auto texture = Renderer::GetTexture(name, false);
        ASSERT_TRUE(texture) << name;
        EXPECT_EQ(texture->GetWidth(), 256) << name;
        EXPECT_EQ(texture->GetHeight(), 256) << name;
        const auto texels = Texels(texture);
        ASSERT_EQ(texels.size(), 256u * 256u * 4u);
        const std::size_t x = 37, y = 200;
        EXPECT_EQ(TextureTest::FromBytes(&texels[(y * 256 + x) * 4]), Rgba(37 ^ 200, 37 ^ 200, 37 ^ 200, 255)) << name;
    }
}

// A texture or a viewport background named by save data may be a pipe: the
// test pattern, without opening it.
TEST_F(TextureCacheTest, PipesGiveTheTestPatternWithoutBlocking) {
    ASSERT_EQ(mkfifo(folder_.Path("pipe.png").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(folder_.Path("pipe.surf").c_str(), 0600), 0);
    for (const std::string& name : {folder_.Path("pipe.png"), folder_.Path("pipe.surf")}) {
        auto texture = Renderer::GetTexture(name, true);
        ASSERT_TRUE(texture) << name;
        EXPECT_EQ(texture->GetWidth(), 256) << name;
    }
    Engine::Viewport viewport(0, 0, 64, 64);
    viewport.SetBackground(folder_.Path("pipe.png"));
    ASSERT_TRUE(viewport.GetBackground());
    EXPECT_EQ(viewport.GetBackground()->GetWidth(), 256);
}

TEST_F(TextureCacheTest, ReloadAndReleaseDeleteTheOldTexture) {
    auto texture = Renderer::GetTexture(Image("reload.png", 4, 4), false);
    GLuint highest = texture->GetHandle();
    for (int i = 0; i < 3; ++i) {
        texture->Reload();
        highest = std::max<GLuint>(highest, texture->GetHandle());
    }
    const GLuint fresh = texture->GetHandle();
    EXPECT_EQ(LevelSize(texture, 0), std::make_pair(4, 4));
    // This is the only texture alive in the context: no other name the
    // reloads went through may still hold a texture.
    for (GLuint name = 1; name <= highest; ++name) EXPECT_EQ(glIsTexture(name) == GL_TRUE, name == fresh) << name;

    texture->ReleaseHandle();
    EXPECT_EQ(texture->GetHandle(), 0u);
    EXPECT_FALSE(glIsTexture(fresh));
    texture->ReleaseHandle();  // nothing left to delete
}

TEST_F(TextureCacheTest, TextureOutlivingItsCacheLeavesGLAndTheCacheAlone) {
    auto texture = Renderer::GetTexture(Image("stray.png", 4, 4), false);
    const GLuint handle = texture->GetHandle();
    auto* ogl = static_cast<Renderer::TextureOGL*>(texture.Get());
    ASSERT_TRUE(ogl->IsAttached());

    cache_.reset();  // the renderer going away
    EXPECT_EQ(Renderer::TextureCache::GetCurrent(), nullptr);
    EXPECT_FALSE(Renderer::GetTexture("anything.png", false));
    EXPECT_FALSE(ogl->IsAttached());

    // Neither touches the freed cache (the sanitizer build would see it) nor
    // calls GL: the name stays allocated in this still-living context.
    texture->Reload();
    EXPECT_EQ(texture->GetHandle(), handle);
    texture = nullptr;
    EXPECT_TRUE(glIsTexture(handle));
    glDeleteTextures(1, &handle);
}

TEST_F(TextureCacheTest, TheLastCacheMadeIsCurrentUntilItDies) {
    EXPECT_EQ(Renderer::TextureCache::GetCurrent(), cache_.get());
    {
        Renderer::TextureCache second;
        EXPECT_EQ(Renderer::TextureCache::GetCurrent(), &second);
    }
    EXPECT_EQ(Renderer::TextureCache::GetCurrent(), nullptr);
}

}  // namespace

// Pictures prepared ahead on the cache's workers: what GetTexture answers
// afterwards is what it answers without the preload.
class TexturePreloadTest : public TextureCacheTest {
protected:
    // A picture with a gradient and a clear corner, so that levels and the
    // fringe fill show.
    std::string Picture(const std::string& name, int width, int height) {
        const std::string path = folder_.Path(name);
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
                p[0] = static_cast<std::uint8_t>(x * 255 / width);
                p[1] = static_cast<std::uint8_t>(y * 255 / height);
                p[2] = static_cast<std::uint8_t>((x + y) % 256);
                p[3] = (x < width / 4 && y < height / 4) ? 0 : 255;
            }
        EXPECT_TRUE(TestSupport::WriteImage(path, width, height, rgba));
        return path;
    }
    static std::vector<std::uint8_t> LevelTexels(const Core::SmartPointer<Renderer::ITexture>& texture, int level) {
        const auto [width, height] = LevelSize(texture, level);
        std::vector<std::uint8_t> texels(static_cast<std::size_t>(width) * height * 4);
        glBindTexture(GL_TEXTURE_2D, texture->GetHandle());
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        return texels;
    }
    // Every level of `a` equals the same level of `b`.
    static void ExpectSameLevels(const Core::SmartPointer<Renderer::ITexture>& a,
                                 const Core::SmartPointer<Renderer::ITexture>& b, const std::string& what) {
        EXPECT_EQ(a->GetWidth(), b->GetWidth()) << what;
        EXPECT_EQ(a->GetHeight(), b->GetHeight()) << what;
        EXPECT_EQ(a->HasMipmaps(), b->HasMipmaps()) << what;
        for (int level = 0; level < 14; ++level) {
            ASSERT_EQ(LevelSize(a, level), LevelSize(b, level)) << what << " level " << level;
            EXPECT_TRUE(LevelTexels(a, level) == LevelTexels(b, level)) << what << " level " << level;
        }
    }
};

TEST_F(TexturePreloadTest, PreloadedTexturesEqualTexturesLoadedOnRequest) {
    const std::string photo = Picture("photo.png", 300, 170);
    const std::string odd = Picture("odd.png", 77, 45);
    const std::string missing = folder_.Path("missing.png");
    const std::string raw = folder_.Path("raw.surf");
    TestSupport::WriteBytes(raw, TextureTest::RawSurfaceBytes(0, 2, 2, 8, std::vector<std::uint8_t>(16, 90)));
    TestSupport::WriteBytes(folder_.Path("corrupt.png"), {0x89, 'P', 'N', 'G', 1, 2, 3});
    const std::string corrupt = folder_.Path("corrupt.png");

    // The same files loaded on request, in a cache of their own.
    std::vector<Core::SmartPointer<Renderer::ITexture>> expected;
    {
        Renderer::TextureCache plain;
        for (const std::string& name : {photo, odd, missing, corrupt}) expected.push_back(plain.GetTexture(name, true));
        expected.push_back(plain.GetTexture(raw, false));
        // Compared below while the plain cache lives (it is the current one
        // now): the preload goes through the test's own cache explicitly.
        cache_->Preload({photo, odd, missing, photo, corrupt, raw}, true);
        EXPECT_TRUE(cache_->IsPreloaded(photo));
        EXPECT_TRUE(cache_->IsPreloaded(missing));
        EXPECT_FALSE(cache_->IsPreloaded(raw));  // raw surfaces load on request
        EXPECT_EQ(cache_->GetTextureCount(), 0);  // nothing uploaded before it is asked for

        // Asked in another order than preloaded, with another mipmap flag:
        // the preload was the first request.
        const std::string names[] = {corrupt, odd, photo, missing};
        const int expectedIndex[] = {3, 1, 0, 2};
        for (int i = 0; i < 4; ++i) {
            auto texture = cache_->GetTexture(names[i], false);
            ASSERT_TRUE(texture) << names[i];
            EXPECT_FALSE(cache_->IsPreloaded(names[i]));
            EXPECT_EQ(texture.Get(), cache_->GetTexture(names[i], true).Get()) << names[i];
            ExpectSameLevels(texture, expected[static_cast<std::size_t>(expectedIndex[i])], names[i]);
            expected.push_back(texture);  // held, so later requests share it
        }
        auto rawTexture = cache_->GetTexture(raw, false);
        ExpectSameLevels(rawTexture, expected[4], raw);
        EXPECT_EQ(expected[8]->GetWidth(), 256);  // the missing file: the test pattern
        EXPECT_EQ(cache_->GetTextureCount(), 5);

        // A name already live is not preloaded again.
        cache_->Preload({photo}, false);
        EXPECT_FALSE(cache_->IsPreloaded(photo));
        EXPECT_EQ(cache_->GetTexture(photo, false).Get(), expected[7].Get());
        for (auto& texture : expected) texture = nullptr;
    }
}

TEST_F(TexturePreloadTest, RequestedBeforeItsPreloadFinishedAndCacheGoingAwayWithPreloadsPending) {
    std::vector<std::string> names;
    for (int i = 0; i < 12; ++i) names.push_back(Picture("big" + std::to_string(i) + ".png", 640, 480));
    // Asked at once, from the last: the workers are still busy with the first
    // ones, the last is prepared by the request itself or waited for.
    Renderer::PreloadTextures(names, true);
    std::vector<Core::SmartPointer<Renderer::ITexture>> textures;
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        textures.push_back(Renderer::GetTexture(*name, false));
        EXPECT_TRUE(textures.back()->HasMipmaps()) << *name;
        EXPECT_EQ(LevelSize(textures.back(), 9), std::make_pair(1, 1)) << *name;
    }
    const std::string plain = folder_.Path("plain.png");
    std::filesystem::copy_file(names[0], plain);
    ExpectSameLevels(textures.back(), Renderer::GetTexture(plain, true), names[0]);
    textures.clear();

    // A cache that goes away with pictures still being prepared waits for
    // its workers and leaves nothing behind.
    Renderer::PreloadTextures(names, true);
    cache_.reset();
    Renderer::PreloadTextures(names, true);  // no cache: nothing
    EXPECT_FALSE(Renderer::GetTexture(names[0], true));
}

// The fitting changed between the preload and the request (power-of-two
// sizes forced): the texture is fitted as the request finds things.
TEST_F(TexturePreloadTest, FittingAsAtTheRequest) {
    const std::string path = Picture("wide.png", 300, 200);
    cache_->Preload({path}, false);
    cache_->SetPowerOfTwoForced(true);
    auto texture = cache_->GetTexture(path, false);
    EXPECT_EQ(texture->GetWidth(), 300);
    EXPECT_EQ(LevelSize(texture, 0), std::make_pair(256, 256));
}
