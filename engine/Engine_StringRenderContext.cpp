/*
 * Builds and clears the glyph geometry of a string record: Reset restores the defaults,
 * ReserveQuads presizes the lists, and AddQuad appends quads up to kMaxQuads.
 */
#include "Engine_StringRenderContext.h"

#include <algorithm>

namespace Engine {

void StringRenderContext::Reset() {
    ClearGeometry();
    effect = nullptr;
    texture = nullptr;
    worldMatrix = Math::Matrix4();
    textureMatrix = Math::Matrix4();
    color = Math::Color(0.0f, 0.0f, 0.0f, 1.0f);
    depth = 0.0f;
    visible = true;
}

void StringRenderContext::ClearGeometry() {
    vertices.clear();
    texCoords.clear();
    indices.clear();
}

void StringRenderContext::ReserveQuads(std::size_t quads) {
    // Never past what the record may hold (nor wrapping on a huge request).
    const std::size_t room = std::min(GetQuadCount() + std::min(quads, kMaxQuads), kMaxQuads);
    vertices.reserve(room * 4);
    texCoords.reserve(room * 4);
    indices.reserve(room * 6);
}

bool StringRenderContext::AddQuad(const Math::Vector3D corners[4], const Math::Point2D uv[4]) {
    if (GetQuadCount() >= kMaxQuads) return false;
    // Below kMaxQuads, n is at most 65532, so n + 3 still fits in 16 bits.
    const auto n = static_cast<std::uint16_t>(vertices.size());
    for (int i = 0; i < 4; ++i) {
        vertices.push_back(corners[i]);
        texCoords.push_back(uv[i]);
    }
    for (const int offset : {0, 1, 2, 0, 2, 3}) indices.push_back(static_cast<std::uint16_t>(n + offset));
    return true;
}

}  // namespace Engine
