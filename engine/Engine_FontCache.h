#pragma once
// Engine::FontCache: the fonts by path, each loaded once and shared by every
// text and control that asks for it. The rendering application owns the one
// the program uses; fonts live while the cache or a user holds them.
//
// The cache keeps whatever a path gave, a font that failed to load included
// (it draws nothing, or shows the missing-texture pattern), so a broken font
// is reported once rather than on every request.

#include "Core_MemoryPool.h"
#include "Core_SmartPointer.h"
#include "Core_String.h"
#include "Engine_BitmapFont.h"

#include <functional>
#include <map>
#include <string_view>

namespace Engine {

class FontCache {
public:
    FontCache() = default;
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;

    // The font of `path` (without extension; empty: the default font, under
    // the same entry as its full path), loaded on the first request.
    Core::SmartPointer<BitmapFont> GetFont(std::string_view path);
    // The cached font of `path`, or none; loads nothing.
    Core::SmartPointer<BitmapFont> Find(std::string_view path) const;

    int GetCount() const { return static_cast<int>(fonts_.size()); }
    // Releases every font (their atlases with them once nobody else holds
    // them), so this must run while the renderer still lives.
    void Clear() { fonts_.clear(); }

private:
    using FontMap = std::map<Core::String, Core::SmartPointer<BitmapFont>, std::less<Core::String>,
                             Core::PoolAllocator<std::pair<const Core::String, Core::SmartPointer<BitmapFont>>>>;
    FontMap fonts_;
};

}  // namespace Engine
