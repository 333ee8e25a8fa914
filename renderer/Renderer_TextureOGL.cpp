#include "Renderer_TextureOGL.h"

#include "Renderer_GLMapping.h"
#include "Renderer_IRenderer.h"
#include "Renderer_Image.h"
#include "Renderer_Surface.h"
#include "Renderer_TextureCache.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

CORE_IMPLEMENT_CLASS_NAME(Renderer::TextureOGL, "Renderer::TextureOGL")

namespace Renderer {

namespace {

// Rows are tightly packed: set the unpack alignment to 1 for the upload and
// give the previous value back afterwards.
class TightUnpacking {
public:
    TightUnpacking() {
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &saved_);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    }
    ~TightUnpacking() { glPixelStorei(GL_UNPACK_ALIGNMENT, saved_); }
    TightUnpacking(const TightUnpacking&) = delete;
    TightUnpacking& operator=(const TightUnpacking&) = delete;

private:
    GLint saved_ = 4;
};

// Larger textures get no coverage: reading them back would cost more than
// it saves.
constexpr int kMaxCoverageSide = 4096;

// Uploading binds the new texture; the texture the renderer had bound there
// is bound again afterwards, so that what the renderer believes is bound
// (and sends texture parameters to) stays true.
class KeepBinding {
public:
    KeepBinding() { glGetIntegerv(GL_TEXTURE_BINDING_2D, &saved_); }
    ~KeepBinding() { glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(saved_)); }
    KeepBinding(const KeepBinding&) = delete;
    KeepBinding& operator=(const KeepBinding&) = delete;

private:
    GLint saved_ = 0;
};

int MaxTextureSize() {
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    // Without an answer, the smallest maximum OpenGL guarantees.
    if (size <= 0) size = 64;
    return std::min<int>(size, kMaxSurfaceSize);
}

}  // namespace

TextureOGL::TextureOGL(TextureCache& cache, std::string_view name, bool mipmaps) : name_(name), cache_(&cache) {
    Load(mipmaps);
    cache.Add(this);
}

TextureOGL::TextureOGL(TextureCache& cache, std::string_view name, bool mipmaps, const PreparedPicture* picture)
    : name_(name), cache_(&cache) {
    mipmapsRequested_ = hasMipmaps_ = mipmaps;
    if (picture) {
        UploadPicture(*picture);
    } else {
        // The image did not decode: the same test pattern as a first request
        // gives.
        Surface pattern;
        pattern.MakeTestPattern();
        UploadSurface(pattern, true, MaxTextureSize());
    }
    cache.Add(this);
}

TextureOGL::~TextureOGL() {
    // A texture that outlived its cache outlived the GL context too: there is
    // nothing left to unregister from or to delete in.
    if (!cache_) return;
    cache_->Remove(this);
    DeleteHandle();
}

void TextureOGL::Reload() {
    if (!cache_) return;
    // Bound where it was: the new texture takes the old one's place.
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    const bool wasBound = handle_ != 0 && static_cast<std::uint32_t>(bound) == handle_;
    DeleteHandle();
    Load(mipmapsRequested_);
    if (wasBound) glBindTexture(GL_TEXTURE_2D, handle_);
}

void TextureOGL::ReleaseHandle() {
    if (cache_) DeleteHandle();
    handle_ = 0;
}

void TextureOGL::DeleteHandle() {
    coverage_.reset();
    coverageTried_ = false;
    if (handle_ != 0) {
        const GLuint handle = handle_;
        glDeleteTextures(1, &handle);
    }
    handle_ = 0;
    // A new OpenGL texture starts with OpenGL's parameters.
    GetSentParameters() = SentParameters();
}

TextureCoverage* TextureOGL::GetCoverage() {
    if (coverageTried_) return coverage_.get();
    coverageTried_ = true;
    if (!cache_ || handle_ == 0) return nullptr;
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, handle_);
    GLint width = 0, height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    if (width > 0 && height > 0 && width <= kMaxCoverageSide && height <= kMaxCoverageSide) {
        // Written whole by the read-back, in the order the pictures are
        // uploaded in (the coverage reads only the alpha byte, the fourth
        // either way).
        Core::ByteBuffer pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u);
        {
            const TightPacking packing;
            glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
        }
        if (glGetError() == GL_NO_ERROR) coverage_ = std::make_unique<TextureCoverage>(width, height, pixels.data());
    }
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    return coverage_.get();
}

void TextureOGL::QueryFitting(const TextureCache& cache, bool& npot, int& maxSize) {
    maxSize = MaxTextureSize();
    npot = !cache.IsPowerOfTwoForced() && IsExtensionSupported("GL_ARB_texture_non_power_of_two");
}

void TextureOGL::Load(bool mipmaps) {
    int maxSize = 0;
    bool npot = false;
    QueryFitting(*cache_, npot, maxSize);
    mipmapsRequested_ = hasMipmaps_ = mipmaps;
    width_ = height_ = format_ = 0;

    if (HasImageExtension(name_.View())) {
        if (LoadImage(npot, maxSize)) return;
        // An image that does not decode is not reinterpreted as raw bytes.
        Surface pattern;
        pattern.MakeTestPattern();
        UploadSurface(pattern, npot, maxSize);
        return;
    }
    Surface surface(name_.View());
    UploadSurface(surface, npot, maxSize);
}

bool TextureOGL::LoadImage(bool npot, int maxSize) {
    PreparedPicture picture;
    if (!PreparePicture(name_.View(), npot, maxSize, mipmapsRequested_, picture)) return false;
    UploadPicture(picture);
    return true;
}

void TextureOGL::UploadPicture(const PreparedPicture& picture) {
    width_ = picture.width;
    height_ = picture.height;
    format_ = 0;
    TightUnpacking unpacking;
    KeepBinding binding;
    GLuint handle = 0;
    glGenTextures(1, &handle);
    handle_ = handle;
    glBindTexture(GL_TEXTURE_2D, handle);
    for (std::size_t i = 0; i < picture.levels.size(); ++i) {
        const PictureLevel& level = picture.levels[i];
        glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), GL_RGBA8, level.width, level.height, 0, GL_BGRA,
                     GL_UNSIGNED_BYTE, level.bgra.data());
    }
}

void TextureOGL::UploadSurface(const Surface& surface, bool npot, int maxSize) {
    format_ = 0;
    width_ = surface.GetWidth();
    height_ = surface.GetHeight();
    handle_ = 0;

    TightUnpacking unpacking;
    KeepBinding binding;
    GLuint handle = 0;
    glGenTextures(1, &handle);
    handle_ = handle;
    glBindTexture(GL_TEXTURE_2D, handle);

    if (mipmapsRequested_) {
        hasMipmaps_ = true;
        gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, surface.GetPixels());
        return;
    }
    hasMipmaps_ = false;
    const bool tooLarge = width_ > maxSize || height_ > maxSize;
    const bool needsPowerOfTwo = !npot && (!IsPowerOfTwo(width_) || !IsPowerOfTwo(height_));
    if (tooLarge || needsPowerOfTwo) {
        const int fittedWidth = std::min(NearestPowerOfTwo(width_), maxSize);
        const int fittedHeight = std::min(NearestPowerOfTwo(height_), maxSize);
        std::vector<std::uint8_t> scaled(static_cast<std::size_t>(fittedWidth) * fittedHeight * 4);
        gluScaleImage(GL_RGBA, width_, height_, GL_UNSIGNED_BYTE, surface.GetPixels(), fittedWidth, fittedHeight,
                      GL_UNSIGNED_BYTE, scaled.data());
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, fittedWidth, fittedHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     scaled.data());
        return;
    }
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE, surface.GetPixels());
}

}  // namespace Renderer
