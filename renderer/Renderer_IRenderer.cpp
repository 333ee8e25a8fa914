#include "Renderer_IRenderer.h"

#include "Renderer_IBufferObject.h"

#include <algorithm>

namespace Renderer {

namespace {
// The single renderer. A plain pointer: the creator's counted reference keeps
// the renderer alive.
IRenderer* g_renderer = nullptr;
}  // namespace

IRenderer::~IRenderer() {
    if (g_renderer == this) g_renderer = nullptr;
}

Core::SmartPointer<IBufferObject> IRenderer::CreateBufferObject(const void*, std::size_t, const VertexLayout*) {
    return nullptr;
}

bool IRenderer::HasExtension(std::string_view name) const {
    return std::find(extensions_.begin(), extensions_.end(), name) != extensions_.end();
}

std::vector<std::string> SplitExtensionString(const char* extensions) {
    std::vector<std::string> names;
    if (!extensions) return names;
    std::string_view rest(extensions);
    while (!rest.empty()) {
        std::size_t space = rest.find(' ');
        std::string_view name = rest.substr(0, space);
        if (!name.empty()) names.emplace_back(name);
        if (space == std::string_view::npos) break;
        rest.remove_prefix(space + 1);
    }
    return names;
}

void SetRenderer(IRenderer* renderer) { g_renderer = renderer; }

Core::SmartPointer<IRenderer> GetRenderer() {
    // A count of 0 means no one holds the renderer yet, or its last reference
    // is gone and it is being destroyed (the derived destructors run before
    // ours clears the record): a reference made now would delete it again.
    if (!g_renderer || g_renderer->GetRefCount() <= 0) return nullptr;
    return Core::SmartPointer<IRenderer>(g_renderer);
}

bool IsExtensionSupported(std::string_view name) {
    Core::SmartPointer<IRenderer> renderer = GetRenderer();
    return renderer && renderer->HasExtension(name);
}

}  // namespace Renderer
