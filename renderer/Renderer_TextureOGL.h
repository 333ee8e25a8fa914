#pragma once
// Renderer::TextureOGL: a texture loaded from a file into OpenGL. Made only by
// the texture cache (Renderer_TextureCache.h).
//
// Images (".PNG", ".BMP", ".JPG") are uploaded with their own mip levels, each
// made from the level above (Renderer_Image.h); when the implementation lacks
// non-power-of-two textures, or the image exceeds GL_MAX_TEXTURE_SIZE, it is
// fitted to the nearest power of two (limited to the maximum) while GetWidth
// and GetHeight keep reporting the file's size. Other names are read as raw
// surfaces and uploaded through GLU. Rows are uploaded bottom first. No filter
// or wrap parameter is set here: the texture-unit states set them.

#include "Core_ClassRegistry.h"
#include "Core_String.h"
#include "Renderer_ITexture.h"
#include "Renderer_TextureCoverage.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace Renderer {

class Surface;
class TextureCache;
struct PreparedPicture;

class TextureOGL : public ITexture {
    CORE_DECLARE_CLASS_NAME(TextureOGL)
public:
    ~TextureOGL() override;
    TextureOGL(const TextureOGL&) = delete;
    TextureOGL& operator=(const TextureOGL&) = delete;
    // The object's stream reader stays visible beside the private upload.
    using ITexture::Load;

    int GetWidth() const override { return width_; }
    int GetHeight() const override { return height_; }
    int GetFormat() const override { return format_; }
    int GetType() const override { return 1; }
    std::uint32_t GetHandle() const override { return handle_; }
    void Reload() override;
    void ReleaseHandle() override;
    bool HasMipmaps() const override { return hasMipmaps_; }
    const Core::String& GetName() const override { return name_; }
    // Read back from OpenGL's level 0 the first time; the GL context must be
    // current.
    TextureCoverage* GetCoverage() override;

    // Whether the texture still belongs to a live cache (and so to a live GL
    // context).
    bool IsAttached() const { return cache_ != nullptr; }

private:
    friend class TextureCache;
    // Loads at once; the GL context of `cache` must be current.
    TextureOGL(TextureCache& cache, std::string_view name, bool mipmaps);
    // Uploads a picture the cache prepared ahead (its levels as made for
    // `mipmaps`); without one, the image did not decode and the texture is
    // the test pattern.
    TextureOGL(TextureCache& cache, std::string_view name, bool mipmaps, const PreparedPicture* picture);

    // Whether images keep their size and the largest side allowed, for
    // images loaded through `cache` (the GL context must be current).
    static void QueryFitting(const TextureCache& cache, bool& npot, int& maxSize);
    void Load(bool mipmaps);
    bool LoadImage(bool npot, int maxSize);
    void UploadPicture(const PreparedPicture& picture);
    void UploadSurface(const Surface& surface, bool npot, int maxSize);
    void DeleteHandle();

    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::uint32_t handle_ = 0;
    std::int32_t format_ = 0;
    Core::String name_;
    bool mipmapsRequested_ = false;
    bool hasMipmaps_ = false;
    TextureCache* cache_ = nullptr;
    std::unique_ptr<TextureCoverage> coverage_;
    bool coverageTried_ = false;
};

}  // namespace Renderer
