#pragma once
// Renderer::TextureCache: every live OpenGL texture and a map from file name
// to texture, so that each file is loaded once however many sprites, fonts
// and skins use it. The cache holds no references: a texture lives while
// counted references to it exist, and its destruction takes it out of the
// cache, so a later request of the same name loads the file again.
//
// The renderer owns one cache for as long as it has a GL context. The cache
// constructed last is the current one, which Renderer::GetTexture uses. When
// a cache dies it detaches every texture still alive: such a texture then
// outlives the GL context, so its destructor (and Reload, ReleaseHandle) no
// longer touches GL or the cache.

#include "Core_MemoryPool.h"
#include "Core_SmartPointer.h"
#include "Core_String.h"
#include "Renderer_ITexture.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Renderer {

class PictureLoader;
class TextureOGL;

class TextureCache {
public:
    // Becomes the current cache. Needs a current GL context for as long as
    // textures are loaded through it.
    TextureCache();
    // Detaches every live texture; clears the current cache when it is this.
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // The current cache, or none.
    static TextureCache* GetCurrent();

    // The texture of `name` (exact string, case-sensitive), loaded on first
    // request. A texture already present is returned as it is, whatever
    // `mipmaps` says: the first request for a name decides. Missing or
    // unreadable files give the test pattern, never none.
    Core::SmartPointer<ITexture> GetTexture(std::string_view name, bool mipmaps);

    // Prepares the image files among `names` ahead of their first request:
    // worker threads decode them and make their levels, and GetTexture
    // uploads a name's picture when it first asks for it (waiting for it, or
    // preparing it then, when the workers have not finished it). Returns at
    // once. Preloading counts as the first request: it decides the mipmaps.
    // Names already live or already preloaded, and names that are not image
    // files (raw surfaces load at their first request), are passed over; a
    // file that does not decode still gives the test pattern. A preloaded
    // picture waits, in memory, until its name is requested or the cache
    // ends.
    void Preload(const std::vector<std::string>& names, bool mipmaps);
    // Whether `name` waits in the preload (prepared or not yet).
    bool IsPreloaded(std::string_view name) const;

    // The live texture of `name`, or none; loads nothing.
    Core::SmartPointer<ITexture> Find(std::string_view name) const;
    // The number of live textures.
    int GetTextureCount() const { return static_cast<int>(textures_.size()); }
    // The number of textures this cache has loaded so far (a name loaded
    // again after its texture died counts again; finding a live texture
    // does not count).
    std::uint64_t GetLoadCount() const { return loadCount_; }

    // Treats the GL implementation as lacking non-power-of-two textures, so
    // images are fitted to powers of two (for testing the scaling path on
    // drivers that have the extension).
    void SetPowerOfTwoForced(bool forced) { powerOfTwoForced_ = forced; }
    bool IsPowerOfTwoForced() const { return powerOfTwoForced_; }

private:
    friend class TextureOGL;
    struct Preloaded;
    void Add(TextureOGL* texture);
    void Remove(TextureOGL* texture);

    using NameMap = std::unordered_map<Core::String, TextureOGL*, std::hash<Core::String>,
                                       std::equal_to<Core::String>,
                                       Core::PoolAllocator<std::pair<const Core::String, TextureOGL*>>>;
    std::vector<TextureOGL*, Core::PoolAllocator<TextureOGL*>> textures_;
    NameMap names_;
    bool powerOfTwoForced_ = false;
    std::uint64_t loadCount_ = 0;
    // Names preloaded and not yet requested, with the size limits their
    // pictures were fitted under.
    std::unordered_map<std::string, std::shared_ptr<Preloaded>> preloaded_;
    std::unique_ptr<PictureLoader> loader_;
};

// GetTexture of the current cache; none when there is no cache (no renderer,
// so no GL context to load into).
Core::SmartPointer<ITexture> GetTexture(std::string_view name, bool mipmaps);
// Preload of the current cache; nothing when there is no cache.
void PreloadTextures(const std::vector<std::string>& names, bool mipmaps);

// Texture names stored in save games and network object streams are relative
// to the resources folder ("Sprites\Player.png"), so that a saved name never
// depends on where the game is installed and a received one can only name a
// resource.
//
// The full engine path (executable directory + "\Resources\" + stored) of a
// stored name; false when the name is empty, absolute (a leading separator or
// a drive letter) or has a ".." component.
bool ResolveStoredTexturePath(std::string_view stored, Core::String& fullPath);
// The stored form of a full texture path: the part after the executable
// directory's "\Resources\" (either separator), or the name unchanged when it
// does not lie there.
Core::String MakeStoredTexturePath(std::string_view fullPath);

}  // namespace Renderer
