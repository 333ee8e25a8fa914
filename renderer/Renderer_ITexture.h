#pragma once
// Renderer::ITexture: a counted texture as the renderer and the texture-unit
// states see it. Textures are obtained by path from the texture cache
// (Renderer::GetTexture, Renderer_TextureCache.h), which implements this
// interface on OpenGL.

#include "Core_Object.h"
#include "Core_String.h"

#include <cstdint>

namespace Renderer {

class TextureCoverage;

class ITexture : public Core::Object {
public:
    // The image size as read from its file (not the uploaded size when it had
    // to be scaled).
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    // 0: four 8-bit channels, red, green, blue, alpha.
    virtual int GetFormat() const = 0;
    // 1: two-dimensional; anything else is bound as one-dimensional.
    virtual int GetType() const = 0;
    // The OpenGL texture name.
    virtual std::uint32_t GetHandle() const = 0;
    // Loads the image again, replacing the OpenGL texture (the old name is
    // deleted first).
    virtual void Reload() = 0;
    // Deletes the OpenGL texture; the object stays. (Not called Release:
    // that name is the reference count's.)
    virtual void ReleaseHandle() = 0;
    virtual bool HasMipmaps() const = 0;
    // The file name the texture was requested by, exactly as requested.
    // Textures that do not come from a file have an empty name.
    virtual const Core::String& GetName() const;
    // What the alpha of level 0 lets a drawer leave out (see
    // Renderer_TextureCoverage.h), made on first use; none when unknown.
    // Valid until the texture is loaded again or released.
    virtual TextureCoverage* GetCoverage() { return nullptr; }

    // What the renderer last sent to this texture's OpenGL object. Filters
    // and wraps belong to the texture object, so the renderer keeps their
    // record here and sends only what differs. A record made for another
    // OpenGL name, or by an earlier renderer (`epoch`), counts as unknown; a
    // zero parameter is unknown.
    struct SentParameters {
        std::uint32_t epoch = 0;
        std::uint32_t handle = 0;
        std::int32_t magnification = 0;
        std::int32_t minification = 0;
        std::int32_t wrapS = 0;
        std::int32_t wrapT = 0;
    };
    SentParameters& GetSentParameters() const { return sentParameters_; }

private:
    mutable SentParameters sentParameters_;
};

}  // namespace Renderer
