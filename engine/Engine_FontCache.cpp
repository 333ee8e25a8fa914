/*
 * Caches fonts by their resolved path: GetFont loads a font on a miss and keeps it, while Find
 * only looks the path up.
 */
#include "Engine_FontCache.h"

namespace Engine {

Core::SmartPointer<BitmapFont> FontCache::GetFont(std::string_view path) {
    // Resolving the path first means an empty path and the default font's full path share one
    // entry.
    Core::String key = BitmapFont::PathOrDefault(path);
    auto found = fonts_.find(key);
    if (found != fonts_.end()) return found->second;
    Core::SmartPointer<BitmapFont> font(ENGINE_NEW BitmapFont(key.View()));
    fonts_.emplace(std::move(key), font);
    return font;
}

Core::SmartPointer<BitmapFont> FontCache::Find(std::string_view path) const {
    auto found = fonts_.find(BitmapFont::PathOrDefault(path));
    return found != fonts_.end() ? found->second : nullptr;
}

}  // namespace Engine
