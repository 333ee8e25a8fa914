/*
 * Keeps the current texture cache in a global and maps names to live OpenGL textures. GetTexture
 * serves a live texture if one exists, else uploads a preloaded picture whose fitting still
 * matches, else loads the file. Preload submits image names to a worker-thread loader that is
 * created the first time it is needed. Free functions route to the current cache, and others
 * convert texture paths between the resource-relative stored form and full engine paths.
 */
#include "Renderer_TextureCache.h"

#include "PAL_Process.h"
#include "Renderer_PictureLoader.h"
#include "Renderer_Surface.h"
#include "Renderer_TextureOGL.h"

#include <algorithm>
#include <cctype>

namespace Renderer {

namespace {

// Set by each constructor, so the cache built last wins; only that same cache's destructor clears
// it.
TextureCache* g_currentCache = nullptr;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

struct TextureCache::Preloaded {
    std::shared_ptr<PictureLoader::Job> job;
};

TextureCache::TextureCache() { g_currentCache = this; }

TextureCache::~TextureCache() {
    // Pending preloads and the loader go first; then every texture still alive loses its cache
    // pointer, so its later destruction does not reach this object.
    preloaded_.clear();
    loader_.reset();
    for (TextureOGL* texture : textures_) texture->cache_ = nullptr;
    textures_.clear();
    names_.clear();
    if (g_currentCache == this) g_currentCache = nullptr;
}

TextureCache* TextureCache::GetCurrent() { return g_currentCache; }

Core::SmartPointer<ITexture> TextureCache::GetTexture(std::string_view name, bool mipmaps) {
    Core::String key(name);
    auto found = names_.find(key);
    if (found != names_.end() && found->second) return Core::SmartPointer<ITexture>(found->second);
    Core::SmartPointer<ITexture> texture;
    auto preloaded = preloaded_.find(std::string(name));
    if (preloaded != preloaded_.end()) {
        // The entry is taken out before waiting, so a name is uploaded from its preload at most
        // once.
        const std::shared_ptr<PictureLoader::Job> job = std::move(preloaded->second->job);
        preloaded_.erase(preloaded);
        loader_->Wait(*job);
        bool npot = false;
        int maxSize = 0;
        TextureOGL::QueryFitting(*this, npot, maxSize);
        // The picture was fitted under limits queried at preload time; a mismatch, say maxSize
        // 2048 then 1024, discards it and reloads the file. Either way the preload's mipmaps
        // choice wins over this call's.
        if (job->npot == npot && job->maxSize == maxSize) {
            texture = ENGINE_NEW TextureOGL(*this, name, job->mipmaps, job->decoded ? &job->picture : nullptr);
        } else {
            // The fitting changed since the preload: load the file afresh.
            texture = ENGINE_NEW TextureOGL(*this, name, job->mipmaps);
        }
    } else {
        texture = ENGINE_NEW TextureOGL(*this, name, mipmaps);
    }
    names_[std::move(key)] = static_cast<TextureOGL*>(texture.Get());
    return texture;
}

void TextureCache::Preload(const std::vector<std::string>& names, bool mipmaps) {
    bool npot = false;
    int maxSize = 0;
    bool queried = false;
    for (const std::string& name : names) {
        if (!HasImageExtension(name) || preloaded_.count(name) != 0) continue;
        auto live = names_.find(Core::String(name));
        if (live != names_.end() && live->second) continue;
        // Limits are queried at most once per call, and only when some name is actually submitted.
        if (!queried) {
            TextureOGL::QueryFitting(*this, npot, maxSize);
            queried = true;
        }
        if (!loader_) loader_ = std::make_unique<PictureLoader>(PictureLoader::DefaultWorkerCount());
        auto entry = std::make_shared<Preloaded>();
        entry->job = loader_->Submit(name, npot, maxSize, mipmaps);
        preloaded_.emplace(name, std::move(entry));
    }
}

bool TextureCache::IsPreloaded(std::string_view name) const { return preloaded_.count(std::string(name)) != 0; }

Core::SmartPointer<ITexture> TextureCache::Find(std::string_view name) const {
    auto found = names_.find(Core::String(name));
    if (found == names_.end()) return nullptr;
    return Core::SmartPointer<ITexture>(found->second);
}

void TextureCache::Add(TextureOGL* texture) {
    textures_.push_back(texture);
    ++loadCount_;
}

void TextureCache::Remove(TextureOGL* texture) {
    auto listed = std::find(textures_.begin(), textures_.end(), texture);
    if (listed != textures_.end()) textures_.erase(listed);
    auto named = names_.find(texture->GetName());
    // The name is erased only when it points at this texture, so an entry for a different texture
    // of the same name stays.
    if (named != names_.end() && named->second == texture) names_.erase(named);
}

Core::SmartPointer<ITexture> GetTexture(std::string_view name, bool mipmaps) {
    TextureCache* cache = TextureCache::GetCurrent();
    if (!cache) return nullptr;
    return cache->GetTexture(name, mipmaps);
}

void PreloadTextures(const std::vector<std::string>& names, bool mipmaps) {
    if (TextureCache* cache = TextureCache::GetCurrent()) cache->Preload(names, mipmaps);
}

bool ResolveStoredTexturePath(std::string_view stored, Core::String& fullPath) {
    // Rejects names that start with a separator, contain a NUL, or start with a drive letter such
    // as "C:".
    if (stored.empty() || IsSeparator(stored.front())) return false;
    if (stored.find('\0') != std::string_view::npos) return false;
    if (stored.size() >= 2 && std::isalpha(static_cast<unsigned char>(stored[0])) && stored[1] == ':') return false;
    std::size_t start = 0;
    // Walks the components between separators, including an empty one after a trailing separator;
    // "Sprites/../x.png" fails on its middle component.
    while (start <= stored.size()) {
        std::size_t end = start;
        while (end < stored.size() && !IsSeparator(stored[end])) ++end;
        if (stored.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    fullPath = Core::Concatenate(PAL::GetExecutableDirectory(), "\\Resources\\");
    fullPath += stored;
    return true;
}

Core::String MakeStoredTexturePath(std::string_view fullPath) {
    const Core::String prefix = Core::Concatenate(PAL::GetExecutableDirectory(), "\\Resources\\");
    if (fullPath.size() <= prefix.size()) return Core::String(fullPath);
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const char a = fullPath[i];
        const char b = prefix[i];
        if (a != b && !(IsSeparator(a) && IsSeparator(b))) return Core::String(fullPath);
    }
    return Core::String(fullPath.substr(prefix.size()));
}

}  // namespace Renderer
